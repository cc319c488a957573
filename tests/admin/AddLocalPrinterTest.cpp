// Adding a local printer through Shift+F7: the lists the dialog offers, the
// printer the spooler creates from what was entered (and keeps across a
// restart), the question about its settings, "(?)" taking a network printer
// as the port, and the spooler's refusals.
#include "AdminFixture.h"

namespace {

constexpr int32_t NameItem = AddPrinterItem::Name, CommentItem = AddPrinterItem::Comment,
                  PortItem = AddPrinterItem::Port, NetworkButton = AddPrinterItem::ChooseNetworkPort,
                  DriverItem = AddPrinterItem::Driver, ProcessorItem = AddPrinterItem::Processor,
                  AddButton = AddPrinterItem::Add, CancelButton = AddPrinterItem::Cancel;

// An error no spooler call gives, to see whether a call was made.
constexpr DWORD MarkerError = 0x2A2A;

class AddLocalPrinterTest : public AdminTest
{
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        static const LPCSTR drivers[] = {"Generic / Text Only", "Generic PCL Laser", "Label Writer"};
        static const LPCSTR processors[] = {"WinPrint", "Passthrough"};
        ASSERT_TRUE(PlatformSpoolerSetDrivers(drivers, 3));
        ASSERT_TRUE(PlatformSpoolerSetPrintProcessors(processors, 2));
        AddPrinters({"Alpha"});
        OpenPanel();
        Host().ClearRecords();
    }

    int32_t PressShiftF7() { return Host().PressKey(HostKey::F7, HostKey::Shift); }

    // The dialog filled in for a printer named name on port.
    static DialogScript Entered(const std::string& name, const std::string& port)
    {
        return DialogScript()
            .Type(NameItem, name)
            .Type(CommentItem, "By the door")
            .Type(PortItem, port)
            .Choose(DriverItem, 1)
            .Choose(ProcessorItem, 0)
            .Click(AddButton);
    }
};

TEST_F(AddLocalPrinterTest, DialogOffersTheListsWithTheirFirstEntriesChosen)
{
    Host().AnswerDialog(DialogScript().Click(CancelButton));
    EXPECT_EQ(PressShiftF7(), 1);

    ASSERT_EQ(Host().Dialogs().size(), 1u);
    const DialogRecord& dialog = Host().Dialogs()[0];
    EXPECT_TRUE(dialog.WithHandler);
    EXPECT_EQ(dialog.HelpTopic, "prnAdd");
    EXPECT_EQ(dialog.X1, -1);
    EXPECT_EQ(dialog.X2, 74);
    EXPECT_EQ(dialog.Y2, 12);
    EXPECT_EQ(dialog.Shown[0].Text, Text(Msg::AddPrinterTitle));
    EXPECT_EQ(dialog.Shown[NameItem].Focused, 1);
    EXPECT_EQ(dialog.Shown[AddButton].IsDefault, -1);
    EXPECT_EQ(dialog.Shown[PortItem].History, "QuilletPort");
    EXPECT_EQ(dialog.Shown[NetworkButton].Text, "(?)");

    const std::vector<ListEntryRecord>& drivers = dialog.Shown[DriverItem].List;
    ASSERT_EQ(drivers.size(), 3u);
    EXPECT_EQ(drivers[0].Text, "Generic / Text Only");
    EXPECT_EQ(drivers[2].Text, "Label Writer");
    EXPECT_TRUE(drivers[0].Selected);
    EXPECT_FALSE(drivers[1].Selected);
    const std::vector<ListEntryRecord>& processors = dialog.Shown[ProcessorItem].List;
    ASSERT_EQ(processors.size(), 2u);
    EXPECT_TRUE(processors[0].Selected);

    // The cancel button closes through the handler; nothing is created and
    // the panel is not refreshed.
    // (The host records the click once the handler has answered it, after
    // the close the handler sent.)
    ASSERT_EQ(dialog.Messages.size(), 2u);
    EXPECT_FALSE(dialog.Messages[0].ToHandler);
    EXPECT_EQ(dialog.Messages[0].Message, 1);
    EXPECT_EQ(dialog.Messages[0].Param1, CancelButton);
    EXPECT_TRUE(dialog.Messages[1].ToHandler);
    EXPECT_EQ(dialog.Messages[1].Message, 4097);
    EXPECT_EQ(dialog.Messages[1].Param1, CancelButton);
    EXPECT_EQ(dialog.Result, CancelButton);
    EXPECT_EQ(SpoolerPrinters(), std::vector<std::string>{"Alpha"});
    EXPECT_EQ(PanelCommandsOf("ProcessKey"), std::vector<std::string>{"1"});
}

// The printer is made from the dialog's texts and the chosen entries, the
// question's first button opens its settings, the panel lists it with the
// cursor at the top, and it is still there after a restart.
TEST_F(AddLocalPrinterTest, PrinterIsCreatedListedAndKept)
{
    PlatformSpoolerFailCall("PrinterProperties", 1, MarkerError);
    Host().AnswerDialog(Entered("New Printer", "LPT2:"));
    Host().AnswerMessageBox(0);
    EXPECT_EQ(PressShiftF7(), 1);

    ASSERT_EQ(Host().MessageBoxes().size(), 1u);
    const MessageBoxRecord& question = Host().MessageBoxes()[0];
    EXPECT_EQ(question.Flags, 0u);
    EXPECT_EQ(question.Lines, (std::vector<std::string>{Text(Msg::PrinterAddedTitle), Text(Msg::PrinterAddedText), Text(Msg::ChangeSettingsQuestion),
                                                        Text(Msg::SettingsButton), Text(Msg::CancelButton)}));
    // PrinterProperties was called: the armed failure is used up.
    {
        PRINTER_DEFAULTSA defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
        HANDLE printer = nullptr;
        ASSERT_TRUE(OpenPrinterA(const_cast<char*>("New Printer"), &printer, &defaults));
        SetLastError(0);
        PrinterProperties(nullptr, printer);
        EXPECT_NE(GetLastError(), MarkerError);
        ClosePrinter(printer);
    }

    const auto state = PrinterTextsOf("New Printer");
    ASSERT_TRUE(state);
    EXPECT_EQ(state->Comment, "By the door");
    EXPECT_EQ(state->Port, "LPT2:");
    EXPECT_EQ(state->Driver, "Generic PCL Laser");
    EXPECT_EQ(state->Processor, "WinPrint");
    EXPECT_EQ(PanelCommandsOf("ProcessKey"), (std::vector<std::string>{"1", "3", "5@0,0"}));
    EXPECT_GE(IndexOf("New Printer"), 1);

    Restart(HostOptions());
    OpenPanel();
    EXPECT_GE(IndexOf("New Printer"), 1);
}

// Declining the question (second button or Esc) opens no settings, but the
// printer is made and the panel re-read all the same.
TEST_F(AddLocalPrinterTest, DecliningTheQuestionSkipsTheSettings)
{
    for (const int32_t answer : {1, -1}) {
        SCOPED_TRACE(answer);
        Host().ClearRecords();
        const std::string name = "Printer " + std::to_string(answer);
        PlatformSpoolerFailCall("PrinterProperties", 1, MarkerError);
        Host().AnswerDialog(Entered(name, "LPT1:"));
        Host().AnswerMessageBox(answer);
        EXPECT_EQ(PressShiftF7(), 1);
        EXPECT_TRUE(PrinterState(name));
        EXPECT_EQ(PanelCommandsOf("ProcessKey"), (std::vector<std::string>{"1", "3", "5@0,0"}));
        // Not called: the armed failure still waits.
        SetLastError(0);
        EXPECT_FALSE(PrinterProperties(nullptr, nullptr));
        EXPECT_EQ(GetLastError(), MarkerError);
    }
}

// The port field keeps a history under "QuilletPort": a dialog that was
// accepted adds its port, and the next dialog opens with it; a cancelled
// one adds nothing. Closing with the add button goes through the handler.
TEST_F(AddLocalPrinterTest, PortHistoryPresetsTheLastPortAccepted)
{
    Host().AnswerDialog(DialogScript().Type(NameItem, "First").Type(PortItem, "LPT3:").Close(AddButton));
    Host().AnswerMessageBox(1);
    EXPECT_EQ(PressShiftF7(), 1);
    Host().AnswerDialog(DialogScript().Type(PortItem, "COM2:").Close(-1));
    EXPECT_EQ(PressShiftF7(), 1);
    Host().AnswerDialog(DialogScript().Type(NameItem, "Second").Close(AddButton));
    Host().AnswerMessageBox(1);
    EXPECT_EQ(PressShiftF7(), 1);

    ASSERT_EQ(Host().Dialogs().size(), 3u);
    EXPECT_EQ(Host().Dialogs()[0].Shown[PortItem].Text, "");
    EXPECT_EQ(Host().Dialogs()[1].Shown[PortItem].Text, "LPT3:");
    EXPECT_EQ(Host().Dialogs()[2].Shown[PortItem].Text, "LPT3:");
    EXPECT_EQ(Host().History("QuilletPort"), std::vector<std::string>{"LPT3:"});
    const auto second = PrinterTextsOf("Second");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Port, "LPT3:");
    // The add button was pressed: the handler heard of it and closed.
    const DialogRecord& first = Host().Dialogs()[0];
    ASSERT_FALSE(first.Messages.empty());
    EXPECT_TRUE(first.Messages.back().ToHandler);
    EXPECT_EQ(first.Messages.back().Message, 4097);
    EXPECT_EQ(first.Messages.back().Param1, AddButton);
}

// What the spooler refuses is reported as "AddPrinter" and creates nothing.
TEST_F(AddLocalPrinterTest, RefusalsAreReportedAndCreateNothing)
{
    struct Case
    {
        const char* Name;
        std::string PrinterName;
        std::string Port;
    };
    const Case cases[] = {
        {"empty name", "", "LPT1:"},
        {"backslash in the name", "Back\\slash", "LPT1:"},
        {"comma in the name", "Com,ma", "LPT1:"},
        {"duplicate name", "alpha", "LPT1:"},
        {"unknown port", "Nowhere", "LPT9:"},
        {"empty port", "Portless", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Host().ClearRecords();
        Host().AnswerDialog(Entered(c.PrinterName, c.Port));
        EXPECT_EQ(PressShiftF7(), 1);
        EXPECT_EQ(BoxTitles(), std::vector<std::string>{ReportTitle("AddPrinter")});
        EXPECT_EQ(SpoolerPrinters(), std::vector<std::string>{"Alpha"});
        EXPECT_EQ(PanelCommandsOf("ProcessKey"), std::vector<std::string>{"1"});
    }
}

// "(?)" puts the chosen network printer into the port field and the dialog
// goes on; Esc in the network menu changes nothing.
TEST_F(AddLocalPrinterTest, NetworkButtonFillsThePortAndKeepsTheDialogOpen)
{
    SetNetwork({{-1, true, 0, "\\\\SERVER"}, {0, false, RESOURCETYPE_PRINT, "\\\\SERVER\\Laser"}});
    Host().AnswerMenu(-1);   // the first "(?)": Esc in the menu
    Host().AnswerMenu(0);    // the second: the laser
    Host().AnswerDialog(DialogScript()
                            .Click(NetworkButton)
                            .Click(NetworkButton)
                            .Type(NameItem, "Shared Laser")
                            .Click(AddButton));
    Host().AnswerMessageBox(1);
    EXPECT_EQ(PressShiftF7(), 1);

    ASSERT_EQ(Host().Dialogs().size(), 1u);
    const DialogRecord& dialog = Host().Dialogs()[0];
    // Only the second click set the port field.
    int32_t setItems = 0;
    for (const DialogMessageRecord& message : dialog.Messages)
        if (!message.ToHandler && message.Message == 12) {
            ++setItems;
            EXPECT_EQ(message.Param1, PortItem);
        }
    EXPECT_EQ(setItems, 1);
    EXPECT_EQ(dialog.Closed[PortItem].Text, "\\\\SERVER\\Laser");
    EXPECT_EQ(Host().Menus().size(), 2u);

    const auto state = PrinterTextsOf("Shared Laser");
    ASSERT_TRUE(state);
    EXPECT_EQ(state->Port, "\\\\SERVER\\Laser");
    // A port is not a connection.
    EXPECT_EQ(SpoolerPrinters(), (std::vector<std::string>{"Alpha", "Shared Laser"}));
    AcceptKeptNetworkList();
}

// More drivers than fit into the first buffer are all offered; a name
// longer than an entry is cut in the list but the printer gets it whole.
TEST_F(AddLocalPrinterTest, LongListsAndLongNamesAreOfferedWhole)
{
    std::vector<std::string> names;
    for (int index = 0; index < 400; ++index)
        names.push_back("Driver number " + std::to_string(1000 + index));
    names.push_back(std::string(150, 'D'));
    std::vector<LPCSTR> pointers;
    for (const std::string& name : names)
        pointers.push_back(name.c_str());
    ASSERT_TRUE(PlatformSpoolerSetDrivers(pointers.data(), static_cast<DWORD>(pointers.size())));

    Host().AnswerDialog(DialogScript()
                            .Type(NameItem, "Long Driver")
                            .Type(PortItem, "LPT1:")
                            .Choose(DriverItem, 400)
                            .Click(AddButton));
    Host().AnswerMessageBox(1);
    EXPECT_EQ(PressShiftF7(), 1);

    const std::vector<ListEntryRecord>& drivers = Host().Dialogs()[0].Shown[DriverItem].List;
    ASSERT_EQ(drivers.size(), names.size());
    EXPECT_EQ(drivers[399].Text, names[399]);
    EXPECT_EQ(drivers[400].Text, std::string(127, 'D'));
    const auto state = PrinterTextsOf("Long Driver");
    ASSERT_TRUE(state);
    EXPECT_EQ(state->Driver, names[400]);
}

// A failing enumeration leaves its list empty: no driver is passed and the
// spooler's refusal is the report.
TEST_F(AddLocalPrinterTest, FailedEnumerationLeavesItsListEmpty)
{
    PlatformSpoolerFailCall("EnumPrinterDriversA", 1, ERROR_ACCESS_DENIED);
    Host().AnswerDialog(DialogScript().Type(NameItem, "No Driver").Type(PortItem, "LPT1:").Click(AddButton));
    EXPECT_EQ(PressShiftF7(), 1);
    EXPECT_TRUE(Host().Dialogs()[0].Shown[DriverItem].List.empty());
    EXPECT_EQ(Host().Dialogs()[0].Shown[ProcessorItem].List.size(), 2u);
    EXPECT_EQ(BoxTitles(), std::vector<std::string>{ReportTitle("AddPrinter")});
    EXPECT_FALSE(PrinterState("No Driver"));
}

} // namespace

// Removing printers through Shift+F8: the one question, printers deleted
// and connections dropped in panel order, and each failure reported on its
// own while the rest are still removed.
#include "AdminFixture.h"

namespace {

class RemovePrintersTest : public AdminTest
{
protected:
    int32_t PressShiftF8() { return Host().PressKey(HostKey::F8, HostKey::Shift); }

    void Select(const std::vector<std::string>& names)
    {
        for (const std::string& name : names) {
            const int32_t index = IndexOf(name);
            ASSERT_GT(index, 0) << name;
            Panel().Select(index, true);
        }
    }

    // A connection to a share of the network, as the user would add it.
    static void Connect(const std::string& share)
    {
        std::string name = share;
        ASSERT_TRUE(AddPrinterConnectionA(&name[0])) << share << ": " << GetLastError();
    }
};

TEST_F(RemovePrintersTest, QuestionNamesOnePrinterOrCountsThem)
{
    AddPrinters({"Alpha", "Beta", "Gamma"});
    OpenPanel();
    struct Case
    {
        std::vector<std::string> Selected;
        std::string Question;
    };
    const Case cases[] = {
        {{"Beta"}, "Do you want to remove the printer Beta?"},
        {{"Alpha", "Beta", "Gamma"}, "Do you want to remove 3 printers?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Question);
        Panel().ClearSelection();
        Select(c.Selected);
        Host().ClearRecords();
        Host().AnswerMessageBox(1);   // declined
        EXPECT_EQ(PressShiftF8(), 1);
        ASSERT_EQ(Host().MessageBoxes().size(), 1u);
        const MessageBoxRecord& box = Host().MessageBoxes()[0];
        EXPECT_EQ(box.Flags, 1u);
        EXPECT_EQ(box.Lines, (std::vector<std::string>{Text(Msg::RemovePrintersTitle), c.Question, Text(Msg::RemoveButton),
                                                        Text(Msg::CancelButton)}));
        // Nothing removed, nothing refreshed.
        EXPECT_EQ(SpoolerPrinters(), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
        EXPECT_EQ(PanelCommandsOf("ProcessKey"), std::vector<std::string>{"1"});
    }
}

TEST_F(RemovePrintersTest, EscRemovesNothing)
{
    AddPrinters({"Alpha"});
    OpenPanel();
    Select({"Alpha"});
    Host().AnswerMessageBox(-1);
    EXPECT_EQ(PressShiftF8(), 1);
    EXPECT_EQ(SpoolerPrinters(), std::vector<std::string>{"Alpha"});
}

// A printer and a connection go each its own way, in panel order; a printer
// another program removed meanwhile gets its one report and the others are
// still removed; the panel is read again with the cursor at the top.
TEST_F(RemovePrintersTest, MixedSelectionIsRemovedInPanelOrderWithOneFailing)
{
    SetNetwork({{-1, true, 0, "\\\\SRV"}, {0, false, RESOURCETYPE_PRINT, "\\\\SRV\\Shared"}});
    AddPrinters({"Alpha", "Beta", "Gamma"});
    Connect("\\\\SRV\\Shared");
    OpenPanel();
    Select({"Alpha", "Beta", "\\\\SRV\\Shared", "Gamma"});
    RemovePrinter("Beta");
    Host().ClearRecords();
    Host().AnswerMessageBox(0);
    EXPECT_EQ(PressShiftF8(), 1);

    EXPECT_EQ(BoxTitles(), (std::vector<std::string>{Text(Msg::RemovePrintersTitle), ReportTitle("PreparePrinter")}));
    EXPECT_TRUE(SpoolerPrinters().empty());
    EXPECT_EQ(PanelCommandsOf("ProcessKey"), (std::vector<std::string>{"1", "3", "5@0,0"}));
    EXPECT_EQ(ItemNames(), std::vector<std::string>{".."});
}

// Refusals of the spooler are reported as "DeletePrinter": a printer the
// user may use but not administer, and a connection already dropped
// elsewhere.
TEST_F(RemovePrintersTest, RefusalsAreReportedAsDeletePrinter)
{
    SetNetwork({{-1, true, 0, "\\\\SRV"}, {0, false, RESOURCETYPE_PRINT, "\\\\SRV\\Shared"}});
    AddPrinters({"Guarded", "Open"});
    Connect("\\\\SRV\\Shared");
    ASSERT_TRUE(PlatformSpoolerSetPrinterAccess("Guarded", PRINTER_ACCESS_USE));
    OpenPanel();
    Select({"Guarded", "Open", "\\\\SRV\\Shared"});
    {
        std::string name = "\\\\SRV\\Shared";
        ASSERT_TRUE(DeletePrinterConnectionA(&name[0]));
    }
    Host().ClearRecords();
    Host().AnswerMessageBox(0);
    EXPECT_EQ(PressShiftF8(), 1);

    EXPECT_EQ(BoxTitles(), (std::vector<std::string>{Text(Msg::RemovePrintersTitle), ReportTitle("DeletePrinter"),
                                                     ReportTitle("DeletePrinter")}));
    EXPECT_EQ(SpoolerPrinters(), std::vector<std::string>{"Guarded"});
}

// With nothing on the panel but "..", there is no selection: no question.
TEST_F(RemovePrintersTest, NoSelectionAsksNothing)
{
    OpenPanel();
    Host().ClearRecords();
    EXPECT_EQ(PressShiftF8(), 1);
    EXPECT_TRUE(Host().MessageBoxes().empty());
    EXPECT_EQ(PanelCommandsOf("ProcessKey"), std::vector<std::string>{"1"});
}

} // namespace

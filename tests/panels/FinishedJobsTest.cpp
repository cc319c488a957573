// The finished jobs in the panel: Alt+Shift+F8 lists only them at the job
// level (kept per printer, as "my jobs only" is) and switches "keep
// printed documents" at the printer level, both from host 1.70 on and
// labelled only at their level; F7 prints a finished job again from its
// kept document, or says that none was kept; F8 removes it with it.
#include "LanguageMessages.h"
#include "MessageText.h"
#include "PanelFixture.h"
#include "SpoolerTestSupport.h"

namespace {

using Lines = std::vector<std::string>;

constexpr uint32_t AltShift = HostKey::Alt | HostKey::Shift;
constexpr DWORD Kept = JOB_STATUS_RETAINED | JOB_STATUS_COMPLETE;

class FinishedJobsTest : public PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        for (const char* printer : {"Alpha", "Beta"})
            ClearPrinterSettings(printer);
        AddPrinters({"Alpha", "Beta"});
        JobSpec waiting{"Waiting"};
        waiting.Status = JOB_STATUS_PAUSED;
        JobSpec failed{"Failed"};
        failed.Status = Kept | JOB_STATUS_ERROR;
        JobSpec guests{"Guest's", "guest"};
        guests.Status = Kept | JOB_STATUS_DELETED;
        AddJobs("Alpha", {failed, guests, waiting});
        AddJobs("Beta", {waiting});
        // The one kept with its document.
        std::string document = "Printed", user = TestUser;
        JOB_INFO_2A record = {};
        record.pDocument = &document[0];
        record.pUserName = &user[0];
        record.Status = Kept | JOB_STATUS_PRINTED;
        record.Priority = 1;
        ASSERT_TRUE(PlatformSpoolerAddJobWithDocument("Alpha", &record, m_bytes.data(),
                                                      static_cast<DWORD>(m_bytes.size()), &m_printed));
    }

    void Enter(const std::string& printer)
    {
        Host().CloseAllPanels();
        OpenPanel();
        EnterPrinter(printer);
        Host().ClearRecords();
    }

    void On(const std::string& item)
    {
        Panel().SetCurrent(IndexOf(item));
        Host().ClearRecords();
    }

    // The selection is just these items.
    void Mark(const std::vector<std::string>& names)
    {
        Panel().ClearSelection();
        for (const std::string& name : names) {
            const int32_t index = IndexOf(name);
            ASSERT_GT(index, 0) << name;
            Panel().Select(index);
        }
    }

    // "Finished jobs only" stored on for the printer, as the key leaves it.
    static void StoreFinishedOnly(const std::string& printer)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, PrinterKeyPath(printer).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, "Finished jobs only", 0, REG_SZ, reinterpret_cast<const BYTE*>("1"), 1);
        RegCloseKey(key);
    }

    static bool KeepsPrinted(const char* printer)
    {
        return (ReadPrinter(printer).Attributes & PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS) != 0;
    }

    const std::string m_bytes = "Report\r\n\fPage two\r\n";
    DWORD m_printed = 0;
};

TEST_F(FinishedJobsTest, AltShiftF8ListsOnlyFinishedJobsPerPrinter)
{
    const Lines all = {"..", "Failed", "Guest's", "Waiting", "Printed"};
    const Lines finished = {"..", "Failed", "Guest's", "Printed"};
    const std::string title = MessageWithText(Msg::FinishedTitle, "Alpha");
    ASSERT_EQ(title, "Alpha (finished jobs)");

    Enter("Alpha");
    EXPECT_EQ(ItemNames(), all);
    EXPECT_EQ(Host().PressKey(HostKey::F8, AltShift), 1);
    EXPECT_EQ(PanelCommandsOf("ProcessKey"), (Lines{"1", "3", "5@0,0"}));
    EXPECT_EQ(ItemNames(), finished);
    EXPECT_EQ(Panel().Info.PanelTitle, title);
    EXPECT_EQ(Panel().Info.CurDir, "Alpha");
    EXPECT_EQ(StoredPrinterSetting("Alpha", "Finished jobs only"), "1");

    // With "my jobs only" too, both titles, the finished one inside.
    EXPECT_EQ(Host().PressKey(HostKey::F4, AltShift), 1);
    EXPECT_EQ(ItemNames(), (Lines{"..", "Failed", "Printed"}));
    EXPECT_EQ(Panel().Info.PanelTitle, "Alpha (finished jobs) (my jobs)");
    EXPECT_EQ(Host().PressKey(HostKey::F4, AltShift), 1);

    // Another printer keeps its own choice; this one's is read back after
    // the plug-in was loaded again.
    Enter("Beta");
    EXPECT_EQ(ItemNames(), (Lines{"..", "Waiting"}));
    EXPECT_EQ(Panel().Info.PanelTitle, "Beta");
    Restart(HostOptions());
    Enter("Alpha");
    EXPECT_EQ(ItemNames(), finished);
    EXPECT_EQ(Panel().Info.PanelTitle, title);

    EXPECT_EQ(Host().PressKey(HostKey::F8, AltShift), 1);
    EXPECT_EQ(ItemNames(), all);
    EXPECT_EQ(Panel().Info.PanelTitle, "Alpha");
    EXPECT_EQ(StoredPrinterSetting("Alpha", "Finished jobs only"), "0");
}

// Below the gate the key is not taken at either level, its label is not
// shown, and a choice stored on does not narrow the list.
TEST_F(FinishedJobsTest, AltShiftF8NeedsAModernHostAndIsLabelledAtItsLevel)
{
    struct Case
    {
        int32_t RecordSize;
        uint32_t Version;
        bool Taken;
    };
    const Case cases[] = {
        {372, HostVersionWord(1, 70, 1069), true},
        {372, HostVersionWord(1, 69, 9999), false},
        {336, HostVersionWord(1, 70, 1069), false},
    };
    constexpr int AltShiftGroup = 5, F8 = 7;
    for (const Case& c : cases) {
        SCOPED_TRACE("record " + std::to_string(c.RecordSize) + ", version " + std::to_string(c.Version));
        HostOptions options;
        options.RecordSize = c.RecordSize;
        options.Version = c.Version;
        Restart(options);
        StoreFinishedOnly("Alpha");
        OpenPanel();
        EXPECT_EQ(Panel().Info.KeyBar[AltShiftGroup][F8],
                  c.Taken ? std::optional<std::string>(TextOf(Host(), Msg::KeepKeyLabel)) : std::nullopt);
        // At the printer level the key switches "keep printed documents".
        On("Beta");
        const bool before = KeepsPrinted("Beta");
        EXPECT_EQ(Host().PressKey(HostKey::F8, AltShift), c.Taken ? 1 : 0);
        EXPECT_EQ(KeepsPrinted("Beta") != before, c.Taken);

        Enter("Alpha");
        EXPECT_EQ(Panel().Info.KeyBar[AltShiftGroup][F8],
                  c.Taken ? std::optional<std::string>(TextOf(Host(), Msg::FinishedKeyLabel)) : std::nullopt);
        EXPECT_EQ(ItemNames().size(), c.Taken ? 4u : 5u);
        EXPECT_EQ(Host().PressKey(HostKey::F8, AltShift), c.Taken ? 1 : 0);
        EXPECT_EQ(StoredPrinterSetting("Alpha", "Finished jobs only"), c.Taken ? "0" : "1");
    }
}

TEST_F(FinishedJobsTest, F7PrintsAFinishedJobAgainAndF8RemovesIt)
{
    Enter("Alpha");
    Mark({"Printed"});
    EXPECT_EQ(Host().PressKey(HostKey::F7), 1);
    EXPECT_TRUE(Host().MessageBoxes().empty());
    // Waiting (and, on the stopped clock, printing) again, not finished.
    const JobView again = ListJobs("Alpha").back();
    EXPECT_EQ(again.JobId, m_printed);
    EXPECT_EQ(again.StatusBits & (Kept | JOB_STATUS_PRINTED), 0u);
    EXPECT_EQ(StoredDocument(m_printed), m_bytes);

    // A finished job without a kept document: the box names it and says so.
    Mark({"Failed"});
    Host().ClearRecords();
    EXPECT_EQ(Host().PressKey(HostKey::F7), 1);
    ASSERT_EQ(Host().MessageBoxes().size(), 1u);
    const Lines& box = Host().MessageBoxes()[0].Lines;
    ASSERT_GE(box.size(), 3u);
    EXPECT_EQ(box[1], TextOf(Host(), Msg::NoKeptDocument));
    EXPECT_EQ(box[2], "Failed");
    EXPECT_TRUE(Host().MessageBoxes()[0].IsWarning());

    // F8, confirmed, takes a finished job and its document away.
    Mark({"Guest's"});
    Host().ClearRecords();
    Host().AnswerMessageBox(0);
    EXPECT_EQ(Host().PressKey(HostKey::F8), 1);
    EXPECT_EQ(ItemNames(), (Lines{"..", "Failed", "Waiting", "Printed"}));
}

} // namespace

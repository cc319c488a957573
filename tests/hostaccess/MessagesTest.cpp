// Message boxes and the two error reports, shown through the stand-in
// host's services (no plug-in loaded: the layer under test is linked into
// this program).
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "../support/PrivateHeapEnvironment.h"
#include "Exceptions.h"
#include "FormatText.h"
#include "Host.h"
#include "LanguageMessages.h"
#include "MemoryBlocks.h"
#include "Messages.h"
#include "MessageText.h"
#include "PlatformControl.h"
#include "ScriptedHost.h"

namespace {

const std::string EmptyText = "Unknow error occured. (Empty error message)";

class MessagesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        HostOptions options;
        options.LoadPlugin = false;
        m_host = std::make_unique<ScriptedHost>(options);
        TakeHostInfo(&m_host->StartupRecord());
    }
    void TearDown() override
    {
        // These checks need the host, so they come before the reset.
        EXPECT_TRUE(m_host->Violations().empty());
        EXPECT_EQ(m_host->PendingAnswers(), 0u);
        // Keys left in the console input, as the Win32 report leaves them, would otherwise be
        // counted by the next test.
        FlushConsoleInput();
        m_host.reset();
    }

    ScriptedHost& Host() { return *m_host; }

    // The lines of the only box shown so far.
    std::vector<std::string> OnlyBoxLines()
    {
        // ASSERT cannot be used in a function that returns a value, so a missing box is caught
        // again in the next line before it is indexed.
        EXPECT_EQ(Host().MessageBoxes().size(), 1u);
        return Host().MessageBoxes().empty() ? std::vector<std::string>() : Host().MessageBoxes()[0].Lines;
    }

    DWORD PendingInput()
    {
        DWORD count = 0;
        GetNumberOfConsoleInputEvents(GetStdHandle(STD_INPUT_HANDLE), &count);
        return count;
    }

    void QueueKey()
    {
        // Only the key-down event is queued, so one call adds exactly one to PendingInput.
        INPUT_RECORD event = {};
        event.EventType = KEY_EVENT;
        event.Event.KeyEvent.bKeyDown = TRUE;
        event.Event.KeyEvent.wVirtualKeyCode = 'A';
        PlatformQueueConsoleInput(&event, 1);
    }

private:
    std::unique_ptr<ScriptedHost> m_host;
};

// ReportException is given only the entry point and finds the exception as the one being handled,
// so it must be called inside the catch block. The template keeps the static type, and with it the
// class name shown in the title.
template <typename Exception>
void ReportThrown(const Exception& exception, const char* entryPoint)
{
    try {
        throw exception;
    } catch (...) {
        ReportException(entryPoint);
    }
}

TEST_F(MessagesTest, ExceptionReportSplitsTheMessageAtALineFeedOrASentenceEnd)
{
    struct Case
    {
        std::string Message;
        std::vector<std::string> Lines;   // between title and button
    };
    const Case cases[] = {
        {"", {EmptyText}},
        {"One line without a break", {"One line without a break"}},
        {"First sentence. Second one. Third", {"First sentence", " Second one. Third"}},
        {"\nafter a leading line feed", {EmptyText, "after a leading line feed"}},
        {"Line one. still\nline two", {"Line one. still", "line two"}},
        {"Version 1.70 failed.", {"Version 1.70 failed."}},
        {"Ends in a break\n", {"Ends in a break", ""}},
        {". Starts with a sentence end", {EmptyText, " Starts with a sentence end"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("message \"" + c.Message + "\"");
        Host().ClearRecords();
        ReportThrown(PluginException(c.Message), "GetFindData");

        ASSERT_EQ(Host().MessageBoxes().size(), 1u);
        const MessageBoxRecord& box = Host().MessageBoxes()[0];
        EXPECT_EQ(box.Flags, MessageWarning);
        EXPECT_FALSE(box.HelpTopic.has_value());
        EXPECT_EQ(box.ButtonCount, 1);
        EXPECT_EQ(box.Title(), FormatText(TextOf(Host(), Msg::ExceptionReportTitle).c_str(), {"PluginException", "GetFindData"}));
        EXPECT_EQ(box.Text(), c.Lines);
        EXPECT_EQ(box.Buttons(), std::vector<std::string>{TextOf(Host(), Msg::OkButton)});
        EXPECT_TRUE(box.Answered == false);
    }
    EXPECT_EQ(Host().UnansweredPrompts().size(), std::size(cases));
}

TEST_F(MessagesTest, ExceptionReportNamesTheClassOfWhatWasThrown)
{
    struct Case
    {
        const char* Name;
        void (*Throw)();
        std::string ClassName;
        std::string FirstLine;
    };
    const Case cases[] = {
        {"system error", [] { throw SystemError(ERROR_NOT_ENOUGH_MEMORY); }, "SystemError",
         "Win32 Error.  Code: 8."},
        {"standard exception", [] { throw std::runtime_error("Broken. Badly"); }, "std::runtime_error", "Broken"},
        {"anything else", [] { throw 42; }, "UnknownException", EmptyText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Host().ClearRecords();
        Host().AnswerMessageBox(0);
        try {
            c.Throw();
        } catch (...) {
            ReportException("ProcessKey");
        }
        const std::vector<std::string> lines = OnlyBoxLines();
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[0], FormatText(TextOf(Host(), Msg::ExceptionReportTitle).c_str(), {c.ClassName, "ProcessKey"}));
        EXPECT_EQ(lines[1], c.FirstLine);
    }
}

TEST_F(MessagesTest, ExceptionReportDiscardsKeysTypedAheadAndStaysSilentForTheAbort)
{
    QueueKey();
    ReportThrown(AbortRequest(), "OpenPlugin");
    EXPECT_TRUE(Host().MessageBoxes().empty());
    EXPECT_EQ(PendingInput(), 0u);

    QueueKey();
    Host().AnswerMessageBox(0);
    ReportThrown(PluginException("Typed ahead"), "PutFiles");
    EXPECT_EQ(Host().MessageBoxes().size(), 1u);
    EXPECT_EQ(PendingInput(), 0u);
}

TEST_F(MessagesTest, Win32ReportShowsTheCodeAndTheSystemMessageWithoutItsPeriod)
{
    Host().AnswerMessageBox(0);
    QueueKey();
    SetLastError(ERROR_ACCESS_DENIED);
    ReportWin32Error("PreparePrinter");

    const std::vector<std::string> lines = OnlyBoxLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], FormatText(TextOf(Host(), Msg::Win32ErrorTitle).c_str(), {"PreparePrinter"}));
    EXPECT_EQ(lines[1], "Win32 Error.  Code: 5.");
    EXPECT_FALSE(lines[2].empty());
    const char last = lines[2].back();
    EXPECT_TRUE(last != '.' && static_cast<unsigned char>(last) > ' ') << "\"" << lines[2] << "\"";
    EXPECT_EQ(lines[3], TextOf(Host(), Msg::OkButton));
    EXPECT_EQ(Host().MessageBoxes()[0].Flags, MessageWarning);
    EXPECT_EQ(Host().MessageBoxes()[0].ButtonCount, 1);
    EXPECT_EQ(PendingInput(), 1u) << "the Win32 report must not flush the console input";
}

TEST_F(MessagesTest, Win32ReportOfCode0IsOneFixedLine)
{
    Host().AnswerMessageBox(0);
    SetLastError(0);
    ReportWin32Error("WritePrinter");
    EXPECT_EQ(OnlyBoxLines(), (std::vector<std::string>{FormatText(TextOf(Host(), Msg::Win32ErrorTitle).c_str(), {"WritePrinter"}),
                                                          "A Win32 API function failed", TextOf(Host(), Msg::OkButton)}));
}

TEST_F(MessagesTest, ComposeMessagePutsTheButtonTextsAfterTheLines)
{
    Host().AnswerMessageBox(1);
    EXPECT_EQ(ComposeMessage(MessageWarning, {"Title", "Text"}, {Msg::YesButton, Msg::NoButton}), 1);
    const MessageBoxRecord& box = Host().MessageBoxes().at(0);
    EXPECT_EQ(box.Lines, (std::vector<std::string>{"Title", "Text", TextOf(Host(), Msg::YesButton), TextOf(Host(), Msg::NoButton)}));
    EXPECT_EQ(box.ButtonCount, 2);
    EXPECT_EQ(box.Flags, MessageWarning);
}

TEST_F(MessagesTest, ComposeMessageWithoutButtonsDrawsANoticeAndReturnsAtOnce)
{
    ComposeMessage(MessagePlain, {"Printing", "File 'a.txt'", "Laser 4"}, {});
    const MessageBoxRecord& box = Host().MessageBoxes().at(0);
    EXPECT_TRUE(box.IsNotice());
    EXPECT_EQ(box.Flags, MessagePlain);
    EXPECT_EQ(box.Lines, (std::vector<std::string>{"Printing", "File 'a.txt'", "Laser 4"}));
    EXPECT_TRUE(Host().UnansweredPrompts().empty());
}

TEST_F(MessagesTest, ComposeMessageFailsWithoutABoxWhenNoMemoryIsLeft)
{
    PlatformFailHeapAllocation(1);
    EXPECT_THROW(ComposeMessage(MessagePlain, {"Title"}, {Msg::OkButton}), SystemError);
    PlatformFailHeapAllocation(0);
    EXPECT_TRUE(Host().MessageBoxes().empty());
}

} // namespace

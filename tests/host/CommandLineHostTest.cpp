// quillet-host as a script sees it: for each command line, the exit status,
// what it prints and what it reports on standard error.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "LanguageFile.h"
#include "LanguageMessages.h"
#include "ScratchFolder.h"
#include "ProgramRun.h"
#include "ScriptedHost.h"
#include "spooler/SpoolerControl.h"

namespace {

// The spooler a case starts from, made in this process before the run.
enum class Spooler
{
    None,           // empty: the case makes the demo (--demo) or needs none
    Demo,           // the demo
    DemoRefusing,   // the demo, "Office Laser" granting no right to print
    DemoFast,       // the demo, devices so fast a job leaves its queue at once
};

// One row of the table. Only Start reaches the spooler set-up; Arguments is pasted unquoted into a
// shell command, so a value with a blank in it brings its own single quotes. The tests further
// down fill in just Name and Start, because they call PrepareFolder with a row but do their own
// checking.
struct Case
{
    const char* Name;
    Spooler Start;
    std::string Arguments;
    int Status;
    // An empty list checks nothing at all, which differs from {""}: that one demands silence.
    std::vector<std::string> Out;   // in this order on standard output; {""}: nothing at all
    // Each part is looked for from the start of the text, so unlike Out the order of the parts
    // does not matter.
    std::vector<std::string> Err;   // each on standard error; none: standard error stays empty
};

// Takes the expected wording from the shipped English file, so rewording a title there does not
// break the cases. A number past the end of the file makes at() throw, which fails the test that
// asked.
std::string Text(Msg message)
{
    // Static, so the file is read and parsed on the first call only and the later calls index the
    // same vector.
    static const std::vector<std::string> texts = ReadLanguageFile(ScriptedHost::DefaultLanguagePath());
    return texts.at(MessageNumber(message));
}

// Binary mode keeps "\n" a single byte, so note.txt is exactly 5 bytes on disk and the byte counts
// expected of its printed document hold.
void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary);
    file << text;
}

// A folder for the case: a file to print, a folder, scripts good and bad,
// and the spooler the case starts from.
std::string PrepareFolder(const Case& test, int number)
{
    // The number keeps the cases apart. The table counts up from 1 and the single tests below take
    // 100, 101 and 102, so the table has room for 99 rows before the two would share a folder.
    const std::string folder = TestScratchDirectory() + "/case" + std::to_string(number);
    // Whatever an earlier run left has to go first: mkfifo fails on a path that exists, and an old
    // spooler would shift the job numbers.
    std::filesystem::remove_all(folder);
    // Creates the case folder too, as the parent of somedir, so this comes before the files are
    // written.
    std::filesystem::create_directories(folder + "/somedir");
    WriteFile(folder + "/note.txt", "note\n");
    WriteFile(folder + "/good.txt", "# the printers\nopen\nlist\n");
    // The first line is valid and the second is not, so the error has to name bad.txt:2, and
    // "open" must not have run by then.
    WriteFile(folder + "/bad.txt", "open\nkey Nowhere\n");
    EXPECT_EQ(::mkfifo((folder + "/pipe").c_str(), 0600), 0);
    // The English file cut after message 147.
    std::ifstream english(ScriptedHost::DefaultLanguagePath());
    // The loop copies lines until one begins with "148 "; rfind with position 0 matches only at
    // the start of the line. The stream is closed when this function returns, so the host finds
    // the whole text on disk.
    std::ofstream cut(folder + "/cut.lng");
    for (std::string line; std::getline(english, line) && line.rfind("148 ", 0) != 0;)
        cut << line << "\n";
    // The demo goes into the same folder/spooler that RunHost names in QUILLET_SPOOLER_DIR; that
    // path is the only link between this process and the host's. The directory is set first
    // because the calls after it work on the spooler it selects.
    if (test.Start != Spooler::None) {
        EXPECT_TRUE(PlatformSpoolerSetDirectory((folder + "/spooler").c_str()));
        EXPECT_TRUE(PlatformSpoolerCreateDemo());
        if (test.Start == Spooler::DemoRefusing) {
            // Masking the use bits out of the administer right leaves a grant without any right to
            // print, whatever the administer constant holds.
            EXPECT_TRUE(PlatformSpoolerSetPrinterAccess("Office Laser", PRINTER_ACCESS_ADMINISTER & ~PRINTER_ACCESS_USE));
        }
        if (test.Start == Spooler::DemoFast) {
            EXPECT_TRUE(PlatformSpoolerSetDrainRate(1000000000));
        }
    }
    return folder;
}

// The variables are set through env for this one process, so the spooler, the registry and the
// temporary files all stay in the case's folder. RunProgram puts exec before the command and env
// then replaces itself with the host, so the pid that is waited for, and killed on a timeout, is
// the host's. The single quotes let the folder contain blanks, but not a single quote.
ProgramRun RunHost(const std::string& folder, const std::string& arguments)
{
    return RunProgram(folder, "env QUILLET_SPOOLER_DIR='" + folder + "/spooler' QUILLET_REGISTRY='" + folder +
                                  "/registry.txt' QUILLET_TEMP='" + folder + "' '" + QUILLET_HOST_PROGRAM + "' " +
                                  arguments);
}

// Each search starts where the previous match ended, so the parts must appear in order and may not
// overlap, while any text may stand between them. For "a b a", the parts {"b", "a"} pass and {"b",
// "b"} fail.
void ExpectInOrder(const std::string& text, const std::vector<std::string>& parts, const std::string& what)
{
    // An empty part would be found in any text, so {""} would pass without checking anything; it
    // is taken here to mean that the text itself is empty.
    if (parts.size() == 1 && parts.front().empty()) {
        EXPECT_EQ(text, "") << what << " should be empty";
        return;
    }
    size_t at = 0;
    for (const std::string& part : parts) {
        const size_t found = text.find(part, at);
        EXPECT_NE(found, std::string::npos) << what << " lacks (after what came before) \"" << part << "\":\n" << text;
        // A part that is missing leaves the position where it was, so the parts after it are still
        // checked and one run reports every gap.
        if (found != std::string::npos)
            at = found + part.size();
    }
}

const char* const TryHelp = "Try 'quillet-host --help' for more information.\n";
// The answer comes before the command that needs it: --press waits in the queue until the --copy
// appended by a case brings up the print dialog. The trailing blank separates that option, and the
// inner quotes keep the printer's name one shell word.
const std::string PrintOnDraft = "--goto 'Draft Printer' --key Enter --press Print ";
const std::string PrintOnOffice = "--goto 'Office Laser' --key Enter --press Print ";

TEST(CommandLineHost, ExitStatusOutputAndErrorsFollowTheCommandLineConventions)
{
    // f0 to f1000 are 1001 names, each with its own index as its number. Item 1000 needs four
    // digits, so item 7 has to be padded to the same width: "7", four blanks, "f7".
    std::string manyFiles = "f0";
    for (int i = 1; i <= 1000; ++i)
        manyFiles += ",f" + std::to_string(i);

    // Rows expecting a printed document rest on the demo's three jobs: the next one is job 4. Its
    // 7 bytes are the four letters of "note", a carriage return and line feed for the file's "\n",
    // and a form feed at the end. Usage errors carry --demo or --open where they can, so that
    // empty output shows that not even the options before the mistake were carried out.
    const Case cases[] = {
        // The program's own version and help; the host's version is an option.
        {"version", Spooler::None, "--version", 0, {"quillet-host (Quillet) "}, {}},
        {"help lists the keys and the statuses", Spooler::None, "--help", 0,
         {"Usage: quillet-host", "--host-version M.N.B", "--dialog N|NAME", "Keys for --key", "\n  Enter Esc Up",
          " F12", "Exit status:", "Where state lives", "QUILLET_SPOOLER_DIR", "QUILLET_DEMO_DIR"},
         {}},
        {"host version", Spooler::Demo, "--host-version 1.75.2000 --open --list", 0,
         {"== " + Text(Msg::PluginTitle) + " =="}, {}},
        {"host version in the --NAME=VALUE form", Spooler::Demo, "--host-version=1.70", 0,
         {"== " + Text(Msg::PluginTitle) + " =="}, {}},

        // Usage errors: nothing runs, however late on the line.
        {"bad host version", Spooler::None, "--host-version 1.x --demo", 2, {""},
         {"quillet-host: --host-version \"1.x\": give MAJOR.MINOR.BUILD", TryHelp}},
        {"unknown option", Spooler::None, "--demo --lsit", 2, {""}, {"unrecognized option \"--lsit\"", TryHelp}},
        {"a key typo after keys that would run", Spooler::None, "--demo --open --key Enter --key F99", 2, {""},
         {"quillet-host: --key F99: unknown key \"F99\"; the keys are Enter Esc"}},
        {"a folder as script", Spooler::None, "--demo --script somedir", 2, {""},
         {"quillet-host: --script somedir: is a directory, not a file"}},
        {"a missing script", Spooler::None, "--script nowhere.txt", 2, {""}, {"nowhere.txt: cannot be opened"}},
        {"a device as script", Spooler::None, "--script /dev/zero", 2, {""}, {"/dev/zero: is not a regular file"}},
        {"a bad script line", Spooler::None, "--demo --script bad.txt", 2, {""},
         {"quillet-host: bad.txt:2: key Nowhere: unknown key \"Nowhere\""}},
        {"a missing value", Spooler::None, "--open --menu", 2, {""}, {"option \"--menu\" needs N"}},
        {"a negative item", Spooler::None, "--open --select -1", 2, {""}, {"\"-1\" is no item number"}},
        {"a word as answer", Spooler::None, "--open --box yes", 2, {""}, {"\"yes\" is no answer"}},
        {"a record size the host has not", Spooler::None, "--record-size 100", 2, {""},
         {"--record-size \"100\": give 324, 332, 336, 364, 372 or more"}},
        {"a set no dialog uses", Spooler::None, "--set copies=2 --list", 2, {""},
         {"--set copies=2: set without a later dialog or press"}},
        {"an ambiguous item name", Spooler::None, "--dialog Cancel", 2, {""},
         {"name the dialog: PrintOptions.Cancel PrinterDefaults.Cancel"}},
        {"an unknown item name", Spooler::None, "--dialog Nowhere", 2, {""}, {"no dialog item is named \"Nowhere\""}},
        {"a language file that is a folder", Spooler::None, "--lang somedir", 2, {""},
         {"--lang somedir: is a directory, not a file"}},
        {"a language file that lacks a message", Spooler::Demo, "--lang cut.lng --open", 2, {""},
         {"quillet-host: language file cut.lng: message 148 (DefaultKeyLabel) missing: the file ends after message 147\n"}},

        // Every command ran: 0.
        {"a script", Spooler::Demo, "--script good.txt", 0, {"== " + Text(Msg::PluginTitle) + " =="}, {}},
        {"a print by the item's name, and its document", Spooler::Demo,
         "--open --goto 'Draft Printer' --key Enter --dialog Print --copy note.txt --last-document", 0,
         {"(PutFiles: 1)", "[document of job 4 \"note.txt\" on Draft Printer, 7 bytes]\nnote\\r\\n\n\\f\n"}, {}},
        {"the document just printed, though it has left its queue", Spooler::DemoFast,
         "--open " + PrintOnOffice + "--copy note.txt --list --last-document", 0,
         {"[document of job 4 ", "note\\r\\n\n\\f\n[end of document]"}, {}},
        {"events in the order they happened", Spooler::Demo, "--open " + PrintOnDraft + "--copy note.txt", 0,
         {"(key Enter: taken by the plug-in)", "[dialog] ", "[notice] ", "[panel] read the plug-in panel again",
          "(PutFiles: 1)"},
         {}},
        {"the columns and the key bar", Spooler::Demo, "--open --list", 0,
         {"columns (view mode 0): N \"" + Text(Msg::PrinterColumnTitle) + "\" | S/4 \"" +
              Text(Msg::JobsColumnTitle) + "\" | Z/10 \"" + Text(Msg::StatusColumnTitle) + "\"",
          "Draft Printer", "keys:  F5 " + Text(Msg::ResumeKeyLabel), "F8 " + Text(Msg::PurgeKeyLabel)},
         {}},
        {"a question answered is no failure", Spooler::Demo, "--open --current 1 --box 0 --key F8", 0,
         {"[warning] ", "(key F8: taken by the plug-in)"}, {}},
        {"numbered columns stay in line past item 999", Spooler::None, "--files " + manyFiles + " --list", 0,
         {"    #    Name", "\n  > 0    f0 ", "\n    7    f7 ", "\n    999  f999 ", "\n    1000 f1000 "}, {}},

        // The plug-in reported a failure, or an answer was wrong: 1.
        {"a missing file", Spooler::Demo, "--open " + PrintOnDraft + "--copy missing.txt --last-document", 1,
         {"[warning] "},
         {"quillet-host: --copy missing.txt: the plug-in reported an error: ",
          "quillet-host: --last-document: no document was printed"}},
        {"a folder", Spooler::Demo, "--open " + PrintOnDraft + "--copy somedir", 1, {"[warning] "},
         {"quillet-host: --copy somedir: the plug-in reported an error: "}},
        // Neither waits for ever: a FIFO cannot go back to its start for
        // the copy, a device does not open.
        {"a FIFO", Spooler::Demo, "--open " + PrintOnDraft + "--copy pipe", 1, {"[warning] "},
         {"quillet-host: --copy pipe: the plug-in reported an error: "}},
        {"a device", Spooler::Demo, "--open " + PrintOnDraft + "--copy /dev/zero", 1, {"[warning] "},
         {"quillet-host: --copy /dev/zero: the plug-in reported an error: "}},
        {"a FIFO as script", Spooler::None, "--script pipe", 2, {""}, {"--script pipe: is not a regular file"}},
        {"a printer that refuses the job", Spooler::DemoRefusing, "--open " + PrintOnOffice + "--copy note.txt", 1,
         {"[warning] "}, {"quillet-host: --copy note.txt: the plug-in reported an error: "}},
        {"an answer beyond the buttons", Spooler::Demo, "--open --current 1 --box 7 --key F8", 1,
         {"[host refused] message box answer 7 beyond its buttons"},
         {"quillet-host: --key F8: the host refused what was asked: message box answer 7 beyond its buttons"}},
        {"an answer no prompt used", Spooler::Demo, "--open --menu 0 --list", 1, {"== "},
         {"quillet-host: --menu 0: answer not used: no menu came after it"}},
        {"an item the panel has not", Spooler::Demo, "--open --goto Nowhere --list", 1, {"[panel] "},
         {"quillet-host: --goto Nowhere: the panel has no item named \"Nowhere\""}},
        {"copying without the panel", Spooler::Demo, "--copy note.txt", 1, {""},
         {"quillet-host: --copy note.txt: the plug-in's panel is not open; open it first (--open)"}},
        {"nothing printed", Spooler::Demo, "--open --last-document", 1, {"[panel] "},
         {"quillet-host: --last-document: no document was printed"}},
    };
    int number = 0;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        // The number is raised before use, so the first row gets case1. Every row has a folder of
        // its own, so no row sees the jobs or settings of another.
        const std::string folder = PrepareFolder(test, ++number);
        const ProgramRun run = RunHost(folder, test.Arguments);
        // A hang ends the whole test here instead of costing the time limit again for each row
        // that follows.
        ASSERT_FALSE(run.TimedOut);
        // Status is -1 when the host was ended by a signal or could not be started, which no row
        // expects, so a crash cannot pass as a failure the host reported itself.
        EXPECT_EQ(run.Status, test.Status) << run.Out << run.Err;
        ExpectInOrder(run.Out, test.Out, "standard output");
        // Without this check a successful row would pass although the host complained, because the
        // loop below has nothing to look for.
        if (test.Err.empty()) {
            EXPECT_EQ(run.Err, "");
        }
        for (const std::string& part : test.Err)
            EXPECT_NE(run.Err.find(part), std::string::npos) << "standard error lacks \"" << part << "\":\n" << run.Err;
    }
}

// A file that cannot be opened gives an empty string, so a trace that was never written shows up
// as missing parts in the check that follows. In this namespace it hides the function of the same
// name and parameters from ProgramRun.h.
std::string ReadWhole(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The call log is written only where --trace names, a line per call as it
// happens; a place that cannot take it stops the run before it starts.
TEST(CommandLineHost, WritesTheCallLogOnlyToTheTraceFileAskedFor)
{
    const Case demo{"trace", Spooler::Demo, "", 0, {}, {}};
    const std::string folder = PrepareFolder(demo, 100);

    // The relative name lands in the case's folder because RunProgram changes into it before it
    // starts the host.
    const ProgramRun traced = RunHost(folder, "--trace trace.txt --open --list");
    EXPECT_EQ(traced.Status, 0) << traced.Err;
    const std::string log = ReadWhole(folder + "/trace.txt");
    ExpectInOrder(log, {"plug-in SetStartupInfo\n", "plug-in OpenPlugin\n", "plug-in GetFindData\n"}, "the trace");
    // The second run uses the same spooler and registry as the first. Both only open and list the
    // panel, so any difference in their output comes from --trace.
    EXPECT_EQ(traced.Out, RunHost(folder, "--open --list").Out) << "the trace changes what the run prints";

    // PrepareFolder makes no folder "missing", so the log cannot be created. Status 2 with empty
    // output shows that --open was not carried out.
    const ProgramRun nowhere = RunHost(folder, "--trace " + folder + "/missing/trace.txt --open");
    EXPECT_EQ(nowhere.Status, 2);
    EXPECT_EQ(nowhere.Out, "");
    EXPECT_NE(nowhere.Err.find("--trace " + folder + "/missing/trace.txt: cannot be written"), std::string::npos)
        << nowhere.Err;
}

// --demo replaces the state it runs on; with the default places it runs on
// a folder of its own, so a job of one's own in the default store (made
// here by a demo run on that store named explicitly) outlives it.
TEST(CommandLineHost, TheDemoKeepsOffTheDefaultState)
{
    // Start is None so that nothing is put in folder/spooler; this test is about the places the
    // host picks for itself.
    const Case none{"demo", Spooler::None, "", 0, {}, {}};
    const std::string folder = PrepareFolder(none, 101);
    const std::string home = folder + "/home";
    const std::string program = std::string("'") + QUILLET_HOST_PROGRAM + "' ";
    // Variables inherited from the caller's shell would override the defaults, so they are
    // removed, and HOME is moved into the case's folder. Without that the runs below would work on
    // the real state of whoever runs the tests.
    const std::string defaults = "env -u QUILLET_SPOOLER_DIR -u QUILLET_REGISTRY -u QUILLET_DEMO_DIR -u XDG_STATE_HOME "
                                 "-u XDG_CONFIG_HOME HOME='" + home + "' QUILLET_TEMP='" + folder + "' ";
    // Spells out the places the host falls back to under this HOME. They have to match those
    // defaults exactly, or the last run would look in a different store from the one the job went
    // into.
    const std::string named = defaults + "QUILLET_SPOOLER_DIR='" + home + "/.local/state/quillet/spooler' " +
                              "QUILLET_REGISTRY='" + home + "/.config/quillet/registry.txt' ";

    // An assertion, because the final check means nothing unless this job was really printed.
    const ProgramRun own = RunProgram(folder, named + program + "--demo --open " + PrintOnDraft + "--copy note.txt");
    ASSERT_EQ(own.Status, 0) << own.Out << own.Err;
    // The first run creates the demo's own folder and the second finds it already there; the
    // default store has to survive both.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("demo run " + std::to_string(run));
        const ProgramRun demo = RunProgram(folder, defaults + program + "--demo --open --list");
        EXPECT_EQ(demo.Status, 0) << demo.Err;
        EXPECT_NE(demo.Out.find("Draft Printer"), std::string::npos) << demo.Out;
    }
    EXPECT_TRUE(std::filesystem::exists(home + "/.local/state/quillet/demo/spooler"));

    // Names no store, so the host reads its default one, where note.txt must still be listed after
    // the two demo runs.
    const ProgramRun store = RunProgram(folder, defaults + program + "--dump-spooler");
    EXPECT_EQ(store.Status, 0) << store.Err;
    EXPECT_NE(store.Out.find("note.txt"), std::string::npos) << "the job of one's own is gone:\n" << store.Out;
}

// --list heads the plug-in's columns with its own titles; what its status
// line shows (a printer's driver, a job's owner and place) stands under no
// title of the host's.
TEST(CommandLineHost, ListHeadsThePanelColumnsWithThePluginTitles)
{
    const Case demo{"list", Spooler::Demo, "", 0, {}, {}};
    const std::string folder = PrepareFolder(demo, 102);
    const ProgramRun printers = RunHost(folder, "--open --list");
    EXPECT_EQ(printers.Status, 0) << printers.Err;
    // The line feed before "#" ties the first title to the start of the heading row. As the parts
    // are matched in order, this also checks the sequence of the columns, and that the driver's
    // text comes after the printer's name.
    ExpectInOrder(printers.Out,
                  {"\n    #   " + Text(Msg::PrinterColumnTitle) + " ",
                   " " + Text(Msg::JobsColumnTitle) + "  " + Text(Msg::StatusColumnTitle) + " ", " Status line ", " Attr\n",
                   "Draft Printer ", " Generic / Text Only "},
                  "the printers");
    EXPECT_EQ(printers.Out.find("Owner"), std::string::npos) << printers.Out;

    // Enter on the printer moves the panel to its jobs, so the same --list now has to show other
    // titles.
    const ProgramRun jobs = RunHost(folder, "--open --goto 'Draft Printer' --key Enter --list");
    EXPECT_EQ(jobs.Status, 0) << jobs.Err;
    ExpectInOrder(jobs.Out,
                  {"\n    #   " + Text(Msg::DocumentColumnTitle) + " ", " Size  " + Text(Msg::StatusColumnTitle) + " ",
                   " Status line ", " Attr\n", "Quarterly report.txt ", " root 1 "},
                  "the jobs");
}

} // namespace

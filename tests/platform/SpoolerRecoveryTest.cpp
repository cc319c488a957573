// The embedded spooler after something went wrong with its state folder:
// the store's log or shared memory removed, damaged or another store's, the store emptied
// or garbled, documents missing, cut short, replaced by a folder or a link,
// jobs/ removed, the folder read-only, another user's, open to others, or
// on a full disk. For each: what was acknowledged is still there byte for
// byte or reported, the report names the file and the reason, ids are
// never used twice, and the next process works. Cases the test process
// cannot make itself run the spooler-steps program as another user
// (setpriv) or inside a mount namespace (unshare); they are skipped when
// the test does not run as root or namespaces are not allowed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ChildProcess.h"
#include "SpoolerTestSupport.h"

namespace {

namespace fs = std::filesystem;

// A job whose call succeeded: its id, document name and bytes.
struct Acknowledged
{
    DWORD Id;
    std::string Name;
    std::string Bytes;
};

std::string DocumentBytes(const std::string& name)
{
    std::string bytes;
    for (int line = 0; line < 12; ++line)
        bytes += name + " line " + std::to_string(line) + "\r\n";
    return bytes;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

void WriteFile(const fs::path& path, const std::string& contents)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << contents;
}

mode_t ModeOf(const fs::path& path)
{
    struct stat info = {};
    lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class SpoolerRecovery : public PrivateSpooler
{
protected:
    // Lets go of the store without touching it, so that what another
    // process leaves in its log stays there.
    void Park() { ASSERT_TRUE(PlatformSpoolerSetDirectory((m_directory + "-parked").c_str())); }

    // Prints documents in a child that ends without closing the store: its
    // jobs are then only in the store's log, as after a crash. Those named
    // in cancelled are cancelled as soon as they are printed (and not
    // acknowledged).
    std::vector<Acknowledged> PrintInChild(const std::vector<std::string>& names,
                                           const std::vector<std::string>& cancelled = {})
    {
        Park();
        int acks[2];
        EXPECT_EQ(pipe(acks), 0);
        pid_t child = fork();
        if (child == 0) {
            close(acks[0]);
            PlatformSpoolerSetDirectory(m_directory.c_str());
            for (const std::string& name : names) {
                DWORD id = PrintDocument("Laser", DocumentBytes(name), name.c_str());
                if (std::find(cancelled.begin(), cancelled.end(), name) != cancelled.end()) {
                    PrinterHolder printer(OpenWith("Laser", 0));
                    if (id == 0 || !SetJobA(printer.Get(), id, 0, nullptr, JOB_CONTROL_CANCEL))
                        _exit(1);
                    continue;
                }
                std::string line = std::to_string(id) + " " + name + "\n";
                if (id == 0 || write(acks[1], line.data(), line.size()) != static_cast<ssize_t>(line.size()))
                    _exit(1);
            }
            _exit(0);
        }
        close(acks[1]);
        std::string text;
        char buffer[512];
        ssize_t got;
        while ((got = read(acks[0], buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<size_t>(got));
        close(acks[0]);
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        std::vector<Acknowledged> acknowledged;
        std::istringstream lines(text);
        Acknowledged ack;
        while (lines >> ack.Id >> ack.Name) {
            ack.Bytes = DocumentBytes(ack.Name);
            acknowledged.push_back(ack);
        }
        EXPECT_EQ(acknowledged.size(), names.size() - cancelled.size());
        return acknowledged;
    }

    std::vector<Acknowledged> PrintHere(const std::vector<std::string>& names)
    {
        std::vector<Acknowledged> acknowledged;
        for (const std::string& name : names) {
            DWORD id = PrintDocument("Laser", DocumentBytes(name), name.c_str());
            EXPECT_NE(id, 0u) << name;
            acknowledged.push_back({id, name, DocumentBytes(name)});
        }
        return acknowledged;
    }

    // What a new process reports on stderr as it lists the printers and
    // the queue of Laser.
    std::string NextProcessReports()
    {
        Reload();
        testing::internal::CaptureStderr();
        PrinterNames(PRINTER_ENUM_LOCAL);
        if (PrinterHolder printer(OpenWith("Laser", 0)); printer.IsOpen())
            ListJobs(printer.Get());
        return testing::internal::GetCapturedStderr();
    }

    // Every acknowledged job is in the queue with its exact bytes, marked
    // "Recovered" when (and only when) its report says it came back.
    void ExpectAllQueued(const std::vector<Acknowledged>& acknowledged, const std::string& reports,
                         const std::string& name)
    {
        std::vector<JobView> queue = ListJobs("Laser");
        for (const Acknowledged& ack : acknowledged) {
            auto found = std::find_if(queue.begin(), queue.end(), [&](const JobView& job) { return job.JobId == ack.Id; });
            ASSERT_NE(found, queue.end()) << name << ": job " << ack.Id << " is lost";
            EXPECT_EQ(found->Document, ack.Name) << name;
            EXPECT_EQ(StoredDocument(ack.Id), ack.Bytes) << name << ": job " << ack.Id;
            // Its record lost, or only its end.
            const std::string document = m_directory + "/jobs/" + std::to_string(ack.Id) + ".prn: ";
            const bool reported = Contains(reports, document + "no job referred to it (" +
                                                        std::to_string(ack.Bytes.size()) + " bytes); recovered as job " +
                                                        std::to_string(ack.Id) + " of tester on Laser") ||
                                  Contains(reports, document + "the end of job " + std::to_string(ack.Id) +
                                                        " was lost with the store's log; taken from its sidecar");
            EXPECT_EQ(found->Status == Text("Recovered"), reported) << name << ": " << reports;
            EXPECT_EQ(found->StatusBits, 0u) << name;
        }
    }

    // The next print gets an id above every one acknowledged, and every
    // document acknowledged keeps its bytes.
    void ExpectNewIdsAbove(const std::vector<Acknowledged>& acknowledged, const std::string& name,
                           const fs::path& place = {})
    {
        DWORD highest = 0;
        for (const Acknowledged& ack : acknowledged)
            highest = std::max(highest, ack.Id);
        DWORD next = PrintDocument("Laser", "the next document", "next");
        EXPECT_GT(next, highest) << name;
        EXPECT_EQ(StoredDocument(next), std::string("the next document")) << name;
        for (const Acknowledged& ack : acknowledged) {
            const fs::path stored = (place.empty() ? fs::path(m_directory) / "jobs" : place) / (std::to_string(ack.Id) + ".prn");
            EXPECT_EQ(ReadFile(stored), ack.Bytes) << name << ": " << stored;
        }
    }

    // Another state folder, its store's log (and shared memory) left as a
    // crash leaves them: its printer has this store's name, its jobs this
    // store's ids, and their documents other names and bytes.
    std::string OtherStore()
    {
        std::string own = m_directory;
        m_directory = m_root + "-other";
        fs::remove_all(m_directory);
        EXPECT_TRUE(PlatformSpoolerSetDirectory(m_directory.c_str()));
        AddPrinters({"Laser"}, PRINTER_STATUS_PAUSED);
        PrintHere({"other-1", "other-2"});
        Reload();
        PrintInChild({"other-3", "other-4", "other-5", "other-6"});
        std::swap(m_directory, own);
        return own;
    }

    // A fresh state folder for a case of a table.
    void StartCase(int number)
    {
        m_directory = m_root + "/case" + std::to_string(number);
        fs::remove_all(m_directory);
        ASSERT_TRUE(PlatformSpoolerSetDirectory(m_directory.c_str()));
        AddPrinters({"Laser"}, PRINTER_STATUS_PAUSED);
    }

    void SetUp() override
    {
        PrivateSpooler::SetUp();
        m_root = m_directory;
    }

    std::string m_root;
};

// --- The log and the shared memory -----------------------------------------------------

TEST_F(SpoolerRecovery, JobsOnlyTheLostLogKnewComeBackAsJobsFromTheirSidecars)
{
    struct Case
    {
        const char* Name;
        std::function<void(const std::string& wal, const std::string& shm)> Fault;
        bool Loses;   // the store loses the jobs of the log
    };
    const Case cases[] = {
        {"the log removed", [](const std::string& wal, const std::string&) { fs::remove(wal); }, true},
        {"the log's header garbled",
         [](const std::string& wal, const std::string&) {
             std::string log = ReadFile(wal);
             log.replace(0, 32, std::string(32, '\x5A'));
             WriteFile(wal, log);
         },
         true},
        {"the log's frames garbled",
         [](const std::string& wal, const std::string&) {
             std::string log = ReadFile(wal);
             for (size_t at = 32 + 24; at < log.size(); at += 4096 + 24)
                 log[at + 100] ^= 0x55;
             WriteFile(wal, log);
         },
         true},
        {"the log cut in half",
         [](const std::string& wal, const std::string&) { fs::resize_file(wal, fs::file_size(wal) / 2); }, true},
        {"the shared memory garbled",
         [](const std::string&, const std::string& shm) { WriteFile(shm, std::string(32768, '\x33')); }, false},
        {"the shared memory removed", [](const std::string&, const std::string& shm) { fs::remove(shm); }, false},
        {"the log of another store", [&](const std::string& wal, const std::string&) { WriteFile(wal, ReadFile(OtherStore() + "/spooler.db-wal")); },
         true},
    };
    int number = 0;
    for (const Case& test : cases) {
        StartCase(++number);
        std::vector<Acknowledged> acknowledged = PrintHere({"kept-1", "kept-2"});
        Reload();   // the first two are in the store itself
        for (const Acknowledged& ack : PrintInChild({"logged-1", "logged-2", "logged-3"}))
            acknowledged.push_back(ack);
        const std::string wal = m_directory + "/spooler.db-wal";
        ASSERT_TRUE(fs::exists(wal)) << test.Name;
        test.Fault(wal, m_directory + "/spooler.db-shm");
        const std::string faulty = ReadFile(wal);

        const std::string reports = NextProcessReports();
        ExpectAllQueued(acknowledged, reports, test.Name);
        // Only this store's jobs, by their own names.
        EXPECT_EQ(ListJobs("Laser").size(), acknowledged.size()) << test.Name;
        if (Contains(test.Name, "another store")) {
            // Said with the file and the reason, and kept as it came.
            EXPECT_TRUE(Contains(reports, "Quillet spooler: " + wal + ": the log of another job store (store ")) << reports;
            EXPECT_TRUE(Contains(reports, "; moved aside as " + wal + ".foreign and not read")) << reports;
            EXPECT_EQ(ReadFile(wal + ".foreign"), faulty);
        }
        if (test.Loses)
            EXPECT_TRUE(Contains(reports, "recovered as job")) << test.Name << ": " << reports;
        else
            EXPECT_EQ(reports, "") << test.Name;
        EXPECT_FALSE(fs::exists(m_directory + "/orphans")) << test.Name;
        // Said once: the next process finds a sound store.
        EXPECT_EQ(NextProcessReports(), "") << test.Name;
        ExpectNewIdsAbove(acknowledged, test.Name);
    }
}

// An opening reads the folder whole only when records may be lost, as the
// store's next job id beside the folder's mark of the ids handed out tells:
// the log lost with commits that leave nothing at the store's next id, or
// with the mark lost or set back too, still brings every job back.
TEST_F(SpoolerRecovery, JobsTheLostLogKnewComeBackWhateverItLeftAtTheNextIdOrOfTheMark)
{
    struct Case
    {
        const char* Name;
        std::vector<std::string> Printed, Cancelled;
        std::function<void(const std::string& mark, const std::string& before)> Fault;   // to the mark
    };
    const Case cases[] = {
        {"a print cancelled before the next", {"gone", "logged"}, {"gone"}, [](const std::string&, const std::string&) {}},
        {"the mark removed too", {"logged-1", "logged-2"}, {}, [](const std::string& mark, const std::string&) { fs::remove(mark); }},
        {"the mark garbled too", {"logged-1", "logged-2"}, {},
         [](const std::string& mark, const std::string&) { WriteFile(mark, std::string(32, '7')); }},
        {"the mark set back to what it was before them", {"logged-1", "logged-2"}, {},
         [](const std::string& mark, const std::string& before) { WriteFile(mark, before); }},
    };
    int number = 0;
    for (const Case& test : cases) {
        StartCase(50 + ++number);
        std::vector<Acknowledged> acknowledged = PrintHere({"kept"});
        Reload();
        const std::string mark = m_directory + "/next-job-id";
        const std::string before = ReadFile(mark);
        ASSERT_FALSE(before.empty()) << test.Name;
        for (const Acknowledged& ack : PrintInChild(test.Printed, test.Cancelled))
            acknowledged.push_back(ack);
        fs::remove(m_directory + "/spooler.db-wal");
        test.Fault(mark, before);

        const std::string reports = NextProcessReports();
        ExpectAllQueued(acknowledged, reports, test.Name);
        EXPECT_TRUE(Contains(reports, "recovered as job")) << test.Name << ": " << reports;
        EXPECT_EQ(NextProcessReports(), "") << test.Name;
        ExpectNewIdsAbove(acknowledged, test.Name);
    }
}

// --- The store -----------------------------------------------------------------------------

TEST_F(SpoolerRecovery, AStoreSetAsideOrRemovedKeepsItsDocumentsAndItsIds)
{
    struct Case
    {
        const char* Name;
        std::function<void(const std::string& store)> Fault;
        const char* Reason;   // of the store's report; null: the store is not reported
    };
    const Case cases[] = {
        {"emptied (0 bytes)", [](const std::string& store) { fs::resize_file(store, 0); },
         "an empty file where a job store was kept before; moved aside as "},
        {"garbled", [](const std::string& store) { WriteFile(store, std::string(8192, 'x')); },
         "file is not a database; moved aside as "},
        {"removed", [](const std::string& store) { fs::remove(store); }, nullptr},
    };
    int number = 0;
    for (const Case& test : cases) {
        StartCase(++number);
        const std::vector<Acknowledged> acknowledged = PrintHere({"first", "second", "third"});
        Park();
        const std::string store = m_directory + "/spooler.db";
        test.Fault(store);
        const std::string faulty = fs::exists(store) ? ReadFile(store) : "";

        const std::string reports = NextProcessReports();
        if (test.Reason) {
            EXPECT_TRUE(Contains(reports, store + ": " + test.Reason + store + ".damaged")) << test.Name << reports;
            EXPECT_EQ(ReadFile(store + ".damaged"), faulty) << test.Name;
        }
        // The new store has no printer for them: every document is in
        // orphans/, exactly, each said with its size.
        for (const Acknowledged& ack : acknowledged) {
            const std::string name = std::to_string(ack.Id) + ".prn";
            EXPECT_TRUE(Contains(reports, m_directory + "/jobs/" + name + ": no job refers to it (" +
                                              std::to_string(ack.Bytes.size()) + " bytes; its printer \"Laser\" is not in "
                                              "the store); moved to " + m_directory + "/orphans/" + name))
                << test.Name << ": " << reports;
        }
        EXPECT_EQ(NextProcessReports(), "") << test.Name;
        AddPrinters({"Laser"});
        ExpectNewIdsAbove(acknowledged, test.Name, m_directory + "/orphans");
    }
}

TEST_F(SpoolerRecovery, AStoreThatIsAFolderIsReportedWithNoAccessAndLeftAsItIs)
{
    AddPrinters({"Laser"}, PRINTER_STATUS_PAUSED);
    const std::vector<Acknowledged> acknowledged = PrintHere({"before"});
    Park();
    const std::string store = m_directory + "/spooler.db";
    fs::rename(store, m_directory + "/spooler.db.elsewhere");
    fs::create_directory(store);
    Reload();
    testing::internal::CaptureStderr();
    DWORD needed = 0, returned = 0;
    ArmLastError();
    EXPECT_FALSE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Quillet spooler: " + store + ": a folder, not a job store; left as it is\n");
    EXPECT_TRUE(fs::is_directory(store));
    // The folder gone, the next process works on what is left.
    fs::remove(store);
    fs::rename(m_directory + "/spooler.db.elsewhere", store);
    Reload();
    EXPECT_EQ(JobIds("Laser"), std::vector<DWORD>{acknowledged[0].Id});
}

// --- Documents -------------------------------------------------------------------------------

TEST_F(SpoolerRecovery, AJobWhoseDocumentIsMissingShortOrNotAFileIsMarkedAndReportedOnce)
{
    const std::string outside = m_root + "-outside.txt";
    WriteFile(outside, "a private file outside the folder");
    struct Case
    {
        const char* Name;
        std::function<void(const std::string& document)> Fault;
        const char* Reason;
        const char* Marked;
        std::optional<std::string> Kept;   // what the document holds afterwards
    };
    const Case cases[] = {
        {"missing", [](const std::string& document) { fs::remove(document); }, "is missing", "Document missing",
         std::nullopt},
        {"cut short", [](const std::string& document) { fs::resize_file(document, 10); }, "is cut short: 10 of ",
         "Document cut short", DocumentBytes("document").substr(0, 10)},
        {"a folder",
         [](const std::string& document) {
             fs::remove(document);
             fs::create_directory(document);
         },
         "is a folder, not a file", "Document not a file", std::nullopt},
        {"a link to a file outside",
         [&](const std::string& document) {
             fs::remove(document);
             fs::create_symlink(outside, document);
         },
         "is a symbolic link, which is not followed", "Document not a file", std::nullopt},
        {"jobs/ removed", [](const std::string& document) { fs::remove_all(fs::path(document).parent_path()); },
         "is missing", "Document missing", std::nullopt},
    };
    int number = 0;
    for (const Case& test : cases) {
        StartCase(++number);
        const std::vector<Acknowledged> acknowledged = PrintHere({"document"});
        const std::string document = m_directory + "/jobs/" + std::to_string(acknowledged[0].Id) + ".prn";
        test.Fault(document);

        const std::string reports = NextProcessReports();
        EXPECT_EQ(reports, "Quillet spooler: " + document + ": the document of job " +
                               std::to_string(acknowledged[0].Id) + " " + test.Reason +
                               (test.Kept ? std::to_string(acknowledged[0].Bytes.size()) + " bytes" : "") +
                               "; the job is marked as an error\n")
            << test.Name;
        std::vector<JobView> jobs = ListJobs("Laser");
        ASSERT_EQ(jobs.size(), 1u) << test.Name;
        EXPECT_EQ(jobs[0].StatusBits, static_cast<DWORD>(JOB_STATUS_ERROR)) << test.Name;
        EXPECT_EQ(jobs[0].Status, Text(test.Marked)) << test.Name;
        EXPECT_EQ(StoredDocument(acknowledged[0].Id), test.Kept) << test.Name;
        EXPECT_EQ(ReadFile(outside), "a private file outside the folder") << test.Name;
        EXPECT_EQ(NextProcessReports(), "") << test.Name;
        // The next document goes in a jobs/ of its own, and prints.
        ExpectNewIdsAbove({}, test.Name);
    }
}

// --- Privacy ---------------------------------------------------------------------------------

TEST_F(SpoolerRecovery, StateFoldersAre0700AndTheirFiles0600WhateverTheUmaskOrWhoMadeThem)
{
    struct Case
    {
        const char* Name;
        mode_t Umask;
        bool MadeByHand;   // the folder and its files made before, open to all
    };
    const Case cases[] = {
        {"no umask", 0, false},
        {"a strict umask", 077, false},
        {"a umask taking the owner's writing", 0277, false},
        {"a folder made by hand, open to all", 022, true},
    };
    int number = 0;
    for (const Case& test : cases) {
        m_directory = m_root + "/private" + std::to_string(++number);
        fs::remove_all(m_directory);
        if (test.MadeByHand) {
            StartCase(100 + number);
            PrintHere({"made-by-hand"});
            Park();
            fs::rename(m_directory, m_root + "/private" + std::to_string(number));
            m_directory = m_root + "/private" + std::to_string(number);
            for (const auto& entry : fs::recursive_directory_iterator(m_directory))
                fs::permissions(entry.path(), entry.is_directory() ? fs::perms(0777) : fs::perms(0666));
            fs::permissions(m_directory, fs::perms(0777));
        }
        const mode_t saved = umask(test.Umask);
        ASSERT_TRUE(PlatformSpoolerSetDirectory(m_directory.c_str()));
        if (!test.MadeByHand)
            AddPrinters({"Laser"}, PRINTER_STATUS_PAUSED);
        const DWORD job = PrintDocument("Laser", "private", "private");
        umask(saved);
        ASSERT_NE(job, 0u) << test.Name;
        std::vector<std::string> files = {"spooler.db", "spooler.db-wal", "spooler.db-shm"};
        for (const auto& entry : fs::directory_iterator(m_directory + "/jobs"))
            files.push_back("jobs/" + entry.path().filename().string());
        for (const char* folder : {"", "/jobs", "/printed"})
            EXPECT_EQ(ModeOf(m_directory + folder), 0700u) << test.Name << ": " << m_directory + folder;
        for (const std::string& file : files)
            EXPECT_EQ(ModeOf(m_directory + "/" + file), 0600u) << test.Name << ": " << file;
    }
}

// --- Folders that cannot be written, and other users -------------------------------------------

class SpoolerElsewhere : public SpoolerRecovery
{
protected:
    // The steps program, run as given (a command line for sh); its output.
    ProgramResult Steps(const std::string& commandLine)
    {
        return RunProgram({"sh", "-c", commandLine}, {}, std::chrono::seconds(30));
    }

    static bool NamespacesAllowed()
    {
        return getuid() == 0 && RunProgram({"unshare", "-m", "--propagation", "private", "true"}, {}).ExitCode == 0;
    }
};

TEST_F(SpoolerElsewhere, AFolderThatCannotBeWrittenIsReadAndOnlyChangesFail)
{
    if (!NamespacesAllowed())
        GTEST_SKIP() << "mount namespaces need root and unshare";
    AddPrinters({"Laser"}, PRINTER_STATUS_PAUSED);
    const std::vector<Acknowledged> acknowledged = PrintHere({"before"});
    const std::string id = std::to_string(acknowledged[0].Id);
    Park();
    const std::string steps = QUILLET_SPOOLER_STEPS_PATH;
    const std::string folder = m_directory, mounted = m_root + "-tmpfs", foreign = m_root + "-foreign";
    fs::create_directories(mounted);
    // A copy of the folder with another store's log in it (and the shared
    // memory, without which no log is read where nothing can be written).
    const std::string other = OtherStore();
    fs::remove_all(foreign);
    fs::copy(folder, foreign, fs::copy_options::recursive);
    for (const char* suffix : {"-wal", "-shm"})
        fs::copy_file(other + "/spooler.db" + suffix, foreign + "/spooler.db" + suffix);
    struct Case
    {
        const char* Name;
        std::string Command;
        std::vector<std::string> Lines;   // in the output, in this order
    };
    const Case cases[] = {
        {"read-only media",
         "mount --bind " + folder + " " + folder + " && mount -o remount,bind,ro " + folder + " && exec " + steps + " " +
             folder + " list Laser print Laser cancel Laser " + id,
         {folder + "/spooler.db: the state folder cannot be written; opened for reading only, changes fail",
          "list 0 printers=1 jobs=1 " + id + ":before", "print 5 0", "cancel 5"}},
        {"read-only media with another store's log",
         "mount --bind " + foreign + " " + foreign + " && mount -o remount,bind,ro " + foreign + " && exec " + steps +
             " " + foreign + " list Laser",
         {foreign + "/spooler.db-wal: the log of another job store (store ",
          "; not read, and it cannot be moved aside here", "list 0 printers=1 jobs=1 " + id + ":before"}},
        {"a full disk",
         "mount -t tmpfs -o size=400k tmpfs " + mounted + " && cp -a " + folder + " " + mounted + "/s && exec " + steps +
             " " + mounted + "/s fill " + mounted + "/filler list Laser print Laser cancel Laser " + id +
             " remove " + mounted + "/filler print Laser list Laser",
         {"fill 0", mounted + "/s/spooler.db: the disk is full; opened for reading only, changes fail",
          "list 0 printers=1 jobs=1 " + id + ":before", "print 112 0", "cancel 112", "remove 0", "print 0 ",
          "list 0 printers=1 jobs=2 " + id + ":before"}},
    };
    for (const Case& test : cases) {
        const ProgramResult result = Steps("unshare -m --propagation private sh -c '" + test.Command + "'");
        EXPECT_EQ(result.ExitCode, 0) << test.Name << ": " << result.Output;
        size_t at = 0;
        for (const std::string& line : test.Lines) {
            const size_t found = result.Output.find(line, at);
            EXPECT_NE(found, std::string::npos) << test.Name << ": " << line << " in\n" << result.Output;
            at = found == std::string::npos ? at : found + line.size();
        }
    }
    // The folder as it was: the job there, and it works.
    Reload();
    EXPECT_EQ(JobIds("Laser"), std::vector<DWORD>{acknowledged[0].Id});
    ExpectNewIdsAbove(acknowledged, "afterwards");
}

TEST_F(SpoolerElsewhere, AnotherUserReadsOnlyWhatTheFolderLetsThemAndCommandsOnlyTheirOwnJobs)
{
    if (getuid() != 0)
        GTEST_SKIP() << "a second user needs setpriv, run as root";
    AddPrinters({"Laser"}, PRINTER_STATUS_PAUSED);
    const std::vector<Acknowledged> acknowledged = PrintHere({"root's"});
    const std::string id = std::to_string(acknowledged[0].Id);
    Park();
    // The scratch folders above the state folder let the other user through.
    for (fs::path above = fs::path(m_directory).parent_path(); above.string().find("quillet-test") != std::string::npos;
         above = above.parent_path())
        fs::permissions(above, fs::perms::others_exec, fs::perm_options::add);
    const std::string asNobody = std::string("setpriv --reuid=nobody --regid=nogroup --clear-groups ") +
                                 QUILLET_SPOOLER_STEPS_PATH + " " + m_directory;
    // The build tree may sit where the other user cannot reach it (below a
    // private home): the program run without steps only prints its usage.
    const ProgramResult probe =
        Steps(std::string("setpriv --reuid=nobody --regid=nogroup --clear-groups ") + QUILLET_SPOOLER_STEPS_PATH);
    if (!Contains(probe.Output, "usage: spooler-steps"))
        GTEST_SKIP() << "the other user cannot run " << QUILLET_SPOOLER_STEPS_PATH << ": " << probe.Output;
    // Private to its owner: the other user is told so, by its name.
    ProgramResult result = Steps(asNobody + " list Laser");
    EXPECT_TRUE(Contains(result.Output, "Quillet spooler: " + m_directory + "/spooler.db: cannot be read (Permission denied)"))
        << result.Output;
    EXPECT_TRUE(Contains(result.Output, "list 5 printers=0")) << result.Output;

    // Opened to others by hand: they read and print, but neither command
    // the owner's job nor administer the printer.
    for (const auto& entry : fs::recursive_directory_iterator(m_directory))
        fs::permissions(entry.path(), entry.is_directory() ? fs::perms(0777) : fs::perms(0666));
    fs::permissions(m_directory, fs::perms(0777));
    result = Steps(asNobody + " list Laser cancel Laser " + id + " pause Laser print Laser");
    EXPECT_TRUE(Contains(result.Output, "list 0 printers=1 jobs=1 " + id + ":root's\ncancel 5\npause 5\nprint 0 "))
        << result.Output;

    // The owner's next opening makes the folder private again; both jobs
    // are there, each its owner's.
    Reload();
    std::vector<JobView> jobs = ListJobs("Laser");
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].UserName, Text("tester"));
    EXPECT_EQ(jobs[1].UserName, Text("nobody"));
    EXPECT_EQ(ModeOf(m_directory), 0700u);
    EXPECT_EQ(ModeOf(m_directory + "/jobs"), 0700u);
    EXPECT_EQ(ModeOf(m_directory + "/spooler.db"), 0600u);
    EXPECT_EQ(ModeOf(m_directory + "/jobs/" + id + ".prn"), 0600u);
    ExpectNewIdsAbove(acknowledged, "afterwards");
}

} // namespace

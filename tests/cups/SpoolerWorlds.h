// The print systems that the same spooler tests run on, each behind the
// same few set-up steps: the embedded spooler in a private state folder,
// and CUPS (a private cupsd, PrivateCupsd.h, whose queues print to raw
// printers on loopback ports). A typed test names both in its list:
//
//     using Worlds = testing::Types<EmbeddedWorld, CupsWorld>;
//     TYPED_TEST_SUITE(SpoolerBackends, Worlds, WorldNames);
//
// and sets up its printers and reads what was printed through the world,
// everything else through the winspool calls. Each test gets a fresh
// world: the user "tester", nothing armed; all undone after.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "spooler/cups/CupsControl.h"
#include "LeakChecks.h"
#include "ScratchFolder.h"
#include "PlatformControl.h"
#include "PrivateCupsd.h"
#include "RawListener.h"
#include "SpoolerTestSupport.h"
#include "spooler/SpoolerControl.h"

// The user the tests print as.
inline const char* const WorldUser = "tester";

// The program that starts a document and ends without ending it
// (AbandonDocumentMain.cpp), for the tests that make a job fail.
#ifdef QUILLET_ABANDON_DOCUMENT_PATH
inline const char* const AbandonDocumentProgram = QUILLET_ABANDON_DOCUMENT_PATH;
#else
inline const char* const AbandonDocumentProgram = "abandon-document";
#endif

// How long a printed job may take to reach its printer.
constexpr auto PrintTimeout = std::chrono::seconds(20);

// Sets an environment variable for the holder's life.
class EnvironmentScope
{
public:
    EnvironmentScope(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        setenv(name, value.c_str(), 1);
    }
    ~EnvironmentScope()
    {
        if (m_old)
            setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }
    EnvironmentScope(const EnvironmentScope&) = delete;
    EnvironmentScope& operator=(const EnvironmentScope&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// What a test asks of its world beyond the usual set-up.
struct WorldOptions
{
    // Jobs print and finish: the embedded spooler's devices work (fast),
    // the CUPS server keeps its completed jobs and their documents.
    bool JobsFinish = false;
};

// A printer as a test describes it; texts left empty stay unset.
struct WorldPrinter
{
    std::string Name;
    std::string Comment = std::string();
    std::string Location = std::string();
};

// The embedded spooler with its devices held, so that queues stay as the
// test makes them; printed documents are its kept documents.
class EmbeddedWorld
{
public:
    static constexpr const char* Name = "Embedded";

    void SetUp(const WorldOptions& options = {})
    {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        m_directory = TestScratchDirectory() + "/spooler-" + info->name();
        std::filesystem::remove_all(m_directory);
        m_backend = std::make_unique<EnvironmentScope>(PLATFORM_SPOOLER_BACKEND_ENV, PLATFORM_SPOOLER_BACKEND_EMBEDDED);
        ASSERT_TRUE(PlatformSpoolerSetDirectory(m_directory.c_str()));
        ASSERT_TRUE(PlatformSpoolerReset());
        ASSERT_TRUE(PlatformSpoolerHoldDevices(options.JobsFinish ? FALSE : TRUE));
        if (options.JobsFinish) {
            ASSERT_TRUE(PlatformSpoolerSetDrainRate(FastDrainRate));
        }
        PlatformSetUserName(WorldUser);
    }

    void TearDown()
    {
        PlatformSetUserName(nullptr);
        PlatformSpoolerSetDirectory(nullptr);
        m_backend.reset();
    }

    void AddPrinter(const WorldPrinter& spec)
    {
        PRINTER_INFO_2A record = {};
        std::string name = spec.Name, comment = spec.Comment, location = spec.Location;
        std::string port = "LPT1:", driver = "Generic / Text Only", datatype = "RAW";
        record.pPrinterName = &name[0];
        record.pPortName = &port[0];
        record.pDriverName = &driver[0];
        record.pDatatype = &datatype[0];
        record.pComment = comment.empty() ? nullptr : &comment[0];
        record.pLocation = location.empty() ? nullptr : &location[0];
        record.Attributes = PRINTER_ATTRIBUTE_LOCAL;
        ASSERT_TRUE(PlatformSpoolerAddPrinters(&record, 1)) << GetLastError();
    }

    void SetDefault(const std::string& name) { ASSERT_TRUE(PlatformSpoolerSetDefaultPrinter(name.c_str())); }

    // A job of another user, waiting in the queue.
    void AddForeignJob(const std::string& printer, const std::string& user, const std::string& document)
    {
        JOB_INFO_2A job = {};
        std::string owner = user, title = document;
        job.pUserName = &owner[0];
        job.pDocument = &title[0];
        job.Size = 100;
        ASSERT_TRUE(PlatformSpoolerAddJobs(printer.c_str(), &job, 1, nullptr)) << GetLastError();
    }

    // The bytes the printer got for a job.
    std::optional<std::string> PrintedBytes(const std::string&, DWORD jobId) { return StoredDocument(jobId); }

    // Whether the spooler still holds a job's document.
    bool DocumentKept(DWORD jobId) { return StoredDocument(jobId).has_value(); }

    // A job "Abandoned" that fails: its writer, a process of its own,
    // ends in the middle of the document.
    void FailJob(const std::string& printer)
    {
        const ProgramResult result =
            RunProgram({AbandonDocumentProgram, printer},
                       {std::string(PLATFORM_SPOOLER_BACKEND_ENV) + "=" + PLATFORM_SPOOLER_BACKEND_EMBEDDED,
                        std::string(PLATFORM_SPOOLER_ENV) + "=" + m_directory});
        ASSERT_EQ(result.ExitCode, 0) << result.Output;
    }

    // Lets the devices print what their queues let go (they are held at
    // the start, so that queues stay as set up).
    void RunDevices() { ASSERT_TRUE(PlatformSpoolerHoldDevices(FALSE)); }

private:
    // Bytes a second: a test's document prints within a millisecond.
    static constexpr DWORD FastDrainRate = 1u << 30;

    std::string m_directory;
    std::unique_ptr<EnvironmentScope> m_backend;
};

// A private cupsd with raw queues, one raw printer each; libcups reaches it
// through CUPS_SERVER. Printed documents are what the raw printer got.
class CupsWorld
{
public:
    static constexpr const char* Name = "Cups";

    void SetUp(const WorldOptions& options = {})
    {
        m_cupsd = std::make_unique<PrivateCupsd>(
            PrivateCupsd::StateWrites::AtOnce,
            options.JobsFinish ? PrivateCupsd::JobHistory::Kept : PrivateCupsd::JobHistory::Dropped);
        ASSERT_TRUE(m_cupsd->Running()) << m_cupsd->Failure();
        m_backend = std::make_unique<EnvironmentScope>(PLATFORM_SPOOLER_BACKEND_ENV, PLATFORM_SPOOLER_BACKEND_CUPS);
        m_server = std::make_unique<EnvironmentScope>("CUPS_SERVER", m_cupsd->Server());
        PlatformSetUserName(WorldUser);
        AddLeakCheckOnce();
    }

    void TearDown()
    {
        PlatformSetUserName(nullptr);
        m_server.reset();
        m_backend.reset();
        m_printers.clear();
        m_cupsd.reset();
    }

    void AddPrinter(const WorldPrinter& spec)
    {
        auto printer = std::make_unique<RawListener>();
        ASSERT_NE(printer->Port(), 0);
        std::vector<std::string> options;
        if (!spec.Comment.empty())
            options.insert(options.end(), {"-D", spec.Comment});
        if (!spec.Location.empty())
            options.insert(options.end(), {"-L", spec.Location});
        ASSERT_TRUE(m_cupsd->AddQueue(spec.Name, printer->DeviceUri(), options)) << m_cupsd->Failure();
        m_printers[spec.Name] = std::move(printer);
    }

    void SetDefault(const std::string& name) { ASSERT_EQ(Run({"lpadmin", "-d", name}).ExitCode, 0); }

    void AddForeignJob(const std::string& printer, const std::string& user, const std::string& document)
    {
        const std::string file = m_cupsd->Folder() + "/foreign.txt";
        std::ofstream(file) << "a job of " << user << "\n";
        ProgramResult result = Run({"lp", "-U", user, "-d", printer, "-o", "raw", "-t", document, file});
        ASSERT_EQ(result.ExitCode, 0) << result.Output;
    }

    // The bytes of the next job to reach the printer's device, in the
    // order they were printed (job ids of CUPS say nothing of the device).
    // The server's printers always print what their queues let go.
    void RunDevices() {}

    std::optional<std::string> PrintedBytes(const std::string& printer, DWORD)
    {
        RawListener& device = *m_printers.at(printer);
        size_t& taken = m_taken[printer];
        if (!device.WaitForJobs(taken + 1, PrintTimeout))
            return std::nullopt;
        return device.Jobs()[taken++];
    }

    // Whether the server still holds a job's document (its spool file).
    bool DocumentKept(DWORD jobId)
    {
        char name[32];
        std::snprintf(name, sizeof name, "/spool/d%05u-001", static_cast<unsigned>(jobId));
        return std::filesystem::exists(m_cupsd->Folder() + name);
    }

    // A job "Abandoned" that fails: the queue's device does not answer,
    // and the queue aborts a job its device fails; the device comes back
    // once the job has failed.
    void FailJob(const std::string& printer)
    {
        const std::string device = m_printers.at(printer)->DeviceUri();
        ASSERT_EQ(Run({"lpadmin", "-p", printer, "-v", "socket://127.0.0.1:1/?contimeout=1", "-o",
                       "printer-error-policy=abort-job"})
                      .ExitCode,
                  0);
        const std::string file = m_cupsd->Folder() + "/abandoned.txt";
        std::ofstream(file) << "half a document";
        ProgramResult result = Run({"lp", "-U", WorldUser, "-d", printer, "-o", "raw", "-t", "Abandoned", file});
        ASSERT_EQ(result.ExitCode, 0) << result.Output;
        const auto deadline = std::chrono::steady_clock::now() + PrintTimeout;
        while (Run({"lpstat", "-W", "not-completed", "-o", printer}).Output.find(printer + "-") != std::string::npos &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_EQ(Run({"lpadmin", "-p", printer, "-v", device}).ExitCode, 0);
    }

    PrivateCupsd& Cupsd() { return *m_cupsd; }
    RawListener& Printer(const std::string& name) { return *m_printers.at(name); }
    ProgramResult Run(const std::vector<std::string>& command) { return m_cupsd->Run(command); }

private:
    // Documents still streaming to the server at the end of a test are a
    // connection left open.
    static void AddLeakCheckOnce()
    {
        static bool added = false;
        if (!added)
            AddLeakCheck("CUPS documents", [] {
                DWORD open = PlatformCupsOpenDocuments();
                return open ? std::to_string(open) : std::string();
            });
        added = true;
    }

    std::unique_ptr<PrivateCupsd> m_cupsd;
    std::unique_ptr<EnvironmentScope> m_backend, m_server;
    std::map<std::string, std::unique_ptr<RawListener>> m_printers;
    std::map<std::string, size_t> m_taken;
};

// Names the typed tests by their world.
struct WorldNames
{
    template <class World>
    static std::string GetName(int)
    {
        return World::Name;
    }
};

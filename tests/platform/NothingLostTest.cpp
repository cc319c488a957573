// What the spooler and the registry acknowledged survives the processes
// that made the changes: killed (SIGKILL) at random moments while they
// print and save settings, and many of them at once. A worker tells the
// test, through a pipe, each job and setting once its call has succeeded;
// afterwards every one of them must be there, byte for byte, no job may be
// left spooling, and neither store may have been found damaged.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "SpoolerTestSupport.h"

namespace {

const char SharedPrinter[] = "Shared";
const char SettingsKey[] = "Software\\Quillet\\NothingLost";

// How many workers are killed, and the longest a worker runs before its
// kill; the moments are spread over that time, so kills land in every
// part of a print and of a save.
constexpr int KillTrials = 300;
constexpr int LongestRunMicroseconds = 40000;

// Openings killed while they set a damaged store aside or bring back
// documents of lost jobs, and the longest an opening runs before its kill.
constexpr int RecoveryKillTrials = 60;
constexpr int LongestOpeningMicroseconds = 8000;

// Workers printing and saving at once, and the changes each makes.
constexpr int ConcurrentWorkers = 24;
constexpr int ChangesPerWorker = 12;

// A process this test started: killed and waited for by its pid when the
// holder goes, also when the test fails.
class Worker
{
public:
    Worker() = default;
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    Worker(Worker&& other) noexcept : m_pid(other.m_pid), m_acks(other.m_acks)
    {
        other.m_pid = -1;
        other.m_acks = -1;
    }
    ~Worker()
    {
        Kill();
        if (m_acks >= 0)
            close(m_acks);
    }

    // Starts work in a child; its acknowledgements go into the pipe given
    // to it. start (when not -1) is read before the work begins.
    bool Start(const std::function<void(int acks)>& work, int start = -1)
    {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
            return false;
        m_pid = fork();
        if (m_pid == 0) {
            close(pipeEnds[0]);
            char go;
            if (start >= 0 && read(start, &go, 1) != 1)
                _exit(3);
            work(pipeEnds[1]);
            _exit(0);
        }
        close(pipeEnds[1]);
        m_acks = pipeEnds[0];
        return m_pid > 0;
    }

    // Kills the worker (when still running) and waits for it; its exit
    // status.
    int Kill()
    {
        if (m_pid <= 0)
            return m_status;
        kill(m_pid, SIGKILL);
        return Wait();
    }

    int Wait()
    {
        if (m_pid <= 0)
            return m_status;
        while (waitpid(m_pid, &m_status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
        return m_status;
    }

    // Everything acknowledged, once the worker is gone.
    std::string Acknowledged()
    {
        std::string text;
        char buffer[4096];
        ssize_t got;
        while ((got = read(m_acks, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
            if (got > 0)
                text.append(buffer, static_cast<size_t>(got));
        return text;
    }

private:
    pid_t m_pid = -1;
    int m_acks = -1;
    int m_status = 0;
};

void Acknowledge(int acks, const std::string& line)
{
    std::string text = line + "\n";
    if (write(acks, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        _exit(4);
}

// The contents of a worker's nth document: long enough to take several
// writes and a page end, and different for every document.
std::string DocumentBytes(const std::string& name)
{
    std::string bytes;
    for (int line = 0; line < 40; ++line)
        bytes += name + " line " + std::to_string(line) + "\r\n";
    return bytes;
}

bool SaveSetting(const std::string& name, const std::string& value)
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, SettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    LONG result = RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                 static_cast<DWORD>(value.size() + 1));
    return (RegCloseKey(key) == ERROR_SUCCESS) && result == ERROR_SUCCESS;
}

std::optional<std::string> ReadSetting(const std::string& name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, SettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    char value[256] = {};
    DWORD size = sizeof value - 1;
    DWORD type = 0;
    LONG result = RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || type != REG_SZ)
        return std::nullopt;
    return std::string(value);
}

// Prints and saves by turns, acknowledging each change that succeeded,
// "job <id> <name>" or "setting <name> <value>"; changes limits the work
// (0: until killed).
void PrintAndSave(int acks, const std::string& worker, int changes)
{
    for (int change = 0; changes == 0 || change < changes; ++change) {
        std::string name = worker + "-" + std::to_string(change);
        if (change % 2 == 0) {
            DWORD job = PrintDocument(SharedPrinter, DocumentBytes(name), name.c_str());
            if (job != 0)
                Acknowledge(acks, "job " + std::to_string(job) + " " + name);
        } else if (SaveSetting(name, "value of " + name)) {
            Acknowledge(acks, "setting " + name + " value of " + name);
        }
    }
}

class NothingLost : public PrivateSpooler
{
protected:
    void SetUp() override
    {
        PrivateSpooler::SetUp();
        m_registry = m_directory + "-registry.txt";
        std::filesystem::remove(m_registry);
        ASSERT_TRUE(PlatformSetRegistryFile(m_registry.c_str()));
        AddPrinters({SharedPrinter}, PRINTER_STATUS_PAUSED);
    }

    void TearDown() override
    {
        PlatformSetRegistryFile(nullptr);
        std::filesystem::remove(m_registry);
        PrivateSpooler::TearDown();
    }

    // Everything acknowledged is there, as a new process finds it. Counts
    // what was checked.
    void CheckAcknowledged(const std::string& acknowledged, size_t& jobs, size_t& settings)
    {
        Reload();
        ASSERT_TRUE(PlatformSetRegistryFile(m_registry.c_str()));
        std::map<DWORD, JobView> queue;
        for (const JobView& job : ListJobs(SharedPrinter))
            queue[job.JobId] = job;
        std::istringstream lines(acknowledged);
        std::string kind;
        while (lines >> kind) {
            if (kind == "job") {
                DWORD id = 0;
                std::string name;
                lines >> id >> name;
                auto found = queue.find(id);
                ASSERT_NE(found, queue.end()) << "acknowledged job " << id << " (" << name << ") is lost";
                EXPECT_EQ(found->second.Document, name);
                EXPECT_EQ(found->second.StatusBits, 0u) << name;
                EXPECT_EQ(StoredDocument(id), DocumentBytes(name)) << name;
                ++jobs;
            } else {
                std::string name, value;
                lines >> name;
                std::getline(lines, value);
                EXPECT_EQ(ReadSetting(name), value.substr(1)) << "acknowledged setting " << name;
                ++settings;
            }
        }
        // A job whose writer was killed is marked, never left spooling.
        for (const auto& [id, job] : queue)
            EXPECT_EQ(job.StatusBits & JOB_STATUS_SPOOLING, 0u) << "job " << id << " still spooling";
    }

    void CheckNothingSetAside()
    {
        for (const auto& entry : std::filesystem::directory_iterator(m_directory))
            EXPECT_EQ(entry.path().filename().string().find("damaged"), std::string::npos) << entry.path();
        const std::string registryName = std::filesystem::path(m_registry).filename().string();
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(m_registry).parent_path()))
            EXPECT_NE(entry.path().filename().string().rfind(registryName + ".damaged", 0), 0u) << entry.path();
    }

    std::string m_registry;
};

TEST_F(NothingLost, WorkersKilledAtRandomMomentsWhilePrintingAndSaving)
{
    std::mt19937 random(20241225);
    std::uniform_int_distribution<int> moment(0, LongestRunMicroseconds);
    std::string everything;
    size_t jobs = 0, settings = 0;
    for (int trial = 0; trial < KillTrials; ++trial) {
        Worker worker;
        ASSERT_TRUE(worker.Start([trial](int acks) { PrintAndSave(acks, "w" + std::to_string(trial), 0); }));
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        int status = worker.Kill();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "trial " << trial;
        std::string acknowledged = worker.Acknowledged();
        size_t trialJobs = 0, trialSettings = 0;
        CheckAcknowledged(acknowledged, trialJobs, trialSettings);
        if (HasFatalFailure() || HasFailure())
            FAIL() << "trial " << trial << " lost what it acknowledged";
        everything += acknowledged;
    }
    // Once more, all of it, after every kill.
    CheckAcknowledged(everything, jobs, settings);
    CheckNothingSetAside();
    std::printf("%d workers killed; %zu acknowledged jobs and %zu settings all kept\n", KillTrials, jobs, settings);
    EXPECT_GT(jobs, 0u);
    EXPECT_GT(settings, 0u);
}

TEST_F(NothingLost, ManyWorkersPrintingAndSavingAtOnce)
{
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    std::vector<Worker> workers(ConcurrentWorkers);
    for (int index = 0; index < ConcurrentWorkers; ++index)
        ASSERT_TRUE(workers[index].Start(
            [index](int acks) { PrintAndSave(acks, "c" + std::to_string(index), ChangesPerWorker); }, start[0]));
    // All begin together.
    std::string go(ConcurrentWorkers, 'g');
    ASSERT_EQ(write(start[1], go.data(), go.size()), static_cast<ssize_t>(go.size()));
    close(start[0]);
    close(start[1]);

    std::string everything;
    for (Worker& worker : workers) {
        int status = worker.Wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        everything += worker.Acknowledged();
    }
    size_t jobs = 0, settings = 0;
    CheckAcknowledged(everything, jobs, settings);
    CheckNothingSetAside();
    // Nobody was refused: every change of every worker was acknowledged.
    EXPECT_EQ(jobs + settings, static_cast<size_t>(ConcurrentWorkers * ChangesPerWorker));
    EXPECT_EQ(ListJobs(SharedPrinter).size(), jobs);
    std::printf("%d workers at once: %zu jobs and %zu settings, none lost\n", ConcurrentWorkers, jobs, settings);
}

// An opening of the store killed while it sets a damaged store aside (odd
// trials: the store garbled) or brings back the jobs only a lost log knew
// (even trials: the log removed): every document acknowledged is then, as
// the next process finds it, a job with its bytes or, when the store that
// knew its printer went aside, in orphans/ with its bytes; and the next
// print takes an id above all of them.
TEST_F(NothingLost, OpeningsKilledWhileSettingAsideAndRecovering)
{
    std::mt19937 random(20250101);
    std::uniform_int_distribution<int> moment(0, LongestOpeningMicroseconds);
    const std::string root = m_directory;
    size_t asJobs = 0, asOrphans = 0;
    for (int trial = 0; trial < RecoveryKillTrials; ++trial) {
        const std::string directory = root + "/trial" + std::to_string(trial);
        ASSERT_TRUE(PlatformSpoolerSetDirectory(directory.c_str()));
        AddPrinters({SharedPrinter}, PRINTER_STATUS_PAUSED);
        ASSERT_TRUE(PlatformSpoolerSetDirectory((root + "-parked").c_str()));
        // Acknowledged by a worker that ends without closing the store:
        // its jobs are in the log only.
        Worker printer;
        ASSERT_TRUE(printer.Start([&](int acks) {
            PlatformSpoolerSetDirectory(directory.c_str());
            PrintAndSave(acks, "t" + std::to_string(trial), 6);
        }));
        printer.Wait();
        std::istringstream lines(printer.Acknowledged());
        std::vector<std::pair<DWORD, std::string>> acknowledged;
        std::string kind;
        while (lines >> kind) {
            std::string name;
            if (kind == "job") {
                DWORD id = 0;
                lines >> id >> name;
                acknowledged.emplace_back(id, name);
            } else {
                std::getline(lines >> name, kind);
            }
        }
        ASSERT_FALSE(acknowledged.empty()) << "trial " << trial;
        std::filesystem::remove(directory + "/spooler.db-wal");
        std::filesystem::remove(directory + "/spooler.db-shm");
        if (trial % 2 == 1) {
            std::ofstream garbled(directory + "/spooler.db", std::ios::binary | std::ios::trunc);
            garbled << std::string(8192, 'x');
        }

        Worker opening;
        ASSERT_TRUE(opening.Start([&](int) {
            // Its reports are the next process's to make again.
            std::freopen("/dev/null", "w", stderr);
            PlatformSpoolerSetDirectory(directory.c_str());
            ListJobs(SharedPrinter);
        }));
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        opening.Kill();

        testing::internal::CaptureStderr();
        ASSERT_TRUE(PlatformSpoolerSetDirectory(directory.c_str()));
        if (trial % 2 == 1 && PrinterNames(PRINTER_ENUM_LOCAL).empty())
            AddPrinters({SharedPrinter}, PRINTER_STATUS_PAUSED);
        std::map<DWORD, JobView> queue;
        for (const JobView& job : ListJobs(SharedPrinter))
            queue[job.JobId] = job;
        testing::internal::GetCapturedStderr();
        DWORD highest = 0;
        for (const auto& [id, name] : acknowledged) {
            highest = std::max(highest, id);
            std::ifstream orphan(directory + "/orphans/" + std::to_string(id) + ".prn", std::ios::binary);
            std::stringstream kept;
            kept << orphan.rdbuf();
            if (queue.count(id) && StoredDocument(id) == DocumentBytes(name)) {
                ++asJobs;
            } else {
                EXPECT_EQ(kept.str(), DocumentBytes(name)) << "trial " << trial << ": job " << id << " is lost";
                ++asOrphans;
            }
        }
        EXPECT_GT(PrintDocument(SharedPrinter, "next", "next"), highest) << "trial " << trial;
        if (HasFailure())
            FAIL() << "trial " << trial << " lost what it acknowledged";
    }
    std::printf("%d openings killed while recovering; %zu acknowledged jobs kept as jobs, %zu in orphans/, none lost\n",
                RecoveryKillTrials, asJobs, asOrphans);
}

} // namespace

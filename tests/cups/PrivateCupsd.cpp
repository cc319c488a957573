#include "PrivateCupsd.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const CupsdProgram = "/usr/sbin/cupsd";
const char* const SystemServerBin = "/usr/lib/cups";
const char* const SystemDataDir = "/usr/share/cups";
// Starts that may find the port taken meanwhile by someone else.
constexpr int StartAttempts = 3;
constexpr auto AnswerTimeout = std::chrono::seconds(15);
constexpr auto AnswerPoll = std::chrono::milliseconds(20);
constexpr size_t LogTailBytes = 4000;

// A port nobody listens on now, picked by the system.
int FreePort()
{
    // The socket is bound but never listens: binding to port 0 makes the system choose, and
    // getsockname() tells which port it was. Closing it frees the port for cupsd. On failure the
    // result is 0.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

// Only tries a TCP connection and closes it again; no request is sent, so true means that
// something listens on the port.
bool Answers(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

bool WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::trunc);
    file << text;
    return static_cast<bool>(file);
}

std::string ReadFile(const std::string& path)
{
    // A file that cannot be opened gives an empty string, so a log can be asked for before the
    // server has created it.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The account the server runs its back-ends as: lp when we are root (cupsd
// refuses root for them), else ourselves.
std::string RunAsUser()
{
    if (geteuid() == 0)
        return "lp";
    const passwd* entry = getpwuid(geteuid());
    // An account without a passwd entry, as can happen in a container, is given by its number.
    return entry ? entry->pw_name : std::to_string(geteuid());
}

std::string RunAsGroup()
{
    if (geteuid() == 0)
        return "lp";
    const group* entry = getgrgid(getegid());
    return entry ? entry->gr_name : std::to_string(getegid());
}

// Who may do what (see PrivateCupsd.h).
const char* const JobOwnerOperations =
    "Send-Document Send-URI Hold-Job Release-Job Restart-Job Set-Job-Attributes Cancel-Job "
    "Cancel-My-Jobs Close-Job CUPS-Move-Job CUPS-Get-Document";
const char* const GuardedPrinterOperations = "Pause-Printer Resume-Printer Cancel-Jobs Purge-Jobs";

// Builds one policy block for cupsd.conf. The operations on jobs are limited to the job's owner;
// if guarded, those that pause, resume or empty a printer also need a password login from a
// @SYSTEM member. The final "Limit All" covers every operation not named before it and requires no
// user.
std::string Policy(const std::string& name, bool guarded)
{
    std::ostringstream text;
    text << "<Policy " << name << ">\n"
         << "  JobPrivateAccess all\n  JobPrivateValues none\n"
         << "  SubscriptionPrivateAccess all\n  SubscriptionPrivateValues none\n"
         << "  <Limit " << JobOwnerOperations << ">\n    Require user @OWNER\n    Order deny,allow\n  </Limit>\n";
    if (guarded)
        text << "  <Limit " << GuardedPrinterOperations << ">\n    AuthType Basic\n    Require user @SYSTEM\n"
             << "    Order deny,allow\n  </Limit>\n";
    text << "  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
    return text.str();
}

} // namespace

PrivateCupsd::PrivateCupsd(StateWrites writes, JobHistory history) : m_stateWrites(writes), m_history(history)
{
    const char* temp = std::getenv("TMPDIR");
    m_scratch = ScratchFolder::Unique("cupsd", temp && temp[0] ? temp : "/tmp");
    if (!m_scratch.Made()) {
        m_failure = "cannot make a temporary folder";
        return;
    }
    m_folder = m_scratch.Path();
    // The back-ends run as another user, who must reach the spool.
    chmod(m_folder.c_str(), 0755);
    for (int attempt = 0; attempt < StartAttempts; ++attempt) {
        m_port = FreePort();
        if (WriteConfiguration() && Start())
            return;
    }
}

PrivateCupsd::~PrivateCupsd()
{
    m_server.Stop();
}

bool PrivateCupsd::Running()
{
    return m_server.Running();
}

bool PrivateCupsd::WriteConfiguration()
{
    namespace fs = std::filesystem;
    std::error_code error;
    for (const char* sub : {"etc", "etc/ppd", "etc/ssl", "run", "spool", "spool/tmp", "cache", "log", "bin"})
        fs::create_directories(m_folder + "/" + sub, error);
    // The system's filters and back-ends, from a folder the server may own.
    for (const auto& entry : fs::directory_iterator(SystemServerBin, error)) {
        const fs::path link = fs::path(m_folder) / "bin" / entry.path().filename();
        if (!fs::is_symlink(link))
            fs::create_symlink(entry.path(), link, error);
    }
    std::ostringstream files;
    files << "ServerRoot " << m_folder << "/etc\n"
          << "StateDir " << m_folder << "/run\n"
          << "CacheDir " << m_folder << "/cache\n"
          << "RequestRoot " << m_folder << "/spool\n"
          << "TempDir " << m_folder << "/spool/tmp\n"
          << "ServerBin " << m_folder << "/bin\n"
          << "DataDir " << SystemDataDir << "\n"
          << "DocumentRoot " << SystemDataDir << "/doc-root\n"
          << "ErrorLog " << m_folder << "/log/error_log\n"
          << "AccessLog " << m_folder << "/log/access_log\n"
          << "PageLog " << m_folder << "/log/page_log\n"
          << "User " << RunAsUser() << "\n"
          << "Group " << RunAsGroup() << "\n"
          << "FileDevice No\n";
    std::ostringstream server;
    server << "Listen 127.0.0.1:" << m_port << "\n"
           << "Listen " << SocketPath() << "\n"
           << "LogLevel warn\nMaxLogSize 0\n"
           << "Browsing Off\nWebInterface No\nDefaultAuthType Basic\n"
           << "MaxJobs 0\n"
           << (m_history == JobHistory::Kept ? "PreserveJobHistory Yes\nPreserveJobFiles Yes\n"
                                             : "PreserveJobHistory No\nPreserveJobFiles No\n")
           // State reaches the disk at once, so that it outlives a Kill()
           // (or lazily: StateWrites).
           << "DirtyCleanInterval " << (m_stateWrites == StateWrites::AtOnce ? 0 : 30) << "\n"
           << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
           << Policy("default", false) << Policy("authenticated", true);
    return WriteFile(m_folder + "/etc/cups-files.conf", files.str()) &&
           WriteFile(m_folder + "/etc/cupsd.conf", server.str());
}

bool PrivateCupsd::Start()
{
    // With -f cupsd stays in the foreground, so the child process is the server itself and can be
    // watched and stopped through m_server.
    m_server = ChildProcess({CupsdProgram, "-f", "-c", m_folder + "/etc/cupsd.conf", "-s",
                             m_folder + "/etc/cups-files.conf"},
                            {}, m_folder + "/log/cupsd.out");
    if (!m_server.Valid()) {
        m_failure = std::string("cannot start ") + CupsdProgram;
        return false;
    }
    return WaitUntilAnswering();
}

bool PrivateCupsd::WaitUntilAnswering()
{
    // The steady clock keeps the limit right even if the system time is changed during the wait.
    const auto deadline = std::chrono::steady_clock::now() + AnswerTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        // Asked before the port is tried, so a server that gave up is reported at once with its
        // output, not after the full 15 seconds.
        if (!m_server.Running()) {
            m_failure = "cupsd ended at its start: " + ReadFile(m_folder + "/log/cupsd.out") + Log();
            return false;
        }
        if (Answers(m_port))
            return true;
        std::this_thread::sleep_for(AnswerPoll);
    }
    m_failure = "cupsd did not answer on port " + std::to_string(m_port) + ": " + Log();
    // A server that is running but silent must not stay behind, since the constructor may start
    // another one in the same folder.
    m_server.Stop();
    return false;
}

ProgramResult PrivateCupsd::Run(const std::vector<std::string>& command) const
{
    return RunProgram(command, ClientEnvironment());
}

bool PrivateCupsd::AddQueue(const std::string& name, const std::string& deviceUri,
                            const std::vector<std::string>& options)
{
    // The place of -E matters: after -p it enables the queue and lets it accept jobs, while before
    // -p lpadmin takes it as a request for encryption. The caller's options come last.
    std::vector<std::string> command = {"lpadmin", "-p", name, "-E", "-v", deviceUri};
    command.insert(command.end(), options.begin(), options.end());
    ProgramResult result = Run(command);
    if (result.ExitCode != 0) {
        m_failure = "lpadmin -p " + name + ": " + result.Output;
        return false;
    }
    return true;
}

bool PrivateCupsd::Restart()
{
    // The configuration is not written again, so the server returns on the same port with the
    // queues and jobs it had saved in the folder.
    m_server.Stop();
    return Start();
}

void PrivateCupsd::Kill()
{
    // The folder and port stay as they are, so Restart() can then show what survived on disk.
    m_server.Kill();
}

std::string PrivateCupsd::Log() const
{
    std::string log = ReadFile(m_folder + "/log/error_log");
    // Keeps the end of the log, where the latest messages are: of 10000 bytes, the last 4000 from
    // offset 6000 on. The first line may therefore be cut.
    return log.size() > LogTailBytes ? log.substr(log.size() - LogTailBytes) : log;
}

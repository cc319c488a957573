// The registry's file on disk and its side lock (RegistryFile.h).
#include "RegistryFile.h"
#include "Win32.h"
#include "PlatformControl.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>

namespace Registry {

namespace {

// CreateParentDirectories: every missing directory above path, private to
// the user as the XDG rules ask. Returns false when one cannot be made.
bool CreateParentDirectories(const std::string& path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string directory = path.substr(0, slash);
        if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

// DamagedName: the name a damaged file is moved to: the file's name,
// ".damaged-", the local date and time of the platform clock (so tests that
// fix the clock know it), and "-N" from the second one in the same second.
std::string DamagedName(const std::string& path, int attempt)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, ".damaged-%04u%02u%02u-%02u%02u%02u", now.wYear, now.wMonth, now.wDay,
                  now.wHour, now.wMinute, now.wSecond);
    std::string name = path + stamp;
    if (attempt > 1)
        name += "-" + std::to_string(attempt);
    return name;
}

} // namespace

// MakeAbsolute: path relative to the current directory made absolute, so a
// later change of directory does not move the registry.
std::string MakeAbsolute(const std::string& path)
{
    if (path.empty() || path[0] == '/')
        return path;
    char directory[4096];
    if (!::getcwd(directory, sizeof directory))
        return path;
    return std::string(directory) + "/" + path;
}

// ChooseRegistryPath: the file named by the environment: QUILLET_REGISTRY,
// else $XDG_CONFIG_HOME/quillet/registry.txt, else
// ~/.config/quillet/registry.txt. Empty when there is no home either.
std::string ChooseRegistryPath()
{
    const char* explicitPath = std::getenv(PLATFORM_REGISTRY_ENV);
    if (explicitPath && *explicitPath)
        return MakeAbsolute(explicitPath);
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    // The XDG rules ignore a relative XDG_CONFIG_HOME.
    if (configHome && configHome[0] == '/')
        return std::string(configHome) + "/quillet/registry.txt";
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const struct passwd* user = ::getpwuid(::getuid());
        home = user ? user->pw_dir : nullptr;
    }
    if (!home || !*home)
        return std::string();
    return std::string(home) + "/.config/quillet/registry.txt";
}

// ReadWhole: the rest of an open file. Fails on a read error.
bool ReadWhole(int descriptor, std::string& text)
{
    text.clear();
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(descriptor, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        text.append(buffer, static_cast<size_t>(got));
    }
}

// WriteWhole: all of text to an open file. Fails on a write error or a
// short write that makes no progress (a full disk).
bool WriteWhole(int descriptor, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t wrote = ::write(descriptor, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += static_cast<size_t>(wrote);
    }
    return true;
}

// SyncDirectory: flushes the directory holding path, so that a rename in it
// survives a power cut. Failure is not reported: the data itself is safe.
void SyncDirectory(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string directory = slash == 0 ? std::string("/") : path.substr(0, slash);
    FileDescriptor handle(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (handle)
        ::fsync(handle.Get());
}

// MoveAside: renames the damaged file at path to a free DamagedName, never
// replacing an earlier damaged file. Must run under the side lock. Returns
// false when the file could not be moved.
bool MoveAside(const std::string& path, std::string& movedTo)
{
    for (int attempt = 1; attempt <= 1000; ++attempt) {
        movedTo = DamagedName(path, attempt);
        // A hard link fails when the name is taken, so no earlier damaged
        // file can be replaced.
        if (::link(path.c_str(), movedTo.c_str()) == 0) {
            ::unlink(path.c_str());
            return true;
        }
        if (errno == EEXIST)
            continue;
        // A file system without hard links: the lock keeps other users of
        // this registry away between the check and the rename.
        struct stat status;
        if (::lstat(movedTo.c_str(), &status) == 0)
            continue;
        return errno == ENOENT && ::rename(path.c_str(), movedTo.c_str()) == 0;
    }
    return false;
}

// SideLock::Acquire: waits for the lock of the file at path; with
// createDirectories, the file's directory is made first if missing.
// Returns false when there is no lock file and none can be made.
bool SideLock::Acquire(const std::string& path, bool createDirectories)
{
    if (path.empty())
        return false;
    const std::string lockPath = path + ".lock";
    m_file = FileDescriptor(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!m_file && errno == ENOENT && createDirectories && CreateParentDirectories(path))
        m_file = FileDescriptor(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!m_file && errno == EACCES)
        m_file = FileDescriptor(::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC));
    if (!m_file)
        return false;
    while (::flock(m_file.Get(), LOCK_EX) != 0) {
        if (errno != EINTR) {
            m_file.Reset();
            return false;
        }
    }
    return true;
}

} // namespace Registry

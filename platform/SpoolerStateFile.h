// Where the embedded spooler keeps its state, and how processes share it.
//
// The directory holds state.txt (SpoolerState.h), spooler.lock, and the
// documents: jobs/<id>.prn while a job waits, printed/<id>.prn once it has
// been printed. Every process that uses the spooler works on the same
// directory:
// - a request holds an exclusive flock on spooler.lock from its first read
//   to its last write, so requests of different processes never interleave
//   (the directory itself is made when the spooler first needs it);
// - the state is never written in place: a new file is written, flushed to
//   disk and renamed over state.txt, so a reader (or a crash) sees the old
//   state or the new one, never half of one;
// - a process keeps the state it read, and the file it read it from open;
//   as long as state.txt is still that file (same inode, which cannot be
//   reused while it is held open, same size and time) nothing needs
//   reading again.
// (Linux layer only.)
#pragma once

#include "SpoolerState.h"

#ifndef _WIN32

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <atomic>

#include <dirent.h>
#include <pthread.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "PlatformControl.h"
#include "SpoolerControl.h"

// An owned file descriptor.
class FileDescriptor
{
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(other.Release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        Reset(other.Release());
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { Reset(); }

    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }
    int Release()
    {
        int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void Reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

// The Win32 error for an errno of a file operation.
inline DWORD FileError(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return ERROR_DISK_FULL;
    case EACCES:
    case EPERM:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return ERROR_WRITE_FAULT;
    }
}

// Writes all bytes; a write that takes nothing or fails ends it. Partial
// writes are carried on where they stopped. done (when not null) gets the
// bytes written, also on a failure.
inline DWORD WriteAll(int fd, const void* bytes, size_t count, size_t* done = nullptr)
{
    const char* cursor = static_cast<const char*>(bytes);
    if (done)
        *done = 0;
    while (count > 0) {
        ssize_t written = ::write(fd, cursor, count);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return FileError(errno);
        }
        if (written == 0)
            return ERROR_WRITE_FAULT;
        cursor += written;
        count -= static_cast<size_t>(written);
        if (done)
            *done += static_cast<size_t>(written);
    }
    return ERROR_SUCCESS;
}

inline DWORD ReadAll(int fd, std::string& contents)
{
    struct stat info;
    if (::fstat(fd, &info) != 0)
        return FileError(errno);
    contents.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    while (done < contents.size()) {
        ssize_t got = ::pread(fd, &contents[done], contents.size() - done, static_cast<off_t>(done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return ERROR_READ_FAULT;
        }
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    contents.resize(done);
    return ERROR_SUCCESS;
}

// Creates a directory and its parents; true when it exists afterwards.
inline bool MakeDirectories(const std::string& path)
{
    struct stat info;
    if (::stat(path.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeDirectories(path.substr(0, slash)))
        return false;
    return ::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

// The exclusive hold of one request on the spooler directory: an flock
// on the lock file, released when the hold ends.
class SpoolerDirectoryLock
{
public:
    SpoolerDirectoryLock() = default;
    SpoolerDirectoryLock(const SpoolerDirectoryLock&) = delete;
    SpoolerDirectoryLock& operator=(const SpoolerDirectoryLock&) = delete;
    ~SpoolerDirectoryLock()
    {
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_UN);
    }

    // Takes the lock on fd (which stays open after the hold).
    bool Take(int fd)
    {
        while (::flock(fd, LOCK_EX) != 0)
            if (errno != EINTR)
                return false;
        m_fd = fd;
        return true;
    }

    void Release()
    {
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_UN);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

class SpoolerStateFile
{
public:
    // Null: the directory the environment names.
    void SetDirectory(const char* directory)
    {
        m_directory = directory ? directory : "";
        m_resolved.clear();
        m_lockFile.Reset();
        Forget();
    }

    // The state directory; the environment's choice is read on first use.
    const std::string& Directory()
    {
        if (m_resolved.empty())
            m_resolved = m_directory.empty() ? DirectoryFromEnvironment() : m_directory;
        return m_resolved;
    }

    std::string JobDocumentPath(DWORD jobId) { return Directory() + "/jobs/" + std::to_string(jobId) + ".prn"; }
    std::string PrintedDocumentPath(DWORD jobId)
    {
        return Directory() + "/printed/" + std::to_string(jobId) + ".prn";
    }

    // Takes the lock. The lock file stays open between requests; it is
    // opened again (and the directories made) on first use, in a new
    // process (a lock shared with the parent would exclude nothing), and
    // when the file at the lock path is no longer the one held (someone
    // removed the directory).
    DWORD Lock(SpoolerDirectoryLock& lock)
    {
        if (m_lockFile.Valid() && m_lockForks == ForkCount()) {
            if (!lock.Take(m_lockFile.Get()))
                return RPC_S_SERVER_UNAVAILABLE;
            struct stat current;
            if (::stat(LockPath().c_str(), &current) == 0 && current.st_ino == m_lockInfo.st_ino &&
                current.st_dev == m_lockInfo.st_dev)
                return ERROR_SUCCESS;
            lock.Release();
        }
        m_lockFile.Reset();
        const std::string& directory = Directory();
        if (!MakeDirectories(directory + "/jobs") || !MakeDirectories(directory + "/printed"))
            return RPC_S_SERVER_UNAVAILABLE;
        m_lockFile.Reset(::open(LockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
        if (!m_lockFile.Valid() || ::fstat(m_lockFile.Get(), &m_lockInfo) != 0) {
            m_lockFile.Reset();
            return RPC_S_SERVER_UNAVAILABLE;
        }
        m_lockForks = ForkCount();
        if (!lock.Take(m_lockFile.Get())) {
            m_lockFile.Reset();
            return RPC_S_SERVER_UNAVAILABLE;
        }
        return ERROR_SUCCESS;
    }

    // Brings state up to date with the file (under the lock). reloaded
    // tells that state was replaced. A file that is not a state fails with
    // ERROR_INVALID_DATA and is left as it is for a person to look at.
    DWORD Load(SpoolState& state, bool& reloaded)
    {
        reloaded = false;
        std::string path = StatePath();
        struct stat current;
        if (::stat(path.c_str(), &current) != 0) {
            if (errno != ENOENT)
                return RPC_S_SERVER_UNAVAILABLE;
            if (m_held == Held::Nothing)
                return ERROR_SUCCESS;
            state = SpoolState();
            m_file.Reset();
            m_held = Held::Nothing;
            reloaded = true;
            return ERROR_SUCCESS;
        }
        if (m_held == Held::File && SameFile(current))
            return ERROR_SUCCESS;

        Forget();
        FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        if (!file.Valid())
            return RPC_S_SERVER_UNAVAILABLE;
        std::string contents;
        if (DWORD error = ReadAll(file.Get(), contents))
            return error;
        SpoolState parsed;
        size_t faultLine = 0;
        if (!ParseSpoolState(contents, parsed, faultLine))
            return ERROR_INVALID_DATA;
        state = std::move(parsed);
        m_file = std::move(file);
        m_held = Held::File;
        RememberFile();
        reloaded = true;
        RemoveLeftovers();
        return ERROR_SUCCESS;
    }

    // Replaces the file with state (under the lock).
    DWORD Save(const SpoolState& state)
    {
        std::string text = FormatSpoolState(state);
        std::string path = StatePath();
        std::string temporary = path + ".new." + std::to_string(::getpid());
        FileDescriptor file(::open(temporary.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (!file.Valid())
            return FileError(errno);
        if (m_crashDuringNextSave) {
            // As a crash would: half a file, never renamed.
            WriteAll(file.Get(), text.data(), text.size() / 2);
            ::_exit(PLATFORM_SPOOLER_CRASH_EXIT_CODE);
        }
        DWORD error = WriteAll(file.Get(), text.data(), text.size());
        if (error == ERROR_SUCCESS && ::fsync(file.Get()) != 0)
            error = FileError(errno);
        if (error == ERROR_SUCCESS && ::rename(temporary.c_str(), path.c_str()) != 0)
            error = FileError(errno);
        if (error != ERROR_SUCCESS) {
            ::unlink(temporary.c_str());
            Forget();
            return error;
        }
        SyncDirectory();
        // The new file is the one now held: no need to read back what was
        // just written.
        m_file = std::move(file);
        m_held = Held::File;
        RememberFile();
        return ERROR_SUCCESS;
    }

    // Takes away every file of the state (under the lock).
    void RemoveAll()
    {
        const std::string& directory = Directory();
        ::unlink(StatePath().c_str());
        RemoveFilesIn(directory + "/jobs", nullptr);
        RemoveFilesIn(directory + "/printed", nullptr);
        RemoveLeftovers();
        m_file.Reset();
        m_held = Held::Nothing;
    }

    // Makes the next Load read the file whatever is held.
    void Forget()
    {
        m_file.Reset();
        m_held = Held::Unknown;
    }

    void CrashDuringNextSave() { m_crashDuringNextSave = true; }

private:
    enum class Held { Unknown, Nothing, File };

    std::string StatePath() { return Directory() + "/state.txt"; }
    std::string LockPath() { return Directory() + "/spooler.lock"; }

    // How many times this process is removed from the one that first
    // used the spooler (counted by a fork handler, cheaper than asking for
    // the process id at every request).
    static unsigned ForkCount()
    {
        static std::atomic<unsigned> forks{0};
        static const bool counting = [] {
            ::pthread_atfork(nullptr, nullptr, [] { forks.fetch_add(1); });
            return true;
        }();
        (void)counting;
        return forks.load();
    }

    // The spooler never changes a state file in place, so a file of the
    // same inode, size and time is the one held; size and time catch a
    // person's edit in place.
    void RememberFile()
    {
        struct stat held;
        if (::fstat(m_file.Get(), &held) != 0)
            std::memset(&held, 0, sizeof held);
        m_heldInfo = held;
    }

    bool SameFile(const struct stat& current) const
    {
        return m_heldInfo.st_ino == current.st_ino && m_heldInfo.st_dev == current.st_dev &&
               m_heldInfo.st_size == current.st_size && m_heldInfo.st_mtim.tv_sec == current.st_mtim.tv_sec &&
               m_heldInfo.st_mtim.tv_nsec == current.st_mtim.tv_nsec;
    }

    static std::string DirectoryFromEnvironment()
    {
        if (const char* chosen = std::getenv(PLATFORM_SPOOLER_ENV); chosen && chosen[0])
            return chosen;
        if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/')
            return std::string(state) + "/quillet/spooler";
        const char* home = std::getenv("HOME");
        return std::string(home && home[0] ? home : "/tmp") + "/.local/state/quillet/spooler";
    }

    // New state files of writers that crashed before renaming them.
    void RemoveLeftovers() { RemoveFilesIn(Directory(), "state.txt.new."); }

    static void RemoveFilesIn(const std::string& directory, const char* prefix)
    {
        DIR* listing = ::opendir(directory.c_str());
        if (!listing)
            return;
        size_t prefixLength = prefix ? std::strlen(prefix) : 0;
        while (dirent* entry = ::readdir(listing)) {
            if (entry->d_name[0] == '.')
                continue;
            if (prefix && std::strncmp(entry->d_name, prefix, prefixLength) != 0)
                continue;
            ::unlink((directory + "/" + entry->d_name).c_str());
        }
        ::closedir(listing);
    }

    // Makes the rename itself survive a power cut.
    void SyncDirectory()
    {
        FileDescriptor directory(::open(Directory().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (directory.Valid())
            ::fsync(directory.Get());
    }

    std::string m_directory;   // as set; empty: from the environment
    std::string m_resolved;
    FileDescriptor m_file;     // the file the state in memory was read from or written to
    struct stat m_heldInfo = {};
    Held m_held = Held::Unknown;
    FileDescriptor m_lockFile;
    struct stat m_lockInfo = {};
    unsigned m_lockForks = 0;   // ForkCount() when the lock file was opened
    bool m_crashDuringNextSave = false;
};

#endif // !_WIN32

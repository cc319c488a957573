// The registry's file on disk (Linux layer only): where it is, whole reads
// and writes, moving a damaged one aside, and the side lock that every
// process using the file holds while it reads, changes and writes it.
#pragma once

#include <ctime>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace Registry {

// Identity of the file as last read or written: a changed inode, size or
// modification time means another process (or a person) changed it. The
// store keeps that file open, so its inode number cannot be reused by a
// later file while the identity is in use.
struct FileIdentity
{
    bool Present = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    time_t ModifiedSeconds = 0;
    long ModifiedNanoseconds = 0;

    static FileIdentity Of(const struct stat& status)
    {
        FileIdentity identity;
        identity.Present = true;
        identity.Device = status.st_dev;
        identity.Inode = status.st_ino;
        identity.Size = status.st_size;
        identity.ModifiedSeconds = status.st_mtim.tv_sec;
        identity.ModifiedNanoseconds = status.st_mtim.tv_nsec;
        return identity;
    }

    bool Matches(const struct stat& status) const
    {
        return Present && Device == status.st_dev && Inode == status.st_ino && Size == status.st_size &&
               ModifiedSeconds == status.st_mtim.tv_sec && ModifiedNanoseconds == status.st_mtim.tv_nsec;
    }
};

// Owns a file descriptor and closes it on every way out.
class FileDescriptor
{
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int descriptor) : m_descriptor(descriptor) { }
    ~FileDescriptor() { Reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : m_descriptor(other.m_descriptor) { other.m_descriptor = -1; }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        if (this != &other) {
            Reset();
            m_descriptor = other.m_descriptor;
            other.m_descriptor = -1;
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return m_descriptor; }
    explicit operator bool() const { return m_descriptor >= 0; }
    void Reset()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        m_descriptor = -1;
    }

private:
    int m_descriptor = -1;
};

// The path made absolute against the current directory.
std::string MakeAbsolute(const std::string& path);

// The file the environment names; empty when there is no home either.
std::string ChooseRegistryPath();

// The rest of an open file. Fails on a read error.
bool ReadWhole(int descriptor, std::string& text);

// All of text to an open file. Fails on a write error or a full disk.
bool WriteWhole(int descriptor, const std::string& text);

// Flushes the directory holding path, so that a rename in it lasts.
void SyncDirectory(const std::string& path);

// Renames the damaged file at path to a free name beside it, never
// replacing an earlier damaged file. Must run under the side lock.
bool MoveAside(const std::string& path, std::string& movedTo);

// SideLock: the exclusive lock on "<file>.lock" that every user of the file
// holds while it reads, changes and writes the file. Opened afresh for
// every call: a descriptor inherited over fork would share its lock with
// the parent.
class SideLock
{
public:
    SideLock() = default;
    ~SideLock() = default;  // closing the descriptor releases the lock
    SideLock(const SideLock&) = delete;
    SideLock& operator=(const SideLock&) = delete;

    // Waits for the lock of the file at path; with createDirectories, the
    // file's directory is made first if missing. Returns false when there
    // is no lock file and none can be made.
    bool Acquire(const std::string& path, bool createDirectories);

    bool Held() const { return static_cast<bool>(m_file); }

private:
    FileDescriptor m_file;
};

} // namespace Registry

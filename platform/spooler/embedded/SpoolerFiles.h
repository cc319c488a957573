// The POSIX file work of the embedded spooler's directory: an owned
// descriptor, whole reads and writes, the Win32 error of an errno, and
// making directories. (Linux layer only.)
#pragma once

#include "Win32.h"

#ifndef _WIN32

#include <cstddef>
#include <string>

#include <unistd.h>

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
DWORD FileError(int error);

// Writes all bytes; a write that takes nothing or fails ends it. Partial
// writes are carried on where they stopped. done (when not null) gets the
// bytes written, also on a failure.
DWORD WriteAll(int fd, const void* bytes, size_t count, size_t* done = nullptr);

// Reads the whole file into contents.
DWORD ReadAll(int fd, std::string& contents);

// Creates a directory and its parents; true when it exists afterwards.
bool MakeDirectories(const std::string& path);

#endif // !_WIN32

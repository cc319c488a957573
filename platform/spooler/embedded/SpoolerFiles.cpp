/*
 * Does whole-file reads and writes over calls that may stop part way, and turns errno values into
 * Win32 errors. Both loops retry when a signal interrupts them (EINTR) and otherwise carry on from
 * the bytes already moved.
 */
#include "SpoolerFiles.h"

#ifndef _WIN32

#include <cerrno>

#include <sys/stat.h>

DWORD FileError(int error)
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

DWORD WriteAll(int fd, const void* bytes, size_t count, size_t* done)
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
        // Without this exit, a write that takes nothing would repeat the loop forever.
        if (written == 0)
            return ERROR_WRITE_FAULT;
        cursor += written;
        count -= static_cast<size_t>(written);
        if (done)
            *done += static_cast<size_t>(written);
    }
    return ERROR_SUCCESS;
}

DWORD ReadAll(int fd, std::string& contents)
{
    struct stat info;
    if (::fstat(fd, &info) != 0)
        return FileError(errno);
    // The size is taken once, so bytes appended later are not read; a file that shrinks meanwhile
    // ends the loop early and is trimmed below. pread leaves the descriptor's position alone.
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

bool MakeDirectories(const std::string& path)
{
    struct stat info;
    if (::stat(path.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    size_t slash = path.find_last_of('/');
    // Parents come first: "/a/b" makes "/a", and slash > 0 stops the recursion at the root.
    if (slash != std::string::npos && slash > 0 && !MakeDirectories(path.substr(0, slash)))
        return false;
    // EEXIST covers another process making the directory after the stat above.
    return ::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

#endif // !_WIN32

// Files: CreateFileA and the calls on its handles, deletion, attributes and
// temporary names, over POSIX descriptors.
//
// Paths may use '\' as well as '/' (plug-in code joins with backslashes);
// every '\' is taken as '/'. Only regular files and FIFOs open: a FIFO
// reads as a Windows pipe does (see CreateFileA); sockets and devices are
// refused, as nothing a print reads may wait for ever or never end. Share modes are honoured among the handles of
// this process, which is what "open without sharing" needs; other processes
// are not seen. The read-only attribute is the owner's write bit, checked
// by hand so that it holds for root too.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

#include "ConsoleHandles.h"
#include "ExceptionErrors.h"
#include "FaultSites.h"
#include "PlatformControl.h"

namespace {

constexpr DWORD GenericAll = 0x10000000u;

struct OpenFile
{
    int Descriptor = -1;
    bool CanRead = false;
    bool CanWrite = false;
    bool IsPipe = false;   // a FIFO: reads return what has come, no position
    DWORD Share = 0;
    dev_t Device = 0;
    ino_t Inode = 0;

    ~OpenFile()
    {
        if (Descriptor >= 0)
            ::close(Descriptor);
    }
};

// The handle is the OpenFile's address; shared ownership lets a read run
// outside the lock while another thread closes the handle.
std::mutex g_fileLock;
std::unordered_map<HANDLE, std::shared_ptr<OpenFile>> g_files;

// Test countdowns of PlatformFailNextRead and PlatformFailNextWrite.
struct FaultCountdown
{
    DWORD Remaining = 0;
    DWORD Error = 0;
};
FaultCountdown g_readFault;
FaultCountdown g_writeFault;

// Consumes one call from a countdown (under g_fileLock, which the caller
// must not hold); the error to fail with, or 0.
DWORD TakeFault(FaultCountdown& fault)
{
    std::lock_guard<std::mutex> lock(g_fileLock);
    if (fault.Remaining == 0 || --fault.Remaining != 0)
        return 0;
    return fault.Error;
}

std::string HostPath(LPCSTR name)
{
    std::string path(name);
    for (char& character : path)
        if (character == '\\')
            character = '/';
    return path;
}

// The folder a path names its file in.
std::string ParentOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// Windows' code for a POSIX failure on a path: a missing file in an
// existing folder is ERROR_FILE_NOT_FOUND, a missing folder on the way is
// ERROR_PATH_NOT_FOUND.
DWORD ErrorFromErrno(int error, const std::string& path, DWORD otherwise = ERROR_GEN_FAILURE)
{
    switch (error) {
    case ENOENT: {
        struct stat parent {};
        return ::stat(ParentOf(path).c_str(), &parent) == 0 && S_ISDIR(parent.st_mode) ? ERROR_FILE_NOT_FOUND
                                                                                         : ERROR_PATH_NOT_FOUND;
    }
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:   // the process's file-size limit (the host ignores SIGXFSZ)
        return ERROR_DISK_FULL;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case ESPIPE:
        return ERROR_INVALID_FUNCTION;
    case ENXIO:
        return ERROR_PIPE_NOT_CONNECTED;
    default:
        return otherwise;
    }
}

// True when an open with this access and share mode collides with one of
// our open handles on the same file. Caller holds g_fileLock.
bool SharingConflict(dev_t device, ino_t inode, bool read, bool write, DWORD share)
{
    for (const auto& entry : g_files) {
        const OpenFile& other = *entry.second;
        if (other.Device != device || other.Inode != inode)
            continue;
        if ((read && !(other.Share & FILE_SHARE_READ)) || (write && !(other.Share & FILE_SHARE_WRITE)) ||
            (other.CanRead && !(share & FILE_SHARE_READ)) || (other.CanWrite && !(share & FILE_SHARE_WRITE)))
            return true;
    }
    return false;
}

// The open file behind a handle, or null with ERROR_INVALID_HANDLE.
std::shared_ptr<OpenFile> FindFile(HANDLE handle)
{
    std::lock_guard<std::mutex> lock(g_fileLock);
    auto found = g_files.find(handle);
    if (found == g_files.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return found->second;
}

bool IsReadOnly(const struct stat& status)
{
    return (status.st_mode & S_IWUSR) == 0;
}

// Writes all bytes to a descriptor; false with errno on failure, written
// telling how far it got.
bool WriteAll(int descriptor, const char* data, DWORD count, DWORD& written)
{
    written = 0;
    while (written < count) {
        const ssize_t done = ::write(descriptor, data + written, count - written);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            if (done == 0)
                errno = ENOSPC;
            return false;
        }
        written += static_cast<DWORD>(done);
    }
    return true;
}

// Opens an existing FIFO without waiting for its other end, as Windows
// opens a pipe: for reading at once (with no writer, reads find the end at
// once); for writing only while a reader has it open, else it fails with
// ERROR_PIPE_NOT_CONNECTED. Reads and writes then wait as a pipe's do.
// Returns the descriptor, or -1 with errno.
int OpenFifo(const std::string& path, bool write)
{
    const int descriptor = ::open(path.c_str(), (write ? O_WRONLY : O_RDONLY) | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return -1;
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        const int error = errno;
        ::close(descriptor);
        errno = error;
        return -1;
    }
    return descriptor;
}

// The error for opening what is neither a regular file, a folder nor a
// FIFO, or 0: a socket as Wine refuses one (ERROR_NO_SUCH_DEVICE); a device
// (/dev/zero never ends, a terminal waits for a person) with
// ERROR_ACCESS_DENIED, as Windows refuses a device opened as a file.
DWORD SpecialFileError(const struct stat& status)
{
    if (S_ISSOCK(status.st_mode))
        return ERROR_NO_SUCH_DEVICE;
    if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode))
        return ERROR_ACCESS_DENIED;
    return 0;
}

} // namespace

// CreateFileA: opens or creates a file. Access is GENERIC_READ and/or
// GENERIC_WRITE (GENERIC_ALL is both; 0 opens for attributes only). The
// share mode is checked against our other open handles of the same file:
// a conflict fails with ERROR_SHARING_VIOLATION before anything is changed.
// Dispositions and their failures as on Windows: CREATE_NEW fails with
// ERROR_FILE_EXISTS for an existing file (or folder); OPEN_EXISTING and
// TRUNCATE_EXISTING with ERROR_FILE_NOT_FOUND for a missing file, or
// ERROR_PATH_NOT_FOUND when its folder is missing (also for a null or empty
// name); a folder, or writing or truncating a read-only file, fails with
// ERROR_ACCESS_DENIED; an unknown disposition, or TRUNCATE_EXISTING without
// GENERIC_WRITE, with ERROR_INVALID_PARAMETER. FILE_ATTRIBUTE_READONLY
// creates a read-only file; other attributes and flags are accepted and
// ignored; security and template are ignored. A FIFO opens without waiting
// and reads as Wine reads one (a Windows pipe): a read returns what has
// come (waiting while a writer is connected and silent), TRUE with 0 bytes
// once no writer is left, and it has no position (SetFilePointer fails with
// ERROR_INVALID_FUNCTION); for writing it needs a reader, else
// ERROR_PIPE_NOT_CONNECTED. A socket fails with ERROR_NO_SUCH_DEVICE, a
// device with ERROR_ACCESS_DENIED. On success the last error is
// ERROR_ALREADY_EXISTS when CREATE_ALWAYS or OPEN_ALWAYS found the file,
// else 0. Returns the handle, or INVALID_HANDLE_VALUE.
HANDLE WINAPI CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                          DWORD disposition, DWORD flags, HANDLE templateFile)
{
    try {
        if (const DWORD error = SiteFailure(PLATFORM_SITE_FILE, "CreateFileA")) {
            SetLastError(error);
            return INVALID_HANDLE_VALUE;
        }
        if (name == nullptr || *name == '\0') {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        const bool read = (access & (GENERIC_READ | GenericAll)) != 0;
        const bool write = (access & (GENERIC_WRITE | GenericAll)) != 0;
        if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING ||
            (disposition == TRUNCATE_EXISTING && !write)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
        }
        const std::string path = HostPath(name);
        const bool truncate = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
        const int mode = write || truncate ? (read || truncate ? O_RDWR : O_WRONLY) : O_RDONLY;

        std::lock_guard<std::mutex> lock(g_fileLock);
        struct stat status {};
        const bool existed = ::stat(path.c_str(), &status) == 0;
        int descriptor;
        if (existed) {
            if (disposition == CREATE_NEW) {
                SetLastError(ERROR_FILE_EXISTS);
                return INVALID_HANDLE_VALUE;
            }
            if (DWORD refused = SpecialFileError(status)) {
                SetLastError(refused);
                return INVALID_HANDLE_VALUE;
            }
            if (S_ISDIR(status.st_mode) || (IsReadOnly(status) && (write || truncate))) {
                SetLastError(ERROR_ACCESS_DENIED);
                return INVALID_HANDLE_VALUE;
            }
            if (SharingConflict(status.st_dev, status.st_ino, read, write, share)) {
                SetLastError(ERROR_SHARING_VIOLATION);
                return INVALID_HANDLE_VALUE;
            }
            descriptor = S_ISFIFO(status.st_mode) ? OpenFifo(path, write || truncate)
                                                  : ::open(path.c_str(), mode | O_CLOEXEC | (truncate ? O_TRUNC : 0));
        } else {
            const int missing = errno;
            if (missing != ENOENT || disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING) {
                SetLastError(ErrorFromErrno(missing, path));
                return INVALID_HANDLE_VALUE;
            }
            const mode_t permissions = (flags & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
            descriptor = ::open(path.c_str(), mode | O_CLOEXEC | O_CREAT | O_EXCL, permissions);
        }
        if (descriptor < 0) {
            SetLastError(ErrorFromErrno(errno, path));
            return INVALID_HANDLE_VALUE;
        }

        auto file = std::make_shared<OpenFile>();
        file->Descriptor = descriptor;
        struct stat opened {};
        ::fstat(descriptor, &opened);
        file->IsPipe = S_ISFIFO(opened.st_mode);
        // A FIFO is one way: written when opened with write access, else read.
        file->CanRead = read && !(file->IsPipe && write);
        file->CanWrite = write;
        file->Share = share;
        file->Device = opened.st_dev;
        file->Inode = opened.st_ino;
        HANDLE handle = file.get();
        g_files.emplace(handle, std::move(file));
        SetLastError(existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                             : ERROR_SUCCESS);
        return handle;
    } catch (...) {
        SetLastError(CurrentExceptionError());
        return INVALID_HANDLE_VALUE;
    }
}

// ReadFile: reads up to toRead bytes at the file position, fewer only at
// the end of the file (0 there, with TRUE); from a FIFO, what has come, as
// from a pipe (waiting for the first byte while a writer is connected).
// *read is set to 0 first.
// Overlapped reads are not provided. Fails with ERROR_INVALID_HANDLE for a
// handle that is not an open file, ERROR_ACCESS_DENIED without read access,
// ERROR_INVALID_PARAMETER for a null count, an overlapped record or a null
// buffer, ERROR_READ_FAULT for an I/O error, or the error armed by
// PlatformFailNextRead.
BOOL WINAPI ReadFile(HANDLE handle, LPVOID buffer, DWORD toRead, LPDWORD read, void* overlapped)
{
    try {
        if (read != nullptr)
            *read = 0;
        if (const DWORD error = SiteFailure(PLATFORM_SITE_FILE, "ReadFile")) {
            SetLastError(error);
            return FALSE;
        }
        std::shared_ptr<OpenFile> file = FindFile(handle);
        if (!file)
            return FALSE;
        if (read == nullptr || overlapped != nullptr || (buffer == nullptr && toRead != 0)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        if (!file->CanRead) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        if (DWORD fault = TakeFault(g_readFault)) {
            SetLastError(fault);
            return FALSE;
        }
        char* bytes = static_cast<char*>(buffer);
        DWORD total = 0;
        while (total < toRead) {
            const ssize_t done = ::read(file->Descriptor, bytes + total, toRead - total);
            if (done < 0 && errno == EINTR)
                continue;
            if (done < 0) {
                *read = total;
                SetLastError(ErrorFromErrno(errno, std::string(), ERROR_READ_FAULT));
                return FALSE;
            }
            if (done == 0)
                break;
            total += static_cast<DWORD>(done);
            // A pipe's read ends with what the writer has sent so far.
            if (file->IsPipe)
                break;
        }
        *read = total;
        return TRUE;
    } catch (...) {
        SetLastError(CurrentExceptionError());
        return FALSE;
    }
}

// WriteFile: writes all bytes at the file position (or to the process's
// standard output or error for the console output handles). *written is
// set to 0 first and tells, on a failure midway, how much was written.
// Overlapped writes are not provided. Fails with ERROR_INVALID_HANDLE for
// a handle that is not an open file or console output, ERROR_ACCESS_DENIED
// without write access, ERROR_INVALID_PARAMETER for a null count, an
// overlapped record or a null buffer, ERROR_DISK_FULL when the disk is
// full, ERROR_WRITE_FAULT for an I/O error, or the error armed by
// PlatformFailNextWrite.
BOOL WINAPI WriteFile(HANDLE handle, LPCVOID buffer, DWORD toWrite, LPDWORD written, void* overlapped)
{
    try {
        if (written != nullptr)
            *written = 0;
        if (const DWORD error = SiteFailure(PLATFORM_SITE_FILE, "WriteFile")) {
            SetLastError(error);
            return FALSE;
        }
        const ConsoleStream stream = ConsoleStreamOf(handle);
        std::shared_ptr<OpenFile> file;
        if (stream == ConsoleStream::None) {
            file = FindFile(handle);
            if (!file)
                return FALSE;
        } else if (stream == ConsoleStream::Input) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        if (written == nullptr || overlapped != nullptr || (buffer == nullptr && toWrite != 0)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        if (file && !file->CanWrite) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        if (DWORD fault = TakeFault(g_writeFault)) {
            SetLastError(fault);
            return FALSE;
        }
        const int descriptor = file ? file->Descriptor : stream == ConsoleStream::Output ? 1 : 2;
        DWORD done = 0;
        const bool complete = WriteAll(descriptor, static_cast<const char*>(buffer), toWrite, done);
        *written = done;
        if (!complete) {
            SetLastError(ErrorFromErrno(errno, std::string(), ERROR_WRITE_FAULT));
            return FALSE;
        }
        return TRUE;
    } catch (...) {
        SetLastError(CurrentExceptionError());
        return FALSE;
    }
}

// SetFilePointer: moves the file position by distance from the start, the
// position or the end; with distanceHigh the distance is the 64-bit value
// of both parts and *distanceHigh receives the new position's high part.
// Moving past the end is allowed. Returns the new position's low part. On
// failure returns INVALID_SET_FILE_POINTER and leaves the position:
// ERROR_NEGATIVE_SEEK before the start, ERROR_INVALID_PARAMETER for an
// unknown method or (without distanceHigh) a position beyond 32 bits,
// ERROR_INVALID_HANDLE for a bad handle. A success whose low part happens
// to be INVALID_SET_FILE_POINTER sets the last error to 0, so the caller can
// tell the two apart.
DWORD WINAPI SetFilePointer(HANDLE handle, LONG distance, PLONG distanceHigh, DWORD method)
{
    try {
        if (const DWORD error = SiteFailure(PLATFORM_SITE_FILE, "SetFilePointer")) {
            SetLastError(error);
            return INVALID_SET_FILE_POINTER;
        }
        std::shared_ptr<OpenFile> file = FindFile(handle);
        if (!file)
            return INVALID_SET_FILE_POINTER;
        if (file->IsPipe) {
            SetLastError(ERROR_INVALID_FUNCTION);
            return INVALID_SET_FILE_POINTER;
        }
        int64_t move = distance;
        if (distanceHigh != nullptr)
            move = static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32) |
                                        static_cast<uint32_t>(distance));
        int64_t base;
        if (method == FILE_BEGIN) {
            base = 0;
        } else if (method == FILE_CURRENT) {
            base = ::lseek(file->Descriptor, 0, SEEK_CUR);
        } else if (method == FILE_END) {
            struct stat status {};
            base = ::fstat(file->Descriptor, &status) == 0 ? status.st_size : -1;
        } else {
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_SET_FILE_POINTER;
        }
        if (base < 0) {
            SetLastError(ERROR_GEN_FAILURE);
            return INVALID_SET_FILE_POINTER;
        }
        const int64_t position = base + move;
        if (position < 0) {
            SetLastError(ERROR_NEGATIVE_SEEK);
            return INVALID_SET_FILE_POINTER;
        }
        if (distanceHigh == nullptr && position > 0xFFFFFFFFLL) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_SET_FILE_POINTER;
        }
        if (::lseek(file->Descriptor, position, SEEK_SET) < 0) {
            SetLastError(ErrorFromErrno(errno, std::string()));
            return INVALID_SET_FILE_POINTER;
        }
        if (distanceHigh != nullptr)
            *distanceHigh = static_cast<LONG>(static_cast<uint64_t>(position) >> 32);
        const DWORD low = static_cast<DWORD>(position);
        if (low == INVALID_SET_FILE_POINTER)
            SetLastError(ERROR_SUCCESS);
        return low;
    } catch (...) {
        SetLastError(CurrentExceptionError());
        return INVALID_SET_FILE_POINTER;
    }
}

// GetFileSize: the size's low part, the high part into *sizeHigh when
// given. Returns INVALID_FILE_SIZE with ERROR_INVALID_HANDLE for a bad
// handle; a real size whose low part is INVALID_FILE_SIZE sets the last
// error to 0.
DWORD WINAPI GetFileSize(HANDLE handle, LPDWORD sizeHigh)
{
    try {
        if (const DWORD error = SiteFailure(PLATFORM_SITE_FILE, "GetFileSize")) {
            SetLastError(error);
            return INVALID_FILE_SIZE;
        }
        std::shared_ptr<OpenFile> file = FindFile(handle);
        if (!file)
            return INVALID_FILE_SIZE;
        struct stat status {};
        if (::fstat(file->Descriptor, &status) != 0) {
            SetLastError(ERROR_GEN_FAILURE);
            return INVALID_FILE_SIZE;
        }
        const uint64_t size = static_cast<uint64_t>(status.st_size);
        if (sizeHigh != nullptr)
            *sizeHigh = static_cast<DWORD>(size >> 32);
        if (static_cast<DWORD>(size) == INVALID_FILE_SIZE)
            SetLastError(ERROR_SUCCESS);
        return static_cast<DWORD>(size);
    } catch (...) {
        SetLastError(CurrentExceptionError());
        return INVALID_FILE_SIZE;
    }
}

// CloseHandle: closes a file handle. The console handles and
// INVALID_HANDLE_VALUE (on Windows the pseudo-handle of the process)
// close successfully and stay usable. Fails with ERROR_INVALID_HANDLE for
// anything else, a handle closed before included.
BOOL WINAPI CloseHandle(HANDLE handle)
{
    if (ConsoleStreamOf(handle) != ConsoleStream::None || handle == INVALID_HANDLE_VALUE)
        return TRUE;
    std::shared_ptr<OpenFile> file;
    {
        std::lock_guard<std::mutex> lock(g_fileLock);
        auto found = g_files.find(handle);
        if (found == g_files.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        file = std::move(found->second);
        g_files.erase(found);
    }
    return TRUE;   // the descriptor closes with the last reference
}

// DeleteFileA: removes a file. Fails with ERROR_FILE_NOT_FOUND or
// ERROR_PATH_NOT_FOUND as CreateFileA (also for a null or empty name),
// ERROR_ACCESS_DENIED for a folder or a read-only file, and
// ERROR_SHARING_VIOLATION while one of our handles has it open without
// FILE_SHARE_DELETE.
BOOL WINAPI DeleteFileA(LPCSTR name)
{
    try {
        if (const DWORD error = SiteFailure(PLATFORM_SITE_FILE, "DeleteFileA")) {
            SetLastError(error);
            return FALSE;
        }
        if (name == nullptr || *name == '\0') {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return FALSE;
        }
        const std::string path = HostPath(name);
        std::lock_guard<std::mutex> lock(g_fileLock);
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0) {
            SetLastError(ErrorFromErrno(errno, path));
            return FALSE;
        }
        if (S_ISDIR(status.st_mode) || IsReadOnly(status)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        for (const auto& entry : g_files) {
            const OpenFile& open = *entry.second;
            if (open.Device == status.st_dev && open.Inode == status.st_ino && !(open.Share & FILE_SHARE_DELETE)) {
                SetLastError(ERROR_SHARING_VIOLATION);
                return FALSE;
            }
        }
        if (::unlink(path.c_str()) != 0) {
            SetLastError(ErrorFromErrno(errno, path));
            return FALSE;
        }
        return TRUE;
    } catch (...) {
        SetLastError(CurrentExceptionError());
        return FALSE;
    }
}

// GetFileAttributesA: FILE_ATTRIBUTE_DIRECTORY for a folder,
// FILE_ATTRIBUTE_ARCHIVE for a file, either with FILE_ATTRIBUTE_READONLY
// when the owner may not write. Fails with INVALID_FILE_ATTRIBUTES and
// ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND (also for a null or empty
// name).
DWORD WINAPI GetFileAttributesA(LPCSTR name)
{
    try {
        if (const DWORD error = SiteFailure(PLATFORM_SITE_FILE, "GetFileAttributesA")) {
            SetLastError(error);
            return INVALID_FILE_ATTRIBUTES;
        }
        if (name == nullptr || *name == '\0') {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return INVALID_FILE_ATTRIBUTES;
        }
        const std::string path = HostPath(name);
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0) {
            SetLastError(ErrorFromErrno(errno, path));
            return INVALID_FILE_ATTRIBUTES;
        }
        DWORD attributes = S_ISDIR(status.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
        if (IsReadOnly(status))
            attributes |= FILE_ATTRIBUTE_READONLY;
        return attributes;
    } catch (...) {
        SetLastError(CurrentExceptionError());
        return INVALID_FILE_ATTRIBUTES;
    }
}

// GetTempPathA: the temporary folder ($QUILLET_TEMP, else $TMPDIR, else
// /tmp) with a trailing '/'; the folder need not exist. Returns the length
// written without the NUL; when size is too small, writes nothing and
// returns the size needed, NUL included. Fails (0) with
// ERROR_INVALID_PARAMETER for a null buffer with a non-zero size.
DWORD WINAPI GetTempPathA(DWORD size, LPSTR buffer)
{
    try {
        if (const DWORD error = SiteFailure(PLATFORM_SITE_FILE, "GetTempPathA")) {
            SetLastError(error);
            return 0;
        }
        if (buffer == nullptr && size != 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        const char* folder = std::getenv(PLATFORM_TEMP_ENV);
        if (folder == nullptr || *folder == '\0')
            folder = std::getenv("TMPDIR");
        if (folder == nullptr || *folder == '\0')
            folder = "/tmp";
        std::string path(folder);
        if (path.back() != '/' && path.back() != '\\')
            path += '/';
        const DWORD length = static_cast<DWORD>(path.size());
        if (size <= length)
            return length + 1;
        std::memcpy(buffer, path.c_str(), length + 1);
        return length;
    } catch (...) {
        SetLastError(CurrentExceptionError());
        return 0;
    }
}

// GetTempFileNameA: forms path, a '/' unless path ends with a separator, up
// to three characters of prefix, four upper-case hex digits and ".tmp"
// into name (MAX_PATH characters assumed, as on Windows). A non-zero unique
// gives the digits (its low 16 bits) and nothing is created or checked;
// unique 0 makes the call try numbers until it creates a new empty file
// (closed again). Returns the number used. Fails (0) with
// ERROR_INVALID_PARAMETER for a null path or name, ERROR_BUFFER_OVERFLOW for
// a path longer than MAX_PATH - 14, ERROR_DIRECTORY when the folder does not
// exist, ERROR_FILE_EXISTS when every number is taken, or what CreateFileA
// gave.
UINT WINAPI GetTempFileNameA(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR name)
{
    try {
        if (const DWORD error = SiteFailure(PLATFORM_SITE_FILE, "GetTempFileNameA")) {
            SetLastError(error);
            return 0;
        }
        if (path == nullptr || name == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        const size_t pathLength = std::strlen(path);
        if (pathLength > MAX_PATH - 14) {
            SetLastError(ERROR_BUFFER_OVERFLOW);
            return 0;
        }
        std::string base(path);
        if (base.empty() || (base.back() != '/' && base.back() != '\\'))
            base += '/';
        if (prefix != nullptr)
            base.append(prefix, strnlen(prefix, 3));

        auto formName = [&](UINT number) {
            char digits[16];
            std::snprintf(digits, sizeof digits, "%04X.tmp", number & 0xFFFF);
            return base + digits;
        };
        if (unique != 0) {
            const std::string result = formName(unique);
            std::memcpy(name, result.c_str(), result.size() + 1);
            return unique & 0xFFFF;
        }

        // Successive calls start at successive numbers, so that names rarely
        // collide even across processes started at the same moment.
        static UINT next = static_cast<UINT>(::getpid() ^ ::time(nullptr));
        static std::mutex nextLock;
        UINT start;
        {
            std::lock_guard<std::mutex> lock(nextLock);
            start = next++;
        }
        for (UINT attempt = 0; attempt < 0x10000; ++attempt) {
            const UINT number = (start + attempt) & 0xFFFF;
            if (number == 0)
                continue;
            const std::string candidate = formName(number);
            HANDLE file = CreateFileA(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                      nullptr);
            if (file != INVALID_HANDLE_VALUE) {
                CloseHandle(file);
                std::memcpy(name, candidate.c_str(), candidate.size() + 1);
                return number;
            }
            // A folder of that name is as good as a taken number; a folder
            // we may not write in is not.
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_EXISTS ||
                (error == ERROR_ACCESS_DENIED && GetFileAttributesA(candidate.c_str()) != INVALID_FILE_ATTRIBUTES))
                continue;
            SetLastError(error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND ? ERROR_DIRECTORY : error);
            return 0;
        }
        SetLastError(ERROR_FILE_EXISTS);
        return 0;
    } catch (...) {
        SetLastError(CurrentExceptionError());
        return 0;
    }
}

// PlatformOpenFileHandles: file handles open now.
DWORD WINAPI PlatformOpenFileHandles(void)
{
    std::lock_guard<std::mutex> lock(g_fileLock);
    return static_cast<DWORD>(g_files.size());
}

// PlatformFailNextRead: the nth next ReadFile on a valid, readable handle
// (1: the very next) fails with error (which must not be 0) and reads
// nothing; nth 0 disarms.
void WINAPI PlatformFailNextRead(DWORD nth, DWORD error)
{
    std::lock_guard<std::mutex> lock(g_fileLock);
    g_readFault.Remaining = nth;
    g_readFault.Error = error;
}

// PlatformFailNextWrite: the same for WriteFile.
void WINAPI PlatformFailNextWrite(DWORD nth, DWORD error)
{
    std::lock_guard<std::mutex> lock(g_fileLock);
    g_writeFault.Remaining = nth;
    g_writeFault.Error = error;
}

// The embedded spooler's state folder (see SpoolerFolder.h): its places,
// kept private, and the files in them reached without following links.

#include "SpoolerFolder.h"

#ifndef _WIN32

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr mode_t FolderMode = 0700;
constexpr mode_t FileMode = 0600;

const char* const PlaceFolders[] = {"jobs", "printed", "orphans"};
const char MarkName[] = "next-job-id";
// "<next id, 10 digits> <store, 20 digits>\n": always the same length, so
// that a mark is written over the last in place and one cut short reads
// as none.
constexpr size_t MarkLength = 10 + 1 + 20 + 1;

// A folder's contents, read through a descriptor of it (which the listing
// takes over).
template <class Visit>
void ForEachEntry(FileDescriptor folder, Visit visit)
{
    DIR* listing = ::fdopendir(folder.Get());
    if (!listing)
        return;
    folder.Release();
    while (dirent* entry = ::readdir(listing))
        if (entry->d_name[0] != '.')
            visit(::dirfd(listing), entry->d_name);
    ::closedir(listing);
}

// The id of a name "<id>.prn" or "<id>.job"; 0 for any other name.
DWORD IdOf(const char* name)
{
    char* end = nullptr;
    errno = 0;
    unsigned long id = std::strtoul(name, &end, 10);
    if (errno || end == name || name[0] < '1' || name[0] > '9' || id > 0xFFFFFFFFul)
        return 0;
    std::string extension(end);
    return extension == ".prn" || extension == ".job" ? static_cast<DWORD>(id) : 0;
}

// Makes what a folder holds private: folders 0700 (and, depth levels
// down, what they hold), the rest 0600; a link is left alone, its mode
// means nothing.
void MakeEntriesPrivate(int folder, int depth)
{
    ForEachEntry(FileDescriptor(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)), [depth](int at, const char* name) {
        struct stat info;
        if (::fstatat(at, name, &info, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(info.st_mode) || info.st_uid != ::geteuid())
            return;
        const mode_t wanted = S_ISDIR(info.st_mode) ? FolderMode : FileMode;
        if ((info.st_mode & 07777) != wanted)
            ::fchmodat(at, name, wanted, 0);
        if (S_ISDIR(info.st_mode) && depth > 0)
            if (FileDescriptor inner(::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)); inner.Valid())
                MakeEntriesPrivate(inner.Get(), depth - 1);
    });
}

// Makes a folder (and its parents) 0700; a folder of the caller's that is
// open to others is made private, with what it holds. 0 or errno.
int MakePrivateFolder(const std::string& path)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
        if (errno != ENOENT)
            return errno;
        const size_t slash = path.find_last_of('/');
        if (slash != std::string::npos && slash > 0)
            if (int error = MakePrivateFolder(path.substr(0, slash)))
                return error;
        if (::mkdir(path.c_str(), FolderMode) != 0 && errno != EEXIST)
            return errno;
        if (::stat(path.c_str(), &info) != 0)
            return errno;
    }
    if (!S_ISDIR(info.st_mode))
        return ENOTDIR;
    if ((info.st_mode & 07777) != FolderMode && info.st_uid == ::geteuid() && ::chmod(path.c_str(), FolderMode) == 0) {
        FileDescriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.Valid())
            MakeEntriesPrivate(folder.Get(), 1);
    }
    return 0;
}

} // namespace

void MakeFilePrivate(int fd)
{
    struct stat info;
    if (::fstat(fd, &info) == 0 && (info.st_mode & 07777) != FileMode && info.st_uid == ::geteuid())
        ::fchmod(fd, FileMode);
}

int SpoolerFolder::Prepare(bool& writable)
{
    writable = false;
    if (int error = MakePrivateFolder(m_path))
        return error;
    // A folder the caller cannot change (read-only media, another user's)
    // is read as it is; its places may be missing.
    if (::access(m_path.c_str(), W_OK | X_OK) != 0)
        return errno == EACCES || errno == EROFS || errno == EPERM ? 0 : errno;
    for (DocumentPlace place : {DocumentPlace::Waiting, DocumentPlace::Printed})
        if (int error = MakePrivateFolder(PlaceName(place)))
            return error;
    // orphans/ exists only once something was moved there; its mode is
    // kept all the same.
    struct stat info;
    if (::stat(PlaceName(DocumentPlace::Orphans).c_str(), &info) == 0)
        MakePrivateFolder(PlaceName(DocumentPlace::Orphans));
    writable = true;
    return 0;
}

bool SpoolerFolder::OwnedByCaller() const
{
    struct stat info;
    return ::stat(m_path.c_str(), &info) == 0 && info.st_uid == ::geteuid();
}

std::string SpoolerFolder::PlaceName(DocumentPlace place) const
{
    return m_path + "/" + PlaceFolders[static_cast<int>(place)];
}

FileDescriptor SpoolerFolder::OpenPlace(DocumentPlace place, bool create) const
{
    FileDescriptor folder(::open(m_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.Valid())
        return folder;
    const char* name = PlaceFolders[static_cast<int>(place)];
    FileDescriptor opened(::openat(folder.Get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!opened.Valid() && errno == ENOENT && create) {
        if (::mkdirat(folder.Get(), name, FolderMode) != 0 && errno != EEXIST)
            return opened;
        opened.Reset(::openat(folder.Get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    return opened;
}

FileDescriptor SpoolerFolder::OpenIn(DocumentPlace place, const std::string& name, int flags) const
{
    FileDescriptor folder = OpenPlace(place, (flags & O_CREAT) != 0);
    if (!folder.Valid())
        return folder;
    FileDescriptor file(::openat(folder.Get(), name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, FileMode));
    if (file.Valid() && (flags & O_CREAT))
        MakeFilePrivate(file.Get());
    return file;
}

int SpoolerFolder::Move(DocumentPlace from, const std::string& name, DocumentPlace to, const std::string& target) const
{
    FileDescriptor source = OpenPlace(from);
    if (!source.Valid())
        return errno;
    FileDescriptor destination = OpenPlace(to, true);
    if (!destination.Valid())
        return errno;
    return ::renameat(source.Get(), name.c_str(), destination.Get(), target.c_str()) == 0 ? 0 : errno;
}

int SpoolerFolder::Remove(DocumentPlace place, const std::string& name) const
{
    FileDescriptor folder = OpenPlace(place);
    if (!folder.Valid())
        return errno == ENOENT ? 0 : errno;
    return ::unlinkat(folder.Get(), name.c_str(), 0) == 0 || errno == ENOENT ? 0 : errno;
}

FolderContents SpoolerFolder::Scan(bool places) const
{
    FolderContents contents;
    contents.PlacesRead = places;
    auto ids = [&](DocumentPlace place, std::vector<DWORD>& into) {
        ForEachEntry(OpenPlace(place), [&](int, const char* name) {
            if (DWORD id = IdOf(name))
                into.push_back(id);
        });
        std::sort(into.begin(), into.end());
        into.erase(std::unique(into.begin(), into.end()), into.end());
        if (!into.empty())
            contents.HighestId = std::max(contents.HighestId, into.back());
    };
    if (places) {
        ids(DocumentPlace::Waiting, contents.Waiting);
        ids(DocumentPlace::Printed, contents.Printed);
        ids(DocumentPlace::Orphans, contents.Orphans);
    }
    ForEachEntry(FileDescriptor(::open(m_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), [&](int, const char* name) {
        const std::string text(name);
        // A store's log and shared memory go with it.
        const std::string tail = text.size() > 4 ? text.substr(text.size() - 4) : "";
        const bool companion = tail == "-wal" || tail == "-shm";
        if (text.rfind("spooler.db.damaged", 0) == 0 && !companion)
            contents.SetAside.push_back(text);
        else if (text.rfind("spooler.db.new-", 0) == 0 && text.find("-journal") == std::string::npos)
            contents.Unfinished.push_back(text);
    });
    std::sort(contents.SetAside.begin(), contents.SetAside.end());
    return contents;
}

bool SpoolerFolder::HoldsId(DWORD jobId) const
{
    const std::string document = DocumentName(jobId), sidecar = SidecarName(jobId);
    for (DocumentPlace place : {DocumentPlace::Waiting, DocumentPlace::Printed, DocumentPlace::Orphans}) {
        FileDescriptor folder = OpenPlace(place);
        struct stat info;
        if (folder.Valid() && (::fstatat(folder.Get(), document.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 ||
                               ::fstatat(folder.Get(), sidecar.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0))
            return true;
    }
    return false;
}

bool SpoolerFolder::ReadMark(DWORD& nextJobId, uint64_t& store) const
{
    FileDescriptor file(::open((m_path + "/" + MarkName).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    char text[MarkLength + 1];
    if (!file.Valid() || ::pread(file.Get(), text, sizeof text, 0) != static_cast<ssize_t>(MarkLength))
        return false;
    text[MarkLength] = '\0';
    for (size_t at = 0; at < MarkLength; ++at)
        if ((at == 10 && text[at] != ' ') || (at == MarkLength - 1 && text[at] != '\n') ||
            (at != 10 && at != MarkLength - 1 && (text[at] < '0' || text[at] > '9')))
            return false;
    const unsigned long long next = std::strtoull(text, nullptr, 10);
    if (next > 0xFFFFFFFFull)
        return false;
    nextJobId = static_cast<DWORD>(next);
    store = std::strtoull(text + 11, nullptr, 10);
    return true;
}

int SpoolerFolder::WriteMark(DWORD nextJobId, uint64_t store) const
{
    FileDescriptor file(::open((m_path + "/" + MarkName).c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, FileMode));
    if (!file.Valid())
        return errno;
    MakeFilePrivate(file.Get());
    char text[MarkLength + 1];
    std::snprintf(text, sizeof text, "%010u %020llu\n", static_cast<unsigned>(nextJobId),
                  static_cast<unsigned long long>(store));
    const ssize_t wrote = ::pwrite(file.Get(), text, MarkLength, 0);
    if (wrote < 0)
        return errno;
    return wrote == static_cast<ssize_t>(MarkLength) ? 0 : EIO;
}

#endif // !_WIN32

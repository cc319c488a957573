// The process's copy of the registry and how it follows the file
// (RegistryStore.h).
#include "RegistryStore.h"
#include "RegistryText.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include <fcntl.h>

namespace Registry {

namespace {

// ReplaceTree: makes tree the store's content. Each open handle moves to the
// key of the same path in the new tree; one whose key is not there any more
// refers to a deleted key from now on. All paths are taken before anything
// is marked, since a deleted key loses its parent link.
void ReplaceTree(RegistryStore& store, RegistryTree tree)
{
    std::vector<std::pair<OpenKey*, NodePointer>> moves;
    for (auto& entry : store.Handles) {
        OpenKey& key = entry.second;
        if (!key.Node->Deleted)
            moves.emplace_back(&key, FindPath(tree, key.Node->Root, PathOf(*key.Node)));
    }
    for (auto& move : moves) {
        if (move.second) {
            move.first->Node = move.second;
        } else {
            move.first->Node->Deleted = true;
            move.first->Node->Parent = nullptr;
        }
    }
    store.Tree = std::move(tree);
}

// MarkUnreadable: the file exists but cannot be read: the registry reads as
// empty, is not written over the file, and says so once.
void MarkUnreadable(RegistryStore& store, int error)
{
    ReplaceTree(store, MakeEmptyTree());
    store.Loaded = false;
    store.Identity = FileIdentity();
    store.HeldFile.Reset();
    store.Unreadable = true;
    if (!store.WarnedUnreadable)
        std::fprintf(stderr, "registry: cannot read %s: %s; settings read as empty and are not saved\n",
                     store.Path.c_str(), std::strerror(error));
    store.WarnedUnreadable = true;
}

// Refresh: brings the in-memory copy up to date with the file.
//
// A file that does not parse is never used and never written over. When it
// is found (on the first load or on any later re-read) and the side lock is
// held, it is moved aside at once (DamagedName) and the registry starts
// empty; the next change writes a new file in its place. Without the lock
// (a read in a directory we cannot write) it stays where it is, the
// registry reads as empty and every change fails with ERROR_CANTWRITE until
// a call that holds the lock moves it. Either way one line on stderr names
// the file, the line that failed and what became of the file.
void Refresh(RegistryStore& store, bool lockHeld)
{
    if (store.Path.empty()) {
        if (!store.Loaded)
            ReplaceTree(store, MakeEmptyTree());
        store.Loaded = true;
        return;
    }

    struct stat status;
    if (::stat(store.Path.c_str(), &status) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) {
            MarkUnreadable(store, errno);
            return;
        }
        // No file: an empty registry (another process may have removed it).
        if (!store.Loaded || store.Identity.Present)
            ReplaceTree(store, MakeEmptyTree());
        store.Loaded = true;
        store.Identity = FileIdentity();
        store.HeldFile.Reset();
        store.DamagedInPlace = false;
        store.Unreadable = false;
        return;
    }
    if (store.Loaded && store.Identity.Matches(status)) {
        std::string movedTo;
        if (store.DamagedInPlace && lockHeld && MoveAside(store.Path, movedTo)) {
            std::fprintf(stderr, "registry: damaged file %s moved aside to %s\n", store.Path.c_str(),
                         movedTo.c_str());
            store.Identity = FileIdentity();
            store.HeldFile.Reset();
            store.DamagedInPlace = false;
        }
        return;
    }

    FileDescriptor file(::open(store.Path.c_str(), O_RDONLY | O_CLOEXEC));
    std::string text;
    if (!file || ::fstat(file.Get(), &status) != 0 || !ReadWhole(file.Get(), text)) {
        MarkUnreadable(store, errno);
        return;
    }
    store.Unreadable = false;
    store.WarnedUnreadable = false;
    store.Loaded = true;

    RegistryTree tree = MakeEmptyTree();
    ParseFailure failure;
    if (ParseRegistryText(text, tree, failure)) {
        ReplaceTree(store, std::move(tree));
        store.Identity = FileIdentity::Of(status);
        store.HeldFile = std::move(file);
        store.DamagedInPlace = false;
        return;
    }

    ReplaceTree(store, MakeEmptyTree());
    std::string movedTo;
    if (lockHeld && MoveAside(store.Path, movedTo)) {
        std::fprintf(stderr, "registry: damaged file %s, line %zu: %s; moved aside to %s, starting empty\n",
                     store.Path.c_str(), failure.Line, failure.Reason.c_str(), movedTo.c_str());
        store.Identity = FileIdentity();
        store.HeldFile.Reset();
        store.DamagedInPlace = false;
    } else {
        std::fprintf(stderr,
                     "registry: damaged file %s, line %zu: %s; could not move it aside, reading as empty and "
                     "not saving\n",
                     store.Path.c_str(), failure.Line, failure.Reason.c_str());
        store.Identity = FileIdentity::Of(status);
        store.HeldFile = std::move(file);
        store.DamagedInPlace = true;
    }
}

// SaveStore: writes the in-memory copy to the file: a temporary file beside it,
// flushed, then renamed over it, so the file is whole at every instant.
// Keeps the file's permission bits. Must run under the side lock. Fails
// with ERROR_CANTWRITE (the file unchanged) when there is no lock, the file
// must be left alone (damaged or unreadable), or writing fails, and with
// ERROR_DISK_FULL when it fails for want of space.
LSTATUS SaveStore(RegistryStore& store, bool lockHeld)
{
    if (store.Path.empty() || !lockHeld || store.DamagedInPlace || store.Unreadable)
        return ERROR_CANTWRITE;
    const std::string text = SerializeRegistry(store.Tree);
    // Only one writer at a time holds the lock, so one fixed name suffices,
    // and a leftover from a writer that died is simply replaced.
    const std::string temporary = store.Path + ".tmp";
    ::unlink(temporary.c_str());
    FileDescriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!file)
        return ERROR_CANTWRITE;
    struct stat status;
    if (::stat(store.Path.c_str(), &status) == 0)
        ::fchmod(file.Get(), status.st_mode & 07777);
    errno = 0;
    if (!WriteWhole(file.Get(), text) || ::fsync(file.Get()) != 0 || ::fstat(file.Get(), &status) != 0 ||
        ::rename(temporary.c_str(), store.Path.c_str()) != 0) {
        // A full disk is said as such, so that a report names the cause.
        const bool full = errno == ENOSPC || errno == EDQUOT;
        ::unlink(temporary.c_str());
        return full ? ERROR_DISK_FULL : ERROR_CANTWRITE;
    }
    SyncDirectory(store.Path);
    store.Identity = FileIdentity::Of(status);
    store.HeldFile = std::move(file);
    store.Loaded = true;
    return ERROR_SUCCESS;
}

} // namespace

// RegistryStoreInstance: the process's one store. Never destroyed, so that
// calls made while other modules shut down still find it.
RegistryStore& RegistryStoreInstance()
{
    static RegistryStore* store = new RegistryStore;
    return *store;
}

// EnsurePath: chooses the file from the environment on first use.
void EnsurePath(RegistryStore& store)
{
    if (!store.PathChosen) {
        store.Path = ChooseRegistryPath();
        store.PathChosen = true;
    }
}

// RegistryCall: takes the process's mutex, then the side lock, then reads
// the file again if it changed.
RegistryCall::RegistryCall(bool mayWrite) : m_store(RegistryStoreInstance()), m_guard(m_store.Mutex)
{
    EnsurePath(m_store);
    m_lock.Acquire(m_store.Path, mayWrite);
    Refresh(m_store, m_lock.Held());
}

// RegistryCall::Save: SaveStore under this call's side lock.
LSTATUS RegistryCall::Save()
{
    return SaveStore(m_store, m_lock.Held());
}

} // namespace Registry

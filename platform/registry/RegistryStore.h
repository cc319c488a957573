// The process's copy of the registry and how it follows the file (Linux
// layer only): keys and values held in memory and kept in one
// human-readable text file (its format: RegistryFormat.md).
//
// Several processes may share the file (the host, the plug-in it loads,
// tests and their children). So every call first takes an exclusive lock on
// a side file ("<file>.lock") and re-reads the file if it changed on disk
// since this process last saw it, and every change is written back before
// the call returns: a temporary file in the same directory, flushed to disk,
// then renamed over the old one. A reader therefore always sees a whole
// file, and a crash at any point leaves either the old or the new one.
#pragma once

#include "RegistryFile.h"
#include "RegistryTree.h"
#include "Win32.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace Registry {

// What an open handle refers to.
struct OpenKey
{
    NodePointer Node;
    REGSAM Access = 0;
};

// Everything the registry holds; one per process, guarded by Mutex.
struct RegistryStore
{
    std::mutex Mutex;
    bool PathChosen = false;
    std::string Path;               // the file; empty when none could be chosen
    bool Loaded = false;            // Tree reflects Identity
    FileIdentity Identity;          // the file Tree was read from or written to
    FileDescriptor HeldFile;        // that file, kept open (see FileIdentity)
    bool DamagedInPlace = false;    // unparseable and could not be moved aside
    bool Unreadable = false;        // exists but could not be read
    bool WarnedUnreadable = false;
    RegistryTree Tree;
    std::unordered_map<uintptr_t, OpenKey> Handles;
    uintptr_t NextHandle = 0x1000;
};

// The process's one store, never destroyed.
RegistryStore& RegistryStoreInstance();

// Chooses the file from the environment on first use.
void EnsurePath(RegistryStore& store);

// What every registry call starts with: the process's mutex,
// the side lock (made, with its directory, only for calls that may write)
// and a fresh copy of the file.
class RegistryCall
{
public:
    explicit RegistryCall(bool mayWrite);
    RegistryCall(const RegistryCall&) = delete;
    RegistryCall& operator=(const RegistryCall&) = delete;

    RegistryStore& Store() { return m_store; }
    LSTATUS Save();

private:
    RegistryStore& m_store;
    std::lock_guard<std::mutex> m_guard;
    SideLock m_lock;
};

} // namespace Registry

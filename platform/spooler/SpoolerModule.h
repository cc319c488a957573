// A back-end built as a module of its own (Linux layer only), loaded with
// dlopen the first time it is chosen, so that a process that never chooses
// it never maps it nor the libraries it links: the CUPS back-end and
// libcups with the thirty libraries that come with it.
//
// A module exports one function, SPOOLER_MODULE_ENTRY, of the type
// SpoolerModuleEntry, answering its back-end, which lives until the
// process ends. The module links the platform library for the Win32 calls
// and the few helpers of SpoolerBackend.h (and HistoryLimits.h) it uses,
// and is found in the same folder as the platform library (the build
// tree's platform/ folder, or lib/quillet/ installed).
#pragma once

#include "spooler/SpoolerBackend.h"

#ifndef _WIN32

#include <mutex>
#include <string>

#define SPOOLER_MODULE_ENTRY "QuilletSpoolerModuleBackend"
extern "C" {
typedef SpoolerBackend* (*SpoolerModuleEntry)(void);
}

class SpoolerModule
{
public:
    // fileName: the module's file beside the platform library; what: the
    // back-end as an error message names it ("the CUPS back-end").
    SpoolerModule(const char* fileName, const char* what) : m_fileName(fileName), m_what(what) {}

    // The module's back-end, loading it on the first call. Null when it
    // cannot be loaded; error then says why (ERROR_MOD_NOT_FOUND for a
    // file dlopen refuses, ERROR_PROC_NOT_FOUND for one without the
    // entry), and one line on stderr, at the failed load, named the file
    // and what dlerror() said. A failed load is not tried again.
    SpoolerBackend* Backend(DWORD& error);

    // Loads from path instead (empty: the file beside the platform
    // library again) and forgets a failed load. A module already loaded
    // stays in use: code of it may be running in another thread.
    void SetPath(const std::string& path);

private:
    void Load();
    std::string ModulePath() const;

    const char* m_fileName;
    const char* m_what;
    std::mutex m_mutex;
    std::string m_path;                 // set by SetPath; empty: beside the platform library
    bool m_tried = false;
    SpoolerBackend* m_backend = nullptr;
    DWORD m_error = ERROR_SUCCESS;
};

#endif // !_WIN32

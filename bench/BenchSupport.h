// What the benches share: ending on a failed step, timing on the steady
// clock, and the private folder that keeps a bench's spooler away from the
// user's own printers.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "PlatformControl.h"
#include "spooler/SpoolerControl.h"

// Ends the bench, saying on stderr what failed and the last error, when ok
// is false: a bench that goes on after a failed step times nothing useful.
inline void Check(bool ok, const std::string& what)
{
    if (!ok) {
        std::fprintf(stderr, "bench: %s failed (error %u)\n", what.c_str(), static_cast<unsigned>(GetLastError()));
        std::exit(1);
    }
}

// The seconds since start, on the steady clock.
inline double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Empties the spooler and adds one paused text printer named name, so that
// every job stays in its queue and nothing drains while it is timed; a
// spooler that refuses ends the bench.
inline void ResetToPausedPrinter(const char* name)
{
    Check(PlatformSpoolerReset(), "PlatformSpoolerReset");
    PRINTER_INFO_2A printer = {};
    printer.pPrinterName = const_cast<char*>(name);
    printer.pDriverName = const_cast<char*>("Generic / Text Only");
    printer.pPortName = const_cast<char*>("LPT1:");
    printer.Status = PRINTER_STATUS_PAUSED;
    Check(PlatformSpoolerAddPrinters(&printer, 1), "PlatformSpoolerAddPrinters");
}

// A folder of this run only, <temp>/quillet-bench-<name>-<pid>, with the
// spooler's files in its "spooler" folder and the clock fixed at 2024-01-01
// (jobs are not aged out while they are timed). The folder is removed and
// the real clock given back at the end; a folder that cannot be made or a
// spooler that cannot move there ends the bench.
class BenchFolder
{
public:
    explicit BenchFolder(const std::string& name)
        : m_path(std::filesystem::temp_directory_path() / ("quillet-bench-" + name + "-" + std::to_string(::getpid())))
    {
        std::error_code error;
        std::filesystem::create_directories(m_path, error);
        Check(!error, "creating " + m_path.string());
        Check(PlatformSpoolerSetDirectory((m_path / "spooler").c_str()), "PlatformSpoolerSetDirectory");
        SYSTEMTIME fixed = {};
        fixed.wYear = 2024;
        fixed.wMonth = 1;
        fixed.wDay = 1;
        PlatformSetSystemTime(&fixed);
    }

    ~BenchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
        PlatformSetSystemTime(nullptr);
    }

    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

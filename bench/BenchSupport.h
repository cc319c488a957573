// What the benches share: ending on a failed step, timing on the steady
// clock, the generated text they print, stored settings, and the private
// folder that keeps a bench's spooler away from the user's own printers.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <dlfcn.h>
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

// A fixed-seed generator, so that every run prints the same bytes.
struct Random
{
    uint32_t Seed;
    uint32_t Next(uint32_t range)
    {
        Seed = Seed * 1103515245u + 12345u;
        return (Seed >> 16) % range;
    }
};

// Writes size bytes of text as source files and logs have it: lines of 0 to
// 140 bytes (a fifth longer than 80, so they wrap), a tab in about every
// third line, LF ends; the same bytes in every run. Regular text has lines
// of 45 letters and spaces and no tabs, to show what the shape costs. False
// when the file could not be written whole (each bench ends in its own way).
inline bool CreateTextFile(const std::string& path, uint64_t size, bool regular = false)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    Random random{2024};
    std::string block;
    uint64_t written = 0;
    while (written < size) {
        block.clear();
        while (block.size() < (1u << 20)) {
            if (!regular && random.Next(3) == 0)
                block += '\t';
            const uint32_t length = regular ? 45 : random.Next(5) == 0 ? 81 + random.Next(60) : random.Next(80);
            for (uint32_t i = 0; i < length; ++i)
                block += random.Next(7) == 0 ? ' ' : static_cast<char>('a' + random.Next(26));
            block += '\n';
        }
        const uint64_t take = std::min<uint64_t>(block.size(), size - written);
        file.write(block.data(), static_cast<std::streamsize>(take));
        written += take;
    }
    return file.good();
}

// The platform's WritePrinter, for a bench that puts its own in front of it
// (defined in the program, so the code it links binds to that one first).
inline BOOL PlatformWritePrinter(HANDLE printer, LPVOID buffer, DWORD count, LPDWORD written)
{
    using Function = BOOL(WINAPI*)(HANDLE, LPVOID, DWORD, LPDWORD);
    static const Function platform = reinterpret_cast<Function>(dlsym(RTLD_NEXT, "WritePrinter"));
    return platform(printer, buffer, count, written);
}

// Stores the text value name under HKEY_CURRENT_USER\path, making the key
// as needed; false when the key cannot be made.
inline bool StoreSetting(const std::string& path, const char* name, const char* value)
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                   static_cast<DWORD>(std::strlen(value) + 1));
    RegCloseKey(key);
    return true;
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

// quillet-bench-cups-list - reads a queue through the platform layer as
// the job panel reads it, EnumJobsA at level 2 for the size and then into
// a buffer of that size, and prints how many jobs it got and the
// process's peak resident size (VmHWM). The back-end is the one
// QUILLET_SPOOLER chooses (cups, for the listing benchmark), loaded as
// the host loads it. A process of its own, so that its peak is the
// listing's.
//
// Usage: quillet-bench-cups-list QUEUE
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Win32.h"

namespace {

std::string PeakResidentSize()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return line.substr(line.find_first_not_of(" \t", 6));
    return "?";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: quillet-bench-cups-list QUEUE\n");
        return 2;
    }
    HANDLE printer = nullptr;
    if (!OpenPrinterA(argv[1], &printer, nullptr)) {
        std::fprintf(stderr, "quillet-bench-cups-list: OpenPrinterA %s: error %u\n", argv[1],
                     static_cast<unsigned>(GetLastError()));
        return 1;
    }
    DWORD needed = 0, returned = 0;
    EnumJobsA(printer, 0, 0xFFFFFFFF, 2, nullptr, 0, &needed, &returned);
    std::vector<BYTE> buffer(needed);
    const bool listed = EnumJobsA(printer, 0, 0xFFFFFFFF, 2, buffer.data(), needed, &needed, &returned);
    const DWORD error = GetLastError();
    ClosePrinter(printer);
    if (!listed) {
        std::fprintf(stderr, "quillet-bench-cups-list: EnumJobsA: error %u\n", static_cast<unsigned>(error));
        return 1;
    }
    std::printf("%u jobs, %u bytes of records, peak %s\n", static_cast<unsigned>(returned),
                static_cast<unsigned>(needed), PeakResidentSize().c_str());
    return 0;
}

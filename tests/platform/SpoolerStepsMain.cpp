// spooler-steps DIR STEP... - runs spooler calls on the embedded spooler
// of the state folder DIR, one step after the other, and prints a line per
// step: its name, the Win32 error it ended with (0: it worked) and what it
// found. The recovery tests run it where they cannot run themselves: as
// another user (setpriv), or inside a mount namespace with a full or
// read-only file system (unshare). Steps:
//   list PRINTER      the printers, then the queue of PRINTER
//   print PRINTER     prints a small document; the job id
//   cancel PRINTER ID cancels a job (the handle asks to administer the
//                     printer, and for use only when that is refused)
//   pause PRINTER     pauses the printer (asks to administer it)
//   fill FILE         writes FILE until the file system is full
//   remove FILE       removes FILE
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "PlatformControl.h"
#include "Win32.h"
#include "spooler/SpoolerControl.h"

namespace {

char* Writable(const char* text)
{
    return const_cast<char*>(text);
}

DWORD Result(BOOL ok)
{
    return ok ? 0 : GetLastError();
}

HANDLE Open(const char* name, ACCESS_MASK access)
{
    HANDLE handle = nullptr;
    PRINTER_DEFAULTSA defaults = {Writable("RAW"), nullptr, access};
    return OpenPrinterA(Writable(name), &handle, &defaults) ? handle : nullptr;
}

void List(const char* printerName)
{
    DWORD needed = 0, returned = 0;
    EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned);
    std::vector<BYTE> buffer(needed + 1);
    DWORD error = Result(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &needed, &returned));
    std::printf("list %lu printers=%lu", static_cast<unsigned long>(error), static_cast<unsigned long>(returned));
    HANDLE printer = error ? nullptr : Open(printerName, PRINTER_ACCESS_USE);
    if (printer) {
        EnumJobsA(printer, 0, 1000, 2, nullptr, 0, &needed, &returned);
        std::vector<BYTE> jobs(needed + 1);
        if (EnumJobsA(printer, 0, 1000, 2, jobs.data(), needed, &needed, &returned)) {
            std::printf(" jobs=%lu", static_cast<unsigned long>(returned));
            auto* records = reinterpret_cast<const JOB_INFO_2A*>(jobs.data());
            for (DWORD index = 0; index < returned; ++index)
                std::printf(" %lu:%s", static_cast<unsigned long>(records[index].JobId),
                            records[index].pDocument ? records[index].pDocument : "");
        }
        ClosePrinter(printer);
    }
    std::printf("\n");
}

void Print(const char* printerName)
{
    HANDLE printer = Open(printerName, PRINTER_ACCESS_USE);
    DOC_INFO_1A info = {Writable("steps"), nullptr, Writable("RAW")};
    DWORD job = printer ? StartDocPrinterA(printer, 1, reinterpret_cast<LPBYTE>(&info)) : 0;
    DWORD error = printer && job ? 0 : GetLastError();
    if (job) {
        char bytes[] = "a document of the steps\r\n";
        DWORD written = 0;
        if (!WritePrinter(printer, bytes, sizeof bytes - 1, &written) || !EndDocPrinter(printer))
            error = GetLastError();
    }
    if (printer)
        ClosePrinter(printer);
    std::printf("print %lu %lu\n", static_cast<unsigned long>(error), static_cast<unsigned long>(error ? 0 : job));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: spooler-steps DIR STEP...\n");
        return 2;
    }
    PlatformSpoolerSetDirectory(argv[1]);
    for (int index = 2; index < argc; ++index) {
        const std::string step = argv[index];
        const char* argument = index + 1 < argc ? argv[index + 1] : "";
        if (step == "list") {
            List(argument);
            ++index;
        } else if (step == "print") {
            Print(argument);
            ++index;
        } else if (step == "cancel" && index + 2 < argc) {
            HANDLE printer = Open(argument, PRINTER_ALL_ACCESS);
            if (!printer)
                printer = Open(argument, PRINTER_ACCESS_USE);
            DWORD error = printer ? Result(SetJobA(printer, std::strtoul(argv[index + 2], nullptr, 10), 0, nullptr,
                                                   JOB_CONTROL_CANCEL))
                                  : GetLastError();
            if (printer)
                ClosePrinter(printer);
            std::printf("cancel %lu\n", static_cast<unsigned long>(error));
            index += 2;
        } else if (step == "pause") {
            HANDLE printer = Open(argument, PRINTER_ALL_ACCESS);
            DWORD error = printer ? Result(SetPrinterA(printer, 0, nullptr, PRINTER_CONTROL_PAUSE)) : GetLastError();
            if (printer)
                ClosePrinter(printer);
            std::printf("pause %lu\n", static_cast<unsigned long>(error));
            ++index;
        } else if (step == "fill") {
            int fd = ::open(argument, O_WRONLY | O_CREAT | O_TRUNC, 0600);
            static const char block[4096] = {};
            while (fd >= 0 && ::write(fd, block, sizeof block) > 0) {
            }
            // What is left is less than a block: that too.
            while (fd >= 0 && ::write(fd, block, 1) > 0) {
            }
            std::printf("fill %d\n", fd >= 0 && errno == ENOSPC ? 0 : errno);
            if (fd >= 0)
                ::close(fd);
            ++index;
        } else if (step == "remove") {
            std::printf("remove %d\n", ::unlink(argument) == 0 ? 0 : errno);
            ++index;
        } else {
            std::fprintf(stderr, "spooler-steps: unknown step %s\n", step.c_str());
            return 2;
        }
        std::fflush(stdout);
    }
    return 0;
}

// abandon-document PRINTER - starts a document on the printer, writes half
// of it and ends the process without ending the document, as a program
// that crashes while printing does. Exit 0 when the document was started
// and written, 1 otherwise. The spooler is the one QUILLET_SPOOLER chooses.
#include <cstdio>
#include <unistd.h>

#include "Win32.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: abandon-document PRINTER\n");
        return 2;
    }
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSA defaults = {const_cast<char*>("RAW"), nullptr, PRINTER_ACCESS_USE};
    char document[] = "Abandoned";
    char datatype[] = "RAW";
    DOC_INFO_1A info = {document, nullptr, datatype};
    char half[] = "half a document";
    DWORD written = 0;
    const bool started = OpenPrinterA(argv[1], &printer, &defaults) &&
                         StartDocPrinterA(printer, 1, reinterpret_cast<LPBYTE>(&info)) != 0 &&
                         WritePrinter(printer, half, sizeof half - 1, &written);
    std::fflush(nullptr);
    _exit(started ? 0 : 1);
}

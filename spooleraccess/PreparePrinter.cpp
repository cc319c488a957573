// Opening a printer by its panel name.
#include "PreparePrinter.h"

#include <cstring>
#include <string>

#include "Messages.h"

bool PreparePrinter(const char* name, HANDLE& printer)
{
    return PreparePrinter(name, printer, true);
}

bool PreparePrinter(const char* name, HANDLE& printer, bool report)
{
    printer = nullptr;

    // The panel holds console-code-page names; the spooler's ANSI calls want
    // the Windows code page. The conversion keeps the length.
    const size_t length = name ? std::strlen(name) : 0;
    std::string windowsName(length, '\0');
    if (length)
        OemToCharBuffA(name, &windowsName[0], static_cast<DWORD>(length));

    // Printing needs the raw data type; a printer that refuses full access
    // can still be listed and controlled with whatever it grants by default.
    char rawType[] = "RAW";
    PRINTER_DEFAULTSA defaults = {rawType, nullptr, PRINTER_ALL_ACCESS};
    if (OpenPrinterA(&windowsName[0], &printer, &defaults))
        return true;
    printer = nullptr;
    if (OpenPrinterA(&windowsName[0], &printer, nullptr))
        return true;
    printer = nullptr;
    if (report)
        ReportWin32Error("PreparePrinter");
    return false;
}

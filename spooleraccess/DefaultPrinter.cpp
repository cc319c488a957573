// The system's default printer.
#include "DefaultPrinter.h"

#include <cstring>

#include "CodePageText.h"
#include "Win32.h"

// DefaultPrinterName - WIN.INI's "device" entry reads "name,driver,port";
// an entry without a comma names no printer.
std::string DefaultPrinterName()
{
    char entry[2048] = "";
    GetProfileStringA("windows", "device", "", entry, sizeof entry);
    const char* comma = std::strchr(entry, ',');
    if (!comma)
        return std::string();
    return ConsoleText(std::string(entry, comma - entry).c_str());
}

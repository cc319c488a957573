// Printer shares of the network: the scan, the menu that offers them, and
// the connection to the one chosen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "HostRecords.h"
#include "MemoryBlocks.h"
#include "Win32.h"

// The printer shares the last scan found, kept for the life of the library
// so that a later menu opens at once. Entries hold the remote name in the
// console code page, cut to the 127 characters of a menu text; FullNames
// keeps each whole, as the network spells it (Windows code page), so a
// long name can still be connected to. Empty when the library loads; the
// block is freed when it unloads and when the user asks for a new scan.
struct TNetworkPrinterList
{
    int32_t Count = 0;
    BlockHolder<MenuEntry> Entries;
    std::vector<std::string> FullNames;

    // Back to empty: the block freed, the count 0.
    void Clear();
};

extern TNetworkPrinterList NetworkPrinterList;

// Menu break keys: Ctrl+R asks for a new scan.
constexpr int32_t BreakKeyCtrlR = 0x00010052;

// Lets the user choose a printer share: scans the network first when the
// list is empty (Esc stops the scan and keeps what was found), warns when
// nothing was found, and scans again from the top when the menu is left
// with Ctrl+R. Returns true with the share's remote name, in the console
// code page (consoleName) and as the network spells it (windowsName);
// false when nothing was found or the menu was left with Esc. Raises
// SystemError when the list cannot grow (what was found stays).
bool ChooseNetworkPrinter(std::string& consoleName, std::string& windowsName);

// Reads one level of the network below resource (null: the top) into
// NetworkPrinterList, descending into every container; containerPath names
// the level in the progress message. Returns 0 when the level was read, -1
// when Esc stopped the scan (this level or one below). Every progress
// message, enumeration and buffer is given back on every way out.
int32_t EnumNetworkPrinters(const NETRESOURCEA* resource, const std::string& containerPath);

// Adds one share to NetworkPrinterList by its remote name (Windows code
// page). Raises SystemError when the list cannot grow; the list is then
// as before.
void AppendNetworkPrinter(const char* remoteName);

// Alt+Shift+F7: connects to the share the user chooses. 1 when a
// connection was added; 0 when none was chosen or the spooler refused it
// (reported as "AddPrinterConnection").
int32_t AddNetworkConnection();

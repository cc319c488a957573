// Creating a local printer: the driver and print processor lists, the
// dialog that asks for the printer, and its creation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "HostRecords.h"
#include "MemoryBlocks.h"
#include "Win32.h"

// What the add-printer dialog produces, in the console code page; empty
// when the operation starts.
struct TAddPrinterInfo
{
    std::string PrinterName;   // dialog item 2
    std::string Comment;       // dialog item 4
    std::string PortName;      // dialog item 7
};

// The contents of one combo box: the host's list record over a block of
// entries, and each name whole as the spooler gave it (Windows code page),
// since an entry holds at most 127 characters.
class TNameList
{
public:
    TNameList() = default;
    TNameList(const TNameList&) = delete;
    TNameList& operator=(const TNameList&) = delete;

    HostList& List() { return m_list; }
    int32_t Count() const { return m_list.ItemsNumber; }
    ListEntry& Entry(int32_t index) { return m_entries[static_cast<size_t>(index)]; }
    const std::string& FullName(int32_t index) const { return m_names[static_cast<size_t>(index)]; }

    // The whole name of the entry the host marked as chosen (the last one
    // when several are marked), or null when none is.
    const char* ChosenName() const;

private:
    friend void FillNameList(TNameList& list, const BYTE* buffer, DWORD recordCount);

    BlockHolder<ListEntry> m_entries;
    HostList m_list = {0, nullptr};
    std::vector<std::string> m_names;
};

// Fills an empty list from a level-1 enumeration of recordCount names (the
// driver or print processor records: one name pointer each), each name
// converted to the console code page and cut to the entry's 127
// characters, the first one marked as chosen. A count of 0 leaves the list
// empty. Raises SystemError when the block cannot be had.
void FillNameList(TNameList& list, const BYTE* buffer, DWORD recordCount);

// Shows the add-printer dialog over the two lists; true when the user
// accepted it, info then holding the three texts (otherwise unchanged).
// The host marks in each list the entry that was chosen. The dialog items
// are freed on every way out.
bool AddPrinterDialog(TNameList& drivers, TNameList& processors, TAddPrinterInfo& info);

// The handler the host calls while the add-printer dialog runs: "(?)"
// fills the port field from the network menu, the two bottom buttons close
// the dialog, everything else gets the host's own answer.
intptr_t HOSTAPI AddPrinterDialogHandler(HANDLE dialog, int32_t message, int32_t param1, intptr_t param2);

// Shift+F7: creates a local printer from what the user enters, then offers
// the printer's own settings. 1 when a printer was created, 0 when the user
// cancelled or the spooler refused (reported as "AddPrinter").
int32_t AddLocalPrinter();

// The menu that lets the user pick a code table.
#include "TableMenu.h"

#include <cstring>

#include "Host.h"
#include "MemoryBlocks.h"
#include "Messages.h"
#include "TextRoutines.h"

namespace {

constexpr uint32_t HostVersionTableMenu = 325;  // 1.69: host tables in the table menu
constexpr uint32_t MenuAutomaticHotKeys = 4;

// Appends one entry to the menu block, which grows by ResizeBlock and
// therefore arrives zero-filled.
void AppendMenuEntry(BlockHolder<MenuEntry>& entries, int32_t& count, const char* text, bool isSeparator)
{
    ResizeBlock(entries.Holder(), (static_cast<size_t>(count) + 1) * sizeof(MenuEntry));
    MenuEntry& entry = entries[static_cast<size_t>(count)];
    std::memset(&entry, 0, sizeof entry);
    CopyToField(entry.Text, sizeof entry.Text, text);
    entry.IsSeparator = isSeparator ? 1 : 0;
    ++count;
}

} // namespace

// ChooseTable - lets the user pick a table from the host's menu.
//
// The menu offers the console and the Windows pages and, on hosts from 1.69
// (version word, build ignored), a separator, detection when offerDetection
// is set, and every host table. current is highlighted; without detection
// on offer a current detection counts as the console page. Returns the
// chosen selector, or current (so adjusted) when the menu is cancelled.
// Fails only when the menu block cannot be allocated (SystemError); the
// block is released on every way out.
TableIndex ChooseTable(TableIndex current, bool offerDetection)
{
    // Keys typed ahead must not pick an entry.
    FlushConsoleInput();

    BlockHolder<MenuEntry> entries;
    int32_t count = 0;
    AppendMenuEntry(entries, count, TableNameOem, false);
    AppendMenuEntry(entries, count, TableNameAnsi, false);

    const int32_t base = offerDetection ? 4 : 3;
    if ((HostVersion() & 0xFFFF) >= HostVersionTableMenu) {
        AppendMenuEntry(entries, count, "", true);
        if (offerDetection)
            AppendMenuEntry(entries, count, TableNameDetect, false);
        else if (current == TableDetect)
            current = TableOem;

        CodeTableRecord record;
        for (TableIndex table = 0; QueryHostTable(table, record); ++table)
            AppendMenuEntry(entries, count, TableCaption(record).c_str(), false);
    }

    // The fixed entries sit at their selector + 3, host tables from base on.
    int64_t highlight = static_cast<int64_t>(current) + (current < TableDetect ? 3 : base);
    if (highlight < 0 || highlight >= count)
        highlight = 0;
    entries[static_cast<size_t>(highlight)].IsSelected = 1;

    const int32_t chosen = HostShowMenu(MenuAutomaticHotKeys, LangString(Msg::CodeTableMenuTitle), nullptr, nullptr,
                                        nullptr, nullptr, entries.Get(), count);
    if (chosen < 0)
        return current;
    return chosen > 2 ? chosen - base : chosen - 3;
}

// The printer menu: which printer a print or a printer's defaults are for.
//
// Names are handled in the console code page throughout: the spooler's
// names are converted as they are taken, and that form is what is shown,
// compared, remembered and returned.
#include "PrinterSelection.h"

#include <string>
#include <vector>

#include "CodePageText.h"
#include "DefaultPrinter.h"
#include "Host.h"
#include "MemoryBlocks.h"
#include "Messages.h"
#include "NameCompare.h"
#include "PlatformFamily.h"
#include "SettingsStore.h"
#include "SpoolerInfo.h"
#include "TextRoutines.h"

namespace {

const char* const DefaultKey = "DEFAULT";
const char* const LastPrinterValue = "Last printer";

constexpr uint32_t MenuAutomaticHotKeys = 4;

// The menu being built and the entry that is to open highlighted. An
// entry shows at most 127 characters of a name; the whole name of each is
// kept beside, since a cut name names no printer.
struct PrinterMenu
{
    BlockHolder<MenuEntry> Entries;
    std::vector<std::string> FullNames;
    int32_t Count = 0;
    int32_t Marked = 0;
    bool FailureReported = false;   // an enumeration failed, and that was said
};

// AppendPrinter - one more zero-filled entry showing the printer's name in
// the console code page. The last printer whose whole name is the
// remembered one is the one marked.
void AppendPrinter(PrinterMenu& menu, const char* printerName, const std::string& remembered)
{
    std::string name = ConsoleText(printerName);
    ResizeBlock(menu.Entries.Holder(), (static_cast<size_t>(menu.Count) + 1) * sizeof(MenuEntry));
    MenuEntry& entry = menu.Entries[static_cast<size_t>(menu.Count)];
    CopyToField(entry.Text, sizeof entry.Text, name);
    if (CompareNamesNoCase(name.c_str(), remembered.c_str()) == 0)
        menu.Marked = menu.Count;
    menu.FullNames.push_back(std::move(name));
    ++menu.Count;
}

// AppendPrinters - one entry per printer of one enumeration, in the order
// the spooler returned them. The buffer is shared by both enumerations; a
// failed enumeration adds nothing and is reported at once, unless an
// earlier one of the same menu was (the second fails as the first did).
void AppendPrinters(PrinterMenu& menu, DWORD kind, BlockHolder<BYTE>& buffer, DWORD& size,
                    const std::string& remembered)
{
    DWORD returned = 0;
    if (!EnumeratePrinters(kind, buffer, size, returned)) {
        if (!menu.FailureReported)
            ReportWin32Error("EnumPrinters");
        menu.FailureReported = true;
        return;
    }
    const auto* records = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.Get());
    for (DWORD index = 0; index < returned; ++index)
        AppendPrinter(menu, records[index].pPrinterName, remembered);
}

} // namespace

// ChoosePrinter - see the header. The enumeration buffer starts at the
// customary size and grows once to what the spooler asks for, so a machine
// with many printers still lists them all.
std::string ChoosePrinter(const char* title)
{
    const std::string path = SettingsRoot + DefaultKey;
    std::string remembered;
    ReadSettingOr(HKEY_CURRENT_USER, path, LastPrinterValue, "", remembered);
    if (remembered.empty())
        remembered = DefaultPrinterName();

    PrinterMenu menu;
    {
        BlockHolder<BYTE> buffer;
        DWORD size = 0;
        AppendPrinters(menu, PRINTER_ENUM_LOCAL, buffer, size, remembered);
        if (PlatformIsWindowsNT())
            AppendPrinters(menu, PRINTER_ENUM_CONNECTIONS, buffer, size, remembered);
    }

    // A failure already said why the menu is empty.
    if (menu.Count == 0) {
        if (!menu.FailureReported)
            ComposeMessage(MessageWarning, {LangString(Msg::PluginTitle), LangString(Msg::NoPrinterText)},
                           {Msg::OkButton});
        return std::string();
    }
    if (menu.Count > 1) {
        menu.Entries[static_cast<size_t>(menu.Marked)].IsSelected = 1;
        menu.Marked = HostShowMenu(MenuAutomaticHotKeys, title, nullptr, nullptr, nullptr, nullptr,
                                   menu.Entries.Get(), menu.Count);
    }

    // A host answer outside the menu counts as a cancel.
    std::string chosen;
    if (menu.Marked >= 0 && menu.Marked < menu.Count)
        chosen = menu.FullNames[static_cast<size_t>(menu.Marked)];
    if (!chosen.empty())
        WriteSettingText(HKEY_CURRENT_USER, path, LastPrinterValue, chosen);
    return chosen;
}

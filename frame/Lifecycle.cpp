// The plug-in's life: taking the host's record, registering with the host,
// opening and closing a printer panel.
#include <cstring>
#include <string>

#include "EntryRoutines.h"
#include "Host.h"
#include "MemoryBlocks.h"
#include "Messages.h"
#include "NameCompare.h"
#include "PrintSources.h"
#include "SettingsStore.h"
#include "TextRoutines.h"

namespace {

// What GetPluginInfo points the host at; the host reads it after the call,
// so it lives as long as the library. One title serves all three menus.
const char* MenuTitles[1];
int32_t DisksMenuNumbers[1];

constexpr uint32_t RegistrationFlags = 12;   // offered in the editor's and viewer's plug-in menus
constexpr uint32_t SystemIdentifier = 'Q' | ('l' << 8) | ('e' << 16) | (static_cast<uint32_t>('t') << 24);

// The plug-ins menu: open the panel, print the selection, print the current
// item.
enum PluginsMenuChoice : int32_t
{
    ChooseOpenPanel = 0,
    ChoosePrintSelected = 1,
    ChoosePrintCurrent = 2,
};

// Frees the panel on every way out unless it is handed to the host.
class PanelHolder
{
public:
    explicit PanelHolder(PrinterPanel* panel) : m_panel(panel) { }
    ~PanelHolder()
    {
        try {
            FreePrinterPanel(m_panel);
        } catch (...) {
        }
    }
    PanelHolder(const PanelHolder&) = delete;
    PanelHolder& operator=(const PanelHolder&) = delete;

    PrinterPanel* Get() const { return m_panel; }
    PrinterPanel* Release()
    {
        PrinterPanel* panel = m_panel;
        m_panel = nullptr;
        return panel;
    }

private:
    PrinterPanel* m_panel;
};

bool IsCommand(const std::string& text, const char* longForm, const char* shortForm)
{
    return CompareNamesNoCase(text.c_str(), longForm) == 0 || CompareNamesNoCase(text.c_str(), shortForm) == 0;
}

// Shows the plug-ins menu; the choice, or -1 when it was cancelled.
int32_t ChooseFromPluginsMenu()
{
    MenuEntry entries[3] = {};
    const Msg messages[3] = {Msg::OpenPanelMenuItem, Msg::PrintSelectedFilesMenuItem, Msg::PrintCurrentFileMenuItem};
    for (int i = 0; i < 3; ++i)
        CopyToField(entries[i].Text, sizeof(entries[i].Text), LangString(messages[i]));
    entries[0].IsSelected = 1;
    return HostShowMenu(0, LangString(Msg::PluginsMenuTitle), nullptr, nullptr, nullptr, nullptr, entries, 3);
}

// Prints what a command-line text names through the panel's PutFiles:
// "selected:"/"sel:" the active panel's selection, "current:"/"cur:" its
// current item, anything else one file, the quoted part of the text. True
// when something was printed.
bool PrintCommandLine(PrinterPanel* panel, const std::string& text, const PanelSnapshot& active)
{
    if (IsCommand(text, "selected:", "sel:"))
        return PrintPanelItems(panel, active.SelectedItems, active.SelectedCount, 0, 0) != 0;

    if (IsCommand(text, "current:", "cur:")) {
        if (active.ItemCount <= 0 || active.Items == nullptr || active.CurrentItem < 0 ||
            active.CurrentItem >= active.ItemCount)
            return false;
        return PrintPanelItems(panel, &active.Items[active.CurrentItem], 1, 0, 0) != 0;
    }

    PanelItem item = {};
    CopyToField(item.Name, sizeof(item.Name), QuotedPart(text, '"'));
    return PrintPanelItems(panel, &item, 1, 0, 0) != 0;
}

} // namespace

// RunSetStartupInfo - takes the host's startup record, forms SettingsRoot
// from the host's root key and loads the interface settings. Nothing here
// checks the host's version; features are gated where they are used.
void RunSetStartupInfo(const HostInfoRecord* info)
{
    TakeHostInfo(info);
    FormSettingsRoot(HostInfo.RootKey != nullptr ? HostInfo.RootKey : "");
    LoadInterfaceSettings();
}

// RunGetPluginInfo - fills the registration: one entry in the plug-ins and
// configuration menus and, by setting, in the disks menu, all titled with
// the plug-in title; the "prn" prefix; the system identifier on hosts from 1.70 on.
// The title and the disks-menu number are refreshed at every call. A null
// record is ignored.
void RunGetPluginInfo(HostRegistration* registration)
{
    if (registration == nullptr)
        return;
    MenuTitles[0] = LangString(Msg::PluginTitle);
    DisksMenuNumbers[0] = InterfaceSettings.DisksMenuNumber;

    registration->StructSize = sizeof(HostRegistration);
    registration->Flags = RegistrationFlags;
    registration->DisksMenuStrings = MenuTitles;
    registration->DisksMenuNumbers = DisksMenuNumbers;
    // Without the setting the count is left as the host set it.
    if (InterfaceSettings.AddToDisksMenu != 0)
        registration->DisksMenuStringsNumber = 1;
    registration->PluginMenuStrings = MenuTitles;
    registration->PluginMenuStringsNumber = 1;
    registration->PluginConfigStrings = MenuTitles;
    registration->PluginConfigStringsNumber = 1;
    registration->CommandPrefix = "prn";
    if (HostLevel() > HostLevelModern)
        registration->SysId = SystemIdentifier;
}

// RunOpenPlugin - starts the plug-in in one of its open modes.
//
// Editor (5) and viewer (6) print and open nothing. A request from a plug-in
// panel (7) is refused with a warning; from a file panel it prints the
// selection. The plug-ins menu (1) offers the panel, the selection or the
// current item. The command line (4) prints what its text names, or opens
// the panel when the text is empty. A print is followed by the panel only
// when it succeeded and "Open after cmd print" is on. Returns the new panel
// at the printer level with ApplyViewMode set, or null when no panel is to
// be opened; the panel is released on every other way out, exceptions
// included.
PrinterPanel* RunOpenPlugin(int32_t openFrom, intptr_t data)
{
    PanelHolder panel(NewPrinterPanel());

    if (openFrom == OpenFromEditor) {
        PrintEditor();
        return nullptr;
    }
    if (openFrom == OpenFromViewer) {
        PrintViewer();
        return nullptr;
    }

    PanelSnapshot active = {};
    HostPanelCommand(ActivePanel, PanelGetSnapshot, &active);

    if (openFrom == OpenFromFilePanel && active.IsPluginPanel != 0) {
        ComposeMessage(MessageWarning, {LangString(Msg::StartRefusedTitle), LangString(Msg::StartRefusedText)},
                       {Msg::OkButton});
        return nullptr;
    }
    panel.Get()->SavedViewMode = active.ViewMode;

    bool fromCommandLine = openFrom == OpenFromCommandLine;
    std::string command;
    if (fromCommandLine && data != 0)
        command = reinterpret_cast<const char*>(data);

    if (openFrom == OpenFromFilePanel) {
        fromCommandLine = true;
        command = "sel:";
    } else if (openFrom == OpenFromPluginsMenu) {
        const int32_t choice = ChooseFromPluginsMenu();
        if (choice < 0)
            return nullptr;
        if (choice == ChoosePrintSelected) {
            fromCommandLine = true;
            command = "sel:";
        } else if (choice == ChoosePrintCurrent) {
            fromCommandLine = true;
            command = "cur:";
        }
    }

    if (fromCommandLine && !command.empty()) {
        const bool printed = PrintCommandLine(panel.Get(), command, active);
        HostPanelCommand(ActivePanel, PanelRedraw, nullptr);
        HostPanelCommand(ActivePanel, PanelRedrawOther, nullptr);
        if (!printed || InterfaceSettings.OpenAfterCmdPrint == 0)
            return nullptr;
    }

    panel.Get()->Flags |= ApplyViewMode;
    return panel.Release();
}

// RunClosePlugin - gives the panel the view mode it had when the plug-in
// opened, then releases the PrinterPanel and its Name. Null is ignored.
void RunClosePlugin(PrinterPanel* panel)
{
    if (panel == nullptr)
        return;
    int32_t viewMode = panel->SavedViewMode;
    HostPanelCommand(panel, PanelSetViewMode, &viewMode);
    FreePrinterPanel(panel);
}

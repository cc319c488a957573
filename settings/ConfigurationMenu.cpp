// The configuration menu: the interface settings, one printer's stored
// print options, and the about message.
//
// Both dialogs store what the user saves at once, all values of a dialog
// or none; a save that fails is reported as "Configure". The menu only
// tells the host whether the last dialog was saved.
#include "ConfigurationMenu.h"

#include <string>

#include "CodePageText.h"
#include "CodeTables.h"
#include "DialogItems.h"
#include "DialogTemplates.h"
#include "Host.h"
#include "Messages.h"
#include "PrinterSelection.h"
#include "SettingsStore.h"
#include "TableMenu.h"
#include "TemplateDialog.h"
#include "TextRoutines.h"

namespace {

// The menu's entries.
enum ConfigurationChoice : int32_t
{
    // The values double as indexes into the entries array that Configure builds and as the results
    // it expects from HostShowMenu, so their order is the order on screen. ChoiceCount must stay
    // last and one above the highest index, because it sizes that array and bounds its loops.
    InterfaceChoice = 0,
    DefaultsChoice = 1,
    SeparatorChoice = 2,
    AboutChoice = 3,
    ChoiceCount = 4,
};

constexpr uint32_t MenuAutomaticHotKeys = 4;

// A rule across the about message: the console code page's horizontal box
// line, 60 times.
constexpr size_t RuleLength = 60;
// AboutLines below keeps pointers into this string. It must stay defined above that array, since
// objects of one source file are initialised from top to bottom, and it must stay const, since a
// change could move the characters.
const std::string AboutRule(RuleLength, '\xC4');

std::string ItemText(const DialogItem& item)
{
    // sizeof yields the capacity only because Text is an array inside the item; with a pointer
    // member it would yield the pointer's size.
    return FieldText(item.Text, sizeof item.Text);
}

void SetItemText(DialogItem& item, const std::string& text)
{
    CopyToField(item.Text, sizeof item.Text, text);
}

int32_t CheckState(const DialogItem& item)
{
    return static_cast<int32_t>(item.State);
}

void ShowAbout()
{
    // The title and the button are fetched at each showing, so the pointers left in the array by
    // an earlier call are replaced before the host reads them.
    AboutLines[0] = LangString(Msg::AboutTitle);
    AboutLines[AboutLineCount - 1] = LangString(Msg::OkButton);
    HostShowMessageBox(0, AboutLines, AboutLineCount, 1);
}

} // namespace

// The elements are not const because ShowAbout writes slots 0 and 8; the empty strings only hold
// those places until then.
const char* AboutLines[AboutLineCount] = {
    "",
    "Quillet printer manager, version 0.1",
    "Written 2024-2026 by the Quillet developers",
    AboutRule.c_str(),
    "Error reports and wishes: the Quillet issue tracker",
    "Source, notes and contacts: the Quillet project pages",
    "Thank you for using Quillet!",
    AboutRule.c_str(),
    "",
};

// ShowConfigurationMenu - the menu opens each time on the entry chosen last.
int32_t ShowConfigurationMenu(int32_t itemNumber)
{
    (void)itemNumber;
    int32_t result = 0;
    try {
        MenuEntry entries[ChoiceCount] = {};
        CopyToField(entries[InterfaceChoice].Text, sizeof entries[0].Text, LangString(Msg::InterfaceSettingsTitle));
        CopyToField(entries[DefaultsChoice].Text, sizeof entries[0].Text, LangString(Msg::PrinterDefaultsTitle));
        entries[SeparatorChoice].IsSeparator = 1;
        CopyToField(entries[AboutChoice].Text, sizeof entries[0].Text, LangString(Msg::AboutTitle));

        int32_t highlighted = InterfaceChoice;
        for (;;) {
            for (int32_t index = 0; index < ChoiceCount; ++index)
                entries[index].IsSelected = index == highlighted ? 1 : 0;
            const int32_t chosen = HostShowMenu(MenuAutomaticHotKeys, LangString(Msg::ConfigurationMenuTitle), nullptr, nullptr,
                                                nullptr, nullptr, entries, ChoiceCount);
            if (chosen < 0 || chosen >= ChoiceCount)
                break;
            highlighted = chosen;
            if (chosen == InterfaceChoice)
                result = InterfaceSettingsDialog() ? 1 : 0;
            else if (chosen == DefaultsChoice)
                result = PrinterDefaultsDialog() ? 1 : 0;
            else if (chosen == AboutChoice)
                ShowAbout();
        }
    } catch (...) {
    }
    return result;
}

namespace {

// SaveAccepted - a save the user accepted and that failed is said, under
// the dialog's call, with the error, rather than close as if it were kept.
bool SaveAccepted(LSTATUS status)
{
    if (status == ERROR_SUCCESS)
        return true;
    SetLastError(static_cast<DWORD>(status));
    ReportWin32Error("Configure");
    return false;
}

} // namespace

// InterfaceSettingsDialog - an empty or unreadable number saves 0.
bool InterfaceSettingsDialog()
{
    DialogItems dialog = ExpandTemplate(InterfaceSettingsTemplate, InterfaceSettingsItem::AddToDisksMenu, 0);
    TInterfaceSettings& settings = InterfaceSettings;
    dialog[InterfaceSettingsItem::AddToDisksMenu].State = settings.AddToDisksMenu;
    SetItemText(dialog[InterfaceSettingsItem::DisksMenuNumber], std::to_string(settings.DisksMenuNumber));
    SetItemText(dialog[InterfaceSettingsItem::ViewMode], std::to_string(settings.ViewMode));
    dialog[InterfaceSettingsItem::OpenAfterCommandPrint].State = settings.OpenAfterCmdPrint;
    dialog[InterfaceSettingsItem::Monitor].State = settings.Monitor;
    dialog[InterfaceSettingsItem::ShowDialog].State = settings.ShowDialog;

    if (RunTemplateDialog(HelpConfig, dialog) != InterfaceSettingsItem::Save)
        return false;

    const TInterfaceSettings former = settings;
    settings.AddToDisksMenu = CheckState(dialog[InterfaceSettingsItem::AddToDisksMenu]);
    settings.DisksMenuNumber = TextToNumber(ItemText(dialog[InterfaceSettingsItem::DisksMenuNumber]), 0);
    settings.ViewMode = TextToNumber(ItemText(dialog[InterfaceSettingsItem::ViewMode]), 0);
    settings.OpenAfterCmdPrint = CheckState(dialog[InterfaceSettingsItem::OpenAfterCommandPrint]);
    settings.Monitor = CheckState(dialog[InterfaceSettingsItem::Monitor]);
    settings.ShowDialog = CheckState(dialog[InterfaceSettingsItem::ShowDialog]);
    // None of the values was kept: the settings in force stay those the
    // next start reads.
    if (!SaveAccepted(SaveInterfaceSettings())) {
        settings = former;
        return false;
    }
    return true;
}

// PrinterDefaultsDialog - the table buttons close the dialog to show the
// table menu; it is shown again with the same items, so what was typed
// stays. Chosen tables count only when the user saves.
bool PrinterDefaultsDialog()
{
    const std::string printer = ChoosePrinter(LangString(Msg::EditDefaultsMenuTitle));
    if (printer.empty())
        return false;
    TDefaultOptions options;
    LoadPrinterOptions(printer.c_str(), options);

    DialogItems dialog = ExpandTemplate(PrinterDefaultsTemplate, PrinterDefaultsItem::CharsPerLine, 0);
    SetItemText(dialog[PrinterDefaultsItem::Printer], printer);
    SetItemText(dialog[PrinterDefaultsItem::CharsPerLine], std::to_string(options.CharsPerLine));
    SetItemText(dialog[PrinterDefaultsItem::LinesPerPage], std::to_string(options.LinesPerPage));
    SetItemText(dialog[PrinterDefaultsItem::Copies], std::to_string(options.Copies));
    dialog[PrinterDefaultsItem::FormFeed].State = options.FormFeed;
    dialog[PrinterDefaultsItem::ConvertData].State = options.ConvertData;
    SetItemText(dialog[PrinterDefaultsItem::SourceTableName], TableIndexName(options.SourceTable));
    SetItemText(dialog[PrinterDefaultsItem::PrinterTableName], TableIndexName(options.PrinterTable));
    dialog[PrinterDefaultsItem::PrintBefore].State = options.PrintBefore;
    SetItemText(dialog[PrinterDefaultsItem::PrintBeforeData], options.PrintBeforeData);
    dialog[PrinterDefaultsItem::PrintAfter].State = options.PrintAfter;
    SetItemText(dialog[PrinterDefaultsItem::PrintAfterData], options.PrintAfterData);

    TableIndex sourceTable = options.SourceTable;
    TableIndex printerTable = options.PrinterTable;
    for (;;) {
        const int32_t chosen = RunTemplateDialog(HelpConfig, dialog);
        if (chosen == PrinterDefaultsItem::SourceTable) {
            sourceTable = ChooseTable(sourceTable, true);
            SetItemText(dialog[PrinterDefaultsItem::SourceTableName], TableIndexName(sourceTable));
        } else if (chosen == PrinterDefaultsItem::PrinterTable) {
            printerTable = ChooseTable(printerTable, false);
            SetItemText(dialog[PrinterDefaultsItem::PrinterTableName], TableIndexName(printerTable));
        } else if (chosen == PrinterDefaultsItem::Save) {
            break;
        } else {
            return false;
        }
    }

    options.CharsPerLine = TextToNumber(ItemText(dialog[PrinterDefaultsItem::CharsPerLine]), 0);
    options.LinesPerPage = TextToNumber(ItemText(dialog[PrinterDefaultsItem::LinesPerPage]), 0);
    options.Copies = TextToNumber(ItemText(dialog[PrinterDefaultsItem::Copies]), 1);
    if (options.Copies == 0)
        options.Copies = 1;
    options.FormFeed = CheckState(dialog[PrinterDefaultsItem::FormFeed]);
    options.ConvertData = CheckState(dialog[PrinterDefaultsItem::ConvertData]);
    options.SourceTable = sourceTable;
    options.PrinterTable = printerTable;
    options.PrintBefore = CheckState(dialog[PrinterDefaultsItem::PrintBefore]);
    options.PrintAfter = CheckState(dialog[PrinterDefaultsItem::PrintAfter]);
    options.PrintBeforeData = ItemText(dialog[PrinterDefaultsItem::PrintBeforeData]);
    options.PrintAfterData = ItemText(dialog[PrinterDefaultsItem::PrintAfterData]);
    return SaveAccepted(SavePrinterOptions(printer.c_str(), options));
}

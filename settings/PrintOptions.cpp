// The print options dialog shown just before a print starts.
//
// What the user changes here applies to this one print: the options go
// back to the caller and are never saved.
#include "PrintOptions.h"

#include <cstring>
#include <string>

#include "CodeTables.h"
#include "DialogItems.h"
#include "DialogTemplates.h"
#include "FormatText.h"
#include "Host.h"
#include "TableMenu.h"
#include "TemplateDialog.h"
#include "TextRoutines.h"

namespace {

namespace Item = PrintOptionsItem;

// The title fits the frame: a longer one keeps its end, where the file
// name is, behind a mark that it was cut.
constexpr size_t TitleLimit = 64;
constexpr size_t TitleKept = 60;
const char* const TitleCutMark = "'...";

std::string FittedTitle(std::string title)
{
    if (title.size() <= TitleLimit)
        return title;
    return TitleCutMark + title.substr(title.size() - TitleKept);
}

// The text of an item as the host left it, even without its terminator.
std::string ItemText(const DialogItem& item)
{
    return std::string(item.Text, strnlen(item.Text, sizeof item.Text));
}

void SetItemText(DialogItem& item, const std::string& text)
{
    CopyToField(item.Text, sizeof item.Text, text);
}

int32_t CheckState(const DialogItem& item)
{
    return static_cast<int32_t>(item.State);
}

// RunPrintOptions - the dialog of both variants: fills the items, lets the
// table buttons run the table menu, and on the print button reads back.
//
// The dialog is shown again with the very items of its previous showing
// after a table was chosen, so what the user had typed stays. The chosen
// tables are kept apart until the print button is chosen, so a cancel
// leaves the options as they were.
bool RunPrintOptions(DialogItems& dialog, const char* title, const char* printerName, int32_t& modeFlag,
                     TDefaultOptions& options)
{
    SetItemText(dialog[Item::Subject], FittedTitle(title));
    SetItemText(dialog[Item::Printer], printerName ? printerName : "");
    SetItemText(dialog[Item::CharsPerLine], std::to_string(options.CharsPerLine));
    SetItemText(dialog[Item::LinesPerPage], std::to_string(options.LinesPerPage));
    SetItemText(dialog[Item::Copies], std::to_string(options.Copies));
    dialog[Item::FormFeed].State = options.FormFeed;
    dialog[Item::ConvertData].State = options.ConvertData;
    SetItemText(dialog[Item::SourceTableName], TableIndexName(options.SourceTable));
    SetItemText(dialog[Item::PrinterTableName], TableIndexName(options.PrinterTable));
    dialog[Item::ModeFlag].State = modeFlag;
    dialog[Item::PrintHeader].State = options.PrintHeader;

    TableIndex sourceTable = options.SourceTable;
    TableIndex printerTable = options.PrinterTable;
    for (;;) {
        const int32_t chosen = RunTemplateDialog(HelpPrint, dialog);
        if (chosen == Item::SourceTable) {
            sourceTable = ChooseTable(sourceTable, true);
            SetItemText(dialog[Item::SourceTableName], TableIndexName(sourceTable));
        } else if (chosen == Item::PrinterTable) {
            printerTable = ChooseTable(printerTable, false);
            SetItemText(dialog[Item::PrinterTableName], TableIndexName(printerTable));
        } else if (chosen == Item::Print) {
            break;
        } else {
            return false;
        }
    }

    // A number field left empty or not holding a number keeps its value.
    options.FormFeed = CheckState(dialog[Item::FormFeed]);
    options.ConvertData = CheckState(dialog[Item::ConvertData]);
    options.SourceTable = sourceTable;
    options.PrinterTable = printerTable;
    options.CharsPerLine = TextToNumber(ItemText(dialog[Item::CharsPerLine]), options.CharsPerLine);
    options.LinesPerPage = TextToNumber(ItemText(dialog[Item::LinesPerPage]), options.LinesPerPage);
    options.Copies = TextToNumber(ItemText(dialog[Item::Copies]), options.Copies);
    modeFlag = CheckState(dialog[Item::ModeFlag]);
    options.PrintHeader = CheckState(dialog[Item::PrintHeader]);
    if (options.Copies == 0)
        options.Copies = 1;
    return true;
}

} // namespace

// PrintOptionsForFiles - the dialog before printing panel items.
//
// Only the first item's name is used, and only when it is the one item to
// print; no items name an empty file. The name is read as the printing
// reads it, at most 259 characters, so that the title names the very file
// that is printed even when the host left the field unterminated.
bool PrintOptionsForFiles(const char* printerName, const PanelItem* items, int32_t count, int32_t& modeFlag,
                          TDefaultOptions& options)
{
    if (!InterfaceSettings.ShowDialog)
        return true;
    DialogItems dialog = ExpandTemplate(PrintFilesTemplate, Item::CharsPerLine, 0);

    std::string title;
    if (count > 1) {
        title = FormatText(LangString(Msg::PrintedFileCountTitle), {count});
    } else {
        const char* const first = items != nullptr && count > 0 ? items[0].Name : "";
        const std::string name(first, strnlen(first, sizeof items[0].Name - 1));
        title = FormatText(LangString(Msg::PrintedFileTitle), {name});
    }
    return RunPrintOptions(dialog, title.c_str(), printerName, modeFlag, options);
}

// PrintOptionsForText - the dialog before printing the editor's text or
// the viewer's file; the viewer relabels the mode box as the hex dump.
bool PrintOptionsForText(const char* printerName, const char* fileName, TextSource source, int32_t& modeFlag,
                         TDefaultOptions& options)
{
    if (!InterfaceSettings.ShowDialog)
        return true;
    DialogItems dialog = ExpandTemplate(PrintTextTemplate, Item::CharsPerLine, 0);
    if (source == TextFromViewer)
        SetItemText(dialog[Item::ModeFlag], LangString(Msg::HexDumpLabel));

    const std::string title = FormatText(LangString(Msg::PrintedFileTitle), {fileName ? fileName : ""});
    return RunPrintOptions(dialog, title.c_str(), printerName, modeFlag, options);
}

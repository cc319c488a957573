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

// The items the dialog fills and reads back.
enum PrintOptionsItem : int32_t
{
    TitleItem = 1,
    PrinterItem = 2,
    CharsPerLineItem = 4,
    LinesPerPageItem = 6,
    CopiesItem = 8,
    FormFeedItem = 10,
    ConvertDataItem = 11,
    SourceTableButton = 12,
    SourceTableItem = 13,
    PrinterTableButton = 14,
    PrinterTableItem = 15,
    ModeFlagItem = 17,
    PrintHeaderItem = 18,
    PrintButton = 20,
};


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
    SetItemText(dialog[TitleItem], FittedTitle(title));
    SetItemText(dialog[PrinterItem], printerName ? printerName : "");
    SetItemText(dialog[CharsPerLineItem], std::to_string(options.CharsPerLine));
    SetItemText(dialog[LinesPerPageItem], std::to_string(options.LinesPerPage));
    SetItemText(dialog[CopiesItem], std::to_string(options.Copies));
    dialog[FormFeedItem].State = options.FormFeed;
    dialog[ConvertDataItem].State = options.ConvertData;
    SetItemText(dialog[SourceTableItem], TableIndexName(options.SourceTable));
    SetItemText(dialog[PrinterTableItem], TableIndexName(options.PrinterTable));
    dialog[ModeFlagItem].State = modeFlag;
    dialog[PrintHeaderItem].State = options.PrintHeader;

    TableIndex sourceTable = options.SourceTable;
    TableIndex printerTable = options.PrinterTable;
    for (;;) {
        const int32_t chosen = RunTemplateDialog(HelpPrint, dialog);
        if (chosen == SourceTableButton) {
            sourceTable = ChooseTable(sourceTable, true);
            SetItemText(dialog[SourceTableItem], TableIndexName(sourceTable));
        } else if (chosen == PrinterTableButton) {
            printerTable = ChooseTable(printerTable, false);
            SetItemText(dialog[PrinterTableItem], TableIndexName(printerTable));
        } else if (chosen == PrintButton) {
            break;
        } else {
            return false;
        }
    }

    // A number field left empty or not holding a number keeps its value.
    options.FormFeed = CheckState(dialog[FormFeedItem]);
    options.ConvertData = CheckState(dialog[ConvertDataItem]);
    options.SourceTable = sourceTable;
    options.PrinterTable = printerTable;
    options.CharsPerLine = TextToNumber(ItemText(dialog[CharsPerLineItem]), options.CharsPerLine);
    options.LinesPerPage = TextToNumber(ItemText(dialog[LinesPerPageItem]), options.LinesPerPage);
    options.Copies = TextToNumber(ItemText(dialog[CopiesItem]), options.Copies);
    modeFlag = CheckState(dialog[ModeFlagItem]);
    options.PrintHeader = CheckState(dialog[PrintHeaderItem]);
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
    DialogItems dialog = ExpandTemplate(PrintFilesTemplate, CharsPerLineItem, 0);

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
    DialogItems dialog = ExpandTemplate(PrintTextTemplate, CharsPerLineItem, 0);
    if (source == TextFromViewer)
        SetItemText(dialog[ModeFlagItem], LangString(Msg::HexDumpLabel));

    const std::string title = FormatText(LangString(Msg::PrintedFileTitle), {fileName ? fileName : ""});
    return RunPrintOptions(dialog, title.c_str(), printerName, modeFlag, options);
}

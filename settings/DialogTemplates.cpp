// Compact dialog descriptions: the rows of every dialog the program shows.
//
// Every dialog spans columns 3 to 70 from row 1, so all of them are 74
// columns wide and as high as their button row + 3.
#include "DialogTemplates.h"

#include <cstddef>

const char* const HelpPrint = "prnPrint";
// Both dialogs of the configuration menu, the interface settings and the printer defaults, open
// with this one topic.
const char* const HelpConfig = "mnuConfig";
const char* const HelpAdd = "prnAdd";

// Seven fields of 4 bytes make 28, so the check fails if a field is added, removed or widened. It
// does not notice two fields changing places, and Row fills them by position.
static_assert(sizeof(DialogTemplateItem) == 28, "seven 32-bit fields");

// The item kinds as the templates below spell them.
namespace {
// These short names live in the unnamed namespace, so they cannot clash with the same words in
// other source files. Each is only another spelling of a host item kind and has to keep that
// kind's value.
constexpr int32_t Text = DialogText;
constexpr int32_t Box = DialogDoubleBox;
constexpr int32_t Edit = DialogEdit;
// Used for the short numeric fields, whose left and right columns are both part of the field:
// columns 5 to 7 hold three characters, and the disks menu number, from 7 to 7, holds one.
constexpr int32_t Number = DialogFixedEdit;
constexpr int32_t Button = DialogButton;
constexpr int32_t Check = DialogCheckBox;
constexpr int32_t Combo = DialogComboBox;

// One template row written beside the name of its item.
struct NamedRow
{
    // No index equals -1, so a row that was never written cannot pass the check in InItemOrder.
    // When a list has fewer rows than Count, the language fills the remaining elements with this
    // default, which is how a missing row is caught.
    int32_t Name = -1;
    // Only this part reaches the finished template; the name beside it serves the order check and
    // is then dropped.
    DialogTemplateItem Item = {};
};

// The arguments follow the order of the fields they fill. Several are plain int32_t, so swapped
// columns or rows still compile and show only as a misplaced item. A right column of 0 is given
// for items written without an explicit width, and the centred buttons also give 0 as their left
// column.
constexpr NamedRow Row(int32_t name, int32_t kind, int32_t left, int32_t top, int32_t right, uint32_t flags,
                       Msg label)
{
    // The braces fill DialogTemplateItem strictly by position, with its first field set to 0 in
    // every row. A change in the order of that structure's fields has to be repeated here.
    return {name, {0, kind, left, top, right, flags, label}};
}

// InItemOrder - the template of Count rows, each of which must stand at the
// index its name gives. Evaluated by the compiler: a row out of its place,
// a missing row or one too many stops the build.
template <size_t Count>
constexpr std::array<DialogTemplateItem, Count> InItemOrder(const NamedRow (&rows)[Count])
{
    // The braces are needed: before C++20 a constexpr function may not define a variable without
    // initialising it.
    std::array<DialogTemplateItem, Count> items = {};
    for (size_t index = 0; index < Count; ++index) {
        // The dialog code addresses items by these names, so a row out of place would make it read
        // or fill the wrong item. If the Subject and Printer rows of the print options were
        // swapped, index 1 would meet the name 2 and the check would fail. The templates are
        // constexpr variables, and a throw reached during constant evaluation is a compile error,
        // so it never happens at run time.
        if (rows[index].Name != static_cast<int32_t>(index))
            throw "a template row stands where its item's name does not";
        // The order of the rows is also the order of the expanded items. ExpandTemplate relies on
        // it twice: it makes the item before the last one the default button, and it closes the
        // frame one row below the last item. The interface settings end with buttons on row 10, so
        // their frame's bottom is row 11 and the height asked for is 13.
        items[index] = rows[index].Item;
    }
    return items;
}

// Relabelled - the template with one item's label replaced.
template <size_t Count>
constexpr std::array<DialogTemplateItem, Count> Relabelled(const std::array<DialogTemplateItem, Count>& items,
                                                           int32_t item, Msg label)
{
    // Works on a copy, so the template passed in keeps its own label and both remain usable side
    // by side.
    std::array<DialogTemplateItem, Count> relabelled = items;
    // Kind, position, flags and index stay the same, so code written for PrintOptionsItem fits
    // both print templates. For the text template this changes only the check box at column 5, row
    // 11. An item outside the array would stop the build when the result is a constexpr variable,
    // as it is below.
    relabelled[static_cast<size_t>(item)].Label = label;
    return relabelled;
}
} // namespace

// The print options before printing files.
constexpr std::array<DialogTemplateItem, PrintOptionsItem::Count> PrintFilesTemplate =
    InItemOrder<PrintOptionsItem::Count>({
        Row(PrintOptionsItem::Frame, Box, 3, 1, 70, 0, Msg::PrintingTitle),
        Row(PrintOptionsItem::Subject, Text, 5, 2, 0, 0, Msg::Blank),
        Row(PrintOptionsItem::Printer, Text, 5, 3, 0, 0, Msg::Blank),
        Row(PrintOptionsItem::TopSeparator, Text, 5, 4, 0, ItemSeparator, Msg::Blank),
        Row(PrintOptionsItem::CharsPerLine, Number, 5, 5, 7, 0, Msg::Blank),
        Row(PrintOptionsItem::CharsPerLineLabel, Text, 9, 5, 0, 0, Msg::CharsPerLineLabel),
        Row(PrintOptionsItem::LinesPerPage, Number, 27, 5, 29, 0, Msg::Blank),
        Row(PrintOptionsItem::LinesPerPageLabel, Text, 31, 5, 0, 0, Msg::LinesPerPageLabel),
        Row(PrintOptionsItem::Copies, Number, 49, 5, 51, 0, Msg::Blank),
        Row(PrintOptionsItem::CopiesLabel, Text, 53, 5, 0, 0, Msg::CopiesLabel),
        Row(PrintOptionsItem::FormFeed, Check, 5, 6, 0, 0, Msg::FormFeedLabel),
        Row(PrintOptionsItem::ConvertData, Check, 5, 7, 0, 0, Msg::ConvertDataLabel),
        Row(PrintOptionsItem::SourceTable, Button, 9, 8, 0, 0, Msg::SourceTableButton),
        Row(PrintOptionsItem::SourceTableName, Text, 30, 8, 0, 0, Msg::Blank),
        Row(PrintOptionsItem::PrinterTable, Button, 9, 9, 0, 0, Msg::PrinterTableButton),
        Row(PrintOptionsItem::PrinterTableName, Text, 30, 9, 0, 0, Msg::Blank),
        Row(PrintOptionsItem::MiddleSeparator, Text, 5, 10, 0, ItemSeparator, Msg::Blank),
        Row(PrintOptionsItem::ModeFlag, Check, 5, 11, 0, 0, Msg::RawModeLabel),
        Row(PrintOptionsItem::PrintHeader, Check, 5, 12, 0, 0, Msg::PrintHeaderLabel),
        Row(PrintOptionsItem::BottomSeparator, Text, 5, 13, 0, ItemSeparator, Msg::Blank),
        Row(PrintOptionsItem::Print, Button, 0, 14, 0, ItemCentreGroup, Msg::PrintButton),
        Row(PrintOptionsItem::Cancel, Button, 0, 14, 0, ItemCentreGroup, Msg::CancelButton),
    });

// The print options before printing editor or viewer text: the rows for
// files, but the mode box is the block-only box (the viewer relabels it as
// the hex-dump box).
constexpr std::array<DialogTemplateItem, PrintOptionsItem::Count> PrintTextTemplate =
    Relabelled(PrintFilesTemplate, PrintOptionsItem::ModeFlag, Msg::SelectedBlockOnlyLabel);

// One printer's stored print options.
constexpr std::array<DialogTemplateItem, PrinterDefaultsItem::Count> PrinterDefaultsTemplate =
    InItemOrder<PrinterDefaultsItem::Count>({
        Row(PrinterDefaultsItem::Frame, Box, 3, 1, 70, 0, Msg::PrinterDefaultsTitle),
        Row(PrinterDefaultsItem::Printer, Text, 5, 2, 0, 0, Msg::Blank),
        Row(PrinterDefaultsItem::TopSeparator, Text, 5, 3, 0, ItemSeparator, Msg::Blank),
        Row(PrinterDefaultsItem::CharsPerLine, Number, 5, 4, 7, 0, Msg::Blank),
        Row(PrinterDefaultsItem::CharsPerLineLabel, Text, 9, 4, 0, 0, Msg::CharsPerLineLabel),
        Row(PrinterDefaultsItem::LinesPerPage, Number, 27, 4, 29, 0, Msg::Blank),
        Row(PrinterDefaultsItem::LinesPerPageLabel, Text, 31, 4, 0, 0, Msg::LinesPerPageLabel),
        Row(PrinterDefaultsItem::Copies, Number, 49, 4, 51, 0, Msg::Blank),
        Row(PrinterDefaultsItem::CopiesLabel, Text, 53, 4, 0, 0, Msg::CopiesLabel),
        Row(PrinterDefaultsItem::FormFeed, Check, 5, 5, 0, 0, Msg::FormFeedLabel),
        Row(PrinterDefaultsItem::ConvertData, Check, 5, 6, 0, 0, Msg::ConvertDataLabel),
        Row(PrinterDefaultsItem::SourceTable, Button, 9, 7, 0, 0, Msg::SourceTableButton),
        Row(PrinterDefaultsItem::SourceTableName, Text, 30, 7, 0, 0, Msg::Blank),
        Row(PrinterDefaultsItem::PrinterTable, Button, 9, 8, 0, 0, Msg::PrinterTableButton),
        Row(PrinterDefaultsItem::PrinterTableName, Text, 30, 8, 0, 0, Msg::Blank),
        Row(PrinterDefaultsItem::MiddleSeparator, Text, 5, 9, 0, ItemSeparator, Msg::Blank),
        Row(PrinterDefaultsItem::PrintBefore, Check, 5, 10, 0, 0, Msg::PrintBeforeLabel),
        Row(PrinterDefaultsItem::PrintBeforeData, Edit, 9, 11, 68, 0, Msg::Blank),
        Row(PrinterDefaultsItem::PrintAfter, Check, 5, 12, 0, 0, Msg::PrintAfterLabel),
        Row(PrinterDefaultsItem::PrintAfterData, Edit, 9, 13, 68, 0, Msg::Blank),
        Row(PrinterDefaultsItem::BottomSeparator, Text, 5, 14, 0, ItemSeparator, Msg::Blank),
        Row(PrinterDefaultsItem::Save, Button, 0, 15, 0, ItemCentreGroup, Msg::SaveButton),
        Row(PrinterDefaultsItem::Cancel, Button, 0, 15, 0, ItemCentreGroup, Msg::CancelButton),
    });

// The interface settings.
constexpr std::array<DialogTemplateItem, InterfaceSettingsItem::Count> InterfaceSettingsTemplate =
    InItemOrder<InterfaceSettingsItem::Count>({
        Row(InterfaceSettingsItem::Frame, Box, 3, 1, 70, 0, Msg::InterfaceSettingsTitle),
        Row(InterfaceSettingsItem::AddToDisksMenu, Check, 5, 2, 0, 0, Msg::AddToDisksMenuLabel),
        Row(InterfaceSettingsItem::DisksMenuNumber, Number, 7, 3, 7, 0, Msg::Blank),
        Row(InterfaceSettingsItem::DisksMenuNumberLabel, Text, 9, 3, 0, 0, Msg::DisksMenuNumberLabel),
        Row(InterfaceSettingsItem::TopSeparator, Text, 5, 4, 0, ItemSeparator, Msg::Blank),
        Row(InterfaceSettingsItem::ViewMode, Number, 5, 5, 7, 0, Msg::Blank),
        Row(InterfaceSettingsItem::ViewModeLabel, Text, 9, 5, 0, 0, Msg::ViewModeLabel),
        Row(InterfaceSettingsItem::OpenAfterCommandPrint, Check, 5, 6, 0, 0, Msg::OpenAfterCommandPrintLabel),
        Row(InterfaceSettingsItem::Monitor, Check, 5, 7, 0, 0, Msg::MonitorLabel),
        Row(InterfaceSettingsItem::ShowDialog, Check, 5, 8, 0, 0, Msg::ShowDialogLabel),
        Row(InterfaceSettingsItem::BottomSeparator, Text, 5, 9, 0, ItemSeparator, Msg::Blank),
        Row(InterfaceSettingsItem::Save, Button, 0, 10, 0, ItemCentreGroup, Msg::SaveButton),
        Row(InterfaceSettingsItem::Cancel, Button, 0, 10, 0, ItemCentreGroup, Msg::CancelButton),
    });

// A new local printer; its port field keeps the history "QuilletPort".
constexpr std::array<DialogTemplateItem, AddPrinterItem::Count> AddPrinterTemplate =
    InItemOrder<AddPrinterItem::Count>({
        Row(AddPrinterItem::Frame, Box, 3, 1, 70, 0, Msg::AddPrinterTitle),
        Row(AddPrinterItem::NameLabel, Text, 5, 2, 0, 0, Msg::NewPrinterNameLabel),
        Row(AddPrinterItem::Name, Edit, 23, 2, 68, 0, Msg::Blank),
        Row(AddPrinterItem::CommentLabel, Text, 5, 3, 0, 0, Msg::NewPrinterCommentLabel),
        Row(AddPrinterItem::Comment, Edit, 23, 3, 68, 0, Msg::Blank),
        Row(AddPrinterItem::TopSeparator, Text, 5, 4, 0, ItemSeparator, Msg::Blank),
        Row(AddPrinterItem::PortLabel, Text, 5, 5, 0, 0, Msg::NewPrinterPortLabel),
        Row(AddPrinterItem::Port, Edit, 23, 5, 63, ItemHistory, Msg::Blank),
        Row(AddPrinterItem::ChooseNetworkPort, Button, 66, 5, 68, ItemNoBrackets, Msg::Blank),
        Row(AddPrinterItem::DriverLabel, Text, 5, 6, 0, 0, Msg::NewPrinterDriverLabel),
        Row(AddPrinterItem::Driver, Combo, 23, 6, 63, ItemDropDownList, Msg::Blank),
        Row(AddPrinterItem::ProcessorLabel, Text, 5, 7, 0, 0, Msg::NewPrinterProcessorLabel),
        Row(AddPrinterItem::Processor, Combo, 23, 7, 63, ItemDropDownList, Msg::Blank),
        Row(AddPrinterItem::BottomSeparator, Text, 5, 8, 0, ItemSeparator, Msg::Blank),
        Row(AddPrinterItem::Add, Button, 0, 9, 0, ItemCentreGroup, Msg::AddButton),
        Row(AddPrinterItem::Cancel, Button, 0, 9, 0, ItemCentreGroup, Msg::CancelButton),
    });

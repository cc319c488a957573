// Compact dialog descriptions, their expansion into the host's dialog items
// and the one way every plain dialog is shown.
//
// Every dialog spans columns 3 to 70 from row 1, so all of them are 74
// columns wide and as high as their button row + 3.
#include "DialogTemplates.h"

#include <utility>

#include "Host.h"
#include "MemoryBlocks.h"
#include "TextRoutines.h"

const char* const HelpPrint = "prnPrint";
const char* const HelpConfig = "mnuConfig";
const char* const HelpAdd = "prnAdd";

static_assert(sizeof(DialogTemplateItem) == 28, "seven 32-bit fields");

// The item kinds as the templates below spell them.
namespace {
constexpr int32_t Text = DialogText;
constexpr int32_t Box = DialogDoubleBox;
constexpr int32_t Edit = DialogEdit;
constexpr int32_t Number = DialogFixedEdit;
constexpr int32_t Button = DialogButton;
constexpr int32_t Check = DialogCheckBox;
constexpr int32_t Combo = DialogComboBox;
} // namespace

// The print options before printing files; item 17 is the raw-mode box.
const DialogTemplateItem PrintFilesTemplate[PrintOptionsItemCount] = {
    {0, Box, 3, 1, 70, 0, 16},
    {0, Text, 5, 2, 0, 0, 0},                   // what is printed
    {0, Text, 5, 3, 0, 0, 0},                   // printer name
    {0, Text, 5, 4, 0, ItemSeparator, 0},
    {0, Number, 5, 5, 7, 0, 0},                 // CharsPerLine
    {0, Text, 9, 5, 0, 0, 141},
    {0, Number, 27, 5, 29, 0, 0},               // LinesPerPage
    {0, Text, 31, 5, 0, 0, 140},
    {0, Number, 49, 5, 51, 0, 0},               // Copies
    {0, Text, 53, 5, 0, 0, 142},
    {0, Check, 5, 6, 0, 0, 71},                 // FormFeed
    {0, Check, 5, 7, 0, 0, 72},                 // ConvertData
    {0, Button, 9, 8, 0, 0, 73},                // source table menu
    {0, Text, 30, 8, 0, 0, 0},                  // source table name
    {0, Button, 9, 9, 0, 0, 74},                // printer table menu
    {0, Text, 30, 9, 0, 0, 0},                  // printer table name
    {0, Text, 5, 10, 0, ItemSeparator, 0},
    {0, Check, 5, 11, 0, 0, 146},               // mode flag: raw
    {0, Check, 5, 12, 0, 0, 147},               // PrintHeader
    {0, Text, 5, 13, 0, ItemSeparator, 0},
    {0, Button, 0, 14, 0, ItemCentreGroup, 5},  // print
    {0, Button, 0, 14, 0, ItemCentreGroup, 2},  // cancel
};

// The print options before printing editor or viewer text; item 17 is the
// block-only box (the viewer relabels it as the hex-dump box).
const DialogTemplateItem PrintTextTemplate[PrintOptionsItemCount] = {
    {0, Box, 3, 1, 70, 0, 16},
    {0, Text, 5, 2, 0, 0, 0},
    {0, Text, 5, 3, 0, 0, 0},
    {0, Text, 5, 4, 0, ItemSeparator, 0},
    {0, Number, 5, 5, 7, 0, 0},
    {0, Text, 9, 5, 0, 0, 141},
    {0, Number, 27, 5, 29, 0, 0},
    {0, Text, 31, 5, 0, 0, 140},
    {0, Number, 49, 5, 51, 0, 0},
    {0, Text, 53, 5, 0, 0, 142},
    {0, Check, 5, 6, 0, 0, 71},
    {0, Check, 5, 7, 0, 0, 72},
    {0, Button, 9, 8, 0, 0, 73},
    {0, Text, 30, 8, 0, 0, 0},
    {0, Button, 9, 9, 0, 0, 74},
    {0, Text, 30, 9, 0, 0, 0},
    {0, Text, 5, 10, 0, ItemSeparator, 0},
    {0, Check, 5, 11, 0, 0, 79},                // mode flag: block only / hex dump
    {0, Check, 5, 12, 0, 0, 147},
    {0, Text, 5, 13, 0, ItemSeparator, 0},
    {0, Button, 0, 14, 0, ItemCentreGroup, 5},
    {0, Button, 0, 14, 0, ItemCentreGroup, 2},
};

// One printer's stored print options.
const DialogTemplateItem PrinterDefaultsTemplate[PrinterDefaultsItemCount] = {
    {0, Box, 3, 1, 70, 0, 68},
    {0, Text, 5, 2, 0, 0, 0},                   // printer name
    {0, Text, 5, 3, 0, ItemSeparator, 0},
    {0, Number, 5, 4, 7, 0, 0},                 // CharsPerLine
    {0, Text, 9, 4, 0, 0, 141},
    {0, Number, 27, 4, 29, 0, 0},               // LinesPerPage
    {0, Text, 31, 4, 0, 0, 140},
    {0, Number, 49, 4, 51, 0, 0},               // Copies
    {0, Text, 53, 4, 0, 0, 142},
    {0, Check, 5, 5, 0, 0, 71},                 // FormFeed
    {0, Check, 5, 6, 0, 0, 72},                 // ConvertData
    {0, Button, 9, 7, 0, 0, 73},                // source table menu
    {0, Text, 30, 7, 0, 0, 0},
    {0, Button, 9, 8, 0, 0, 74},                // printer table menu
    {0, Text, 30, 8, 0, 0, 0},
    {0, Text, 5, 9, 0, ItemSeparator, 0},
    {0, Check, 5, 10, 0, 0, 105},               // PrintBefore
    {0, Edit, 9, 11, 68, 0, 0},                 // PrintBeforeData
    {0, Check, 5, 12, 0, 0, 106},               // PrintAfter
    {0, Edit, 9, 13, 68, 0, 0},                 // PrintAfterData
    {0, Text, 5, 14, 0, ItemSeparator, 0},
    {0, Button, 0, 15, 0, ItemCentreGroup, 6},  // save
    {0, Button, 0, 15, 0, ItemCentreGroup, 2},  // cancel
};

// The interface settings.
const DialogTemplateItem InterfaceSettingsTemplate[InterfaceSettingsItemCount] = {
    {0, Box, 3, 1, 70, 0, 67},
    {0, Check, 5, 2, 0, 0, 75},                 // AddToDisksMenu
    {0, Number, 7, 3, 7, 0, 0},                 // DisksMenuNumber, one digit
    {0, Text, 9, 3, 0, 0, 76},
    {0, Text, 5, 4, 0, ItemSeparator, 0},
    {0, Number, 5, 5, 7, 0, 0},                 // ViewMode
    {0, Text, 9, 5, 0, 0, 77},
    {0, Check, 5, 6, 0, 0, 78},                 // OpenAfterCmdPrint
    {0, Check, 5, 7, 0, 0, 81},                 // Monitor
    {0, Check, 5, 8, 0, 0, 145},                // ShowDialog
    {0, Text, 5, 9, 0, ItemSeparator, 0},
    {0, Button, 0, 10, 0, ItemCentreGroup, 6},  // save
    {0, Button, 0, 10, 0, ItemCentreGroup, 2},  // cancel
};

// A new local printer.
const DialogTemplateItem AddPrinterTemplate[AddPrinterItemCount] = {
    {0, Box, 3, 1, 70, 0, 87},
    {0, Text, 5, 2, 0, 0, 88},
    {0, Edit, 23, 2, 68, 0, 0},                 // printer name
    {0, Text, 5, 3, 0, 0, 89},
    {0, Edit, 23, 3, 68, 0, 0},                 // comment
    {0, Text, 5, 4, 0, ItemSeparator, 0},
    {0, Text, 5, 5, 0, 0, 90},
    {0, Edit, 23, 5, 63, ItemHistory, 0},       // port, history "QuilletPort"
    {0, Button, 66, 5, 68, ItemNoBrackets, 0},  // "(?)": a network printer as port
    {0, Text, 5, 6, 0, 0, 91},
    {0, Combo, 23, 6, 63, ItemDropDownList, 0}, // drivers
    {0, Text, 5, 7, 0, 0, 92},
    {0, Combo, 23, 7, 63, ItemDropDownList, 0}, // print processors
    {0, Text, 5, 8, 0, ItemSeparator, 0},
    {0, Button, 0, 9, 0, ItemCentreGroup, 93},  // add
    {0, Button, 0, 9, 0, ItemCentreGroup, 2},   // cancel
};

DialogItems::~DialogItems()
{
    Release();
}

DialogItems::DialogItems(DialogItems&& other) noexcept
    : m_items(std::exchange(other.m_items, nullptr)), m_count(std::exchange(other.m_count, 0))
{
}

DialogItems& DialogItems::operator=(DialogItems&& other) noexcept
{
    if (this != &other) {
        Release();
        m_items = std::exchange(other.m_items, nullptr);
        m_count = std::exchange(other.m_count, 0);
    }
    return *this;
}

// Release - a failed free can only mean a damaged heap; a destructor that
// throws would end the host's process, so it is swallowed.
void DialogItems::Release()
{
    try {
        FreeBlock(m_items);
    } catch (...) {
    }
    m_items = nullptr;
    m_count = 0;
}

int32_t DialogItems::Width() const
{
    return m_count > 0 ? m_items[0].Right + 4 : 0;
}

int32_t DialogItems::Height() const
{
    return m_count > 0 ? m_items[0].Bottom + 2 : 0;
}

// ExpandTemplate - expands a template into a new block of host items.
//
// Every item gets the text of its message, message 0 included, so that the
// program's blank (not whatever the host keeps for an empty text) shows on
// separators and unlabelled items. Indexes that would fall outside a very
// short template mark nothing. Returns no items for a count below 1. Raises
// SystemError when the block cannot be allocated.
DialogItems ExpandTemplate(const DialogTemplateItem* items, int32_t count, int32_t focusIndex,
                           int32_t defaultButtonIndex)
{
    DialogItems expanded;
    if (count < 1)
        return expanded;
    AllocBlock(expanded.m_items, static_cast<size_t>(count) * sizeof(DialogItem));
    expanded.m_count = count;

    for (int32_t i = 0; i < count; ++i) {
        DialogItem& item = expanded[i];
        item.Kind = items[i].Kind;
        item.Left = items[i].Left;
        item.Top = items[i].Top;
        item.Right = items[i].Right;
        item.ItemFlags = items[i].ItemFlags;
        CopyToField(item.Text, sizeof item.Text, LangString(items[i].MessageNumber));
    }

    // 0 asks for the usual places: the first bottom button, and item 2, the
    // first item after the frame and the title line of most dialogs.
    if (defaultButtonIndex <= 0 || defaultButtonIndex >= count)
        defaultButtonIndex = count - 2;
    if (defaultButtonIndex >= 0)
        expanded[defaultButtonIndex].IsDefault = -1;
    if (focusIndex <= 0 || focusIndex >= count)
        focusIndex = 2;
    if (focusIndex < count)
        expanded[focusIndex].Focused = 1;

    expanded[0].Bottom = items[count - 1].Top + 1;
    return expanded;
}

// RunTemplateDialog - the host centres the dialog (left and top -1); its
// size comes from the frame so that the frame sits two columns and one row
// inside the dialog's edge.
int32_t RunTemplateDialog(const char* helpTopic, DialogItem* items, int32_t count)
{
    if (items == nullptr || count < 1)
        return -1;
    return HostRunDialog(items[0].Right + 4, items[0].Bottom + 2, helpTopic, items, count);
}

int32_t RunTemplateDialog(const char* helpTopic, DialogItems& items)
{
    return RunTemplateDialog(helpTopic, items.Get(), items.Count());
}

// Compact dialog descriptions: the rows of every dialog the program shows.
//
// Every dialog spans columns 3 to 70 from row 1, so all of them are 74
// columns wide and as high as their button row + 3.
#include "DialogTemplates.h"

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

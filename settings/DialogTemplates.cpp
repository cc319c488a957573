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
    {0, Box, 3, 1, 70, 0, Msg::PrintingTitle},
    {0, Text, 5, 2, 0, 0, Msg::Blank},                   // what is printed
    {0, Text, 5, 3, 0, 0, Msg::Blank},                   // printer name
    {0, Text, 5, 4, 0, ItemSeparator, Msg::Blank},
    {0, Number, 5, 5, 7, 0, Msg::Blank},                 // CharsPerLine
    {0, Text, 9, 5, 0, 0, Msg::CharsPerLineLabel},
    {0, Number, 27, 5, 29, 0, Msg::Blank},               // LinesPerPage
    {0, Text, 31, 5, 0, 0, Msg::LinesPerPageLabel},
    {0, Number, 49, 5, 51, 0, Msg::Blank},               // Copies
    {0, Text, 53, 5, 0, 0, Msg::CopiesLabel},
    {0, Check, 5, 6, 0, 0, Msg::FormFeedLabel},                 // FormFeed
    {0, Check, 5, 7, 0, 0, Msg::ConvertDataLabel},                 // ConvertData
    {0, Button, 9, 8, 0, 0, Msg::SourceTableButton},                // source table menu
    {0, Text, 30, 8, 0, 0, Msg::Blank},                  // source table name
    {0, Button, 9, 9, 0, 0, Msg::PrinterTableButton},                // printer table menu
    {0, Text, 30, 9, 0, 0, Msg::Blank},                  // printer table name
    {0, Text, 5, 10, 0, ItemSeparator, Msg::Blank},
    {0, Check, 5, 11, 0, 0, Msg::RawModeLabel},               // mode flag: raw
    {0, Check, 5, 12, 0, 0, Msg::PrintHeaderLabel},               // PrintHeader
    {0, Text, 5, 13, 0, ItemSeparator, Msg::Blank},
    {0, Button, 0, 14, 0, ItemCentreGroup, Msg::PrintButton},  // print
    {0, Button, 0, 14, 0, ItemCentreGroup, Msg::CancelButton},  // cancel
};

// The print options before printing editor or viewer text; item 17 is the
// block-only box (the viewer relabels it as the hex-dump box).
const DialogTemplateItem PrintTextTemplate[PrintOptionsItemCount] = {
    {0, Box, 3, 1, 70, 0, Msg::PrintingTitle},
    {0, Text, 5, 2, 0, 0, Msg::Blank},
    {0, Text, 5, 3, 0, 0, Msg::Blank},
    {0, Text, 5, 4, 0, ItemSeparator, Msg::Blank},
    {0, Number, 5, 5, 7, 0, Msg::Blank},
    {0, Text, 9, 5, 0, 0, Msg::CharsPerLineLabel},
    {0, Number, 27, 5, 29, 0, Msg::Blank},
    {0, Text, 31, 5, 0, 0, Msg::LinesPerPageLabel},
    {0, Number, 49, 5, 51, 0, Msg::Blank},
    {0, Text, 53, 5, 0, 0, Msg::CopiesLabel},
    {0, Check, 5, 6, 0, 0, Msg::FormFeedLabel},
    {0, Check, 5, 7, 0, 0, Msg::ConvertDataLabel},
    {0, Button, 9, 8, 0, 0, Msg::SourceTableButton},
    {0, Text, 30, 8, 0, 0, Msg::Blank},
    {0, Button, 9, 9, 0, 0, Msg::PrinterTableButton},
    {0, Text, 30, 9, 0, 0, Msg::Blank},
    {0, Text, 5, 10, 0, ItemSeparator, Msg::Blank},
    {0, Check, 5, 11, 0, 0, Msg::SelectedBlockOnlyLabel},                // mode flag: block only / hex dump
    {0, Check, 5, 12, 0, 0, Msg::PrintHeaderLabel},
    {0, Text, 5, 13, 0, ItemSeparator, Msg::Blank},
    {0, Button, 0, 14, 0, ItemCentreGroup, Msg::PrintButton},
    {0, Button, 0, 14, 0, ItemCentreGroup, Msg::CancelButton},
};

// One printer's stored print options.
const DialogTemplateItem PrinterDefaultsTemplate[PrinterDefaultsItemCount] = {
    {0, Box, 3, 1, 70, 0, Msg::PrinterDefaultsTitle},
    {0, Text, 5, 2, 0, 0, Msg::Blank},                   // printer name
    {0, Text, 5, 3, 0, ItemSeparator, Msg::Blank},
    {0, Number, 5, 4, 7, 0, Msg::Blank},                 // CharsPerLine
    {0, Text, 9, 4, 0, 0, Msg::CharsPerLineLabel},
    {0, Number, 27, 4, 29, 0, Msg::Blank},               // LinesPerPage
    {0, Text, 31, 4, 0, 0, Msg::LinesPerPageLabel},
    {0, Number, 49, 4, 51, 0, Msg::Blank},               // Copies
    {0, Text, 53, 4, 0, 0, Msg::CopiesLabel},
    {0, Check, 5, 5, 0, 0, Msg::FormFeedLabel},                 // FormFeed
    {0, Check, 5, 6, 0, 0, Msg::ConvertDataLabel},                 // ConvertData
    {0, Button, 9, 7, 0, 0, Msg::SourceTableButton},                // source table menu
    {0, Text, 30, 7, 0, 0, Msg::Blank},
    {0, Button, 9, 8, 0, 0, Msg::PrinterTableButton},                // printer table menu
    {0, Text, 30, 8, 0, 0, Msg::Blank},
    {0, Text, 5, 9, 0, ItemSeparator, Msg::Blank},
    {0, Check, 5, 10, 0, 0, Msg::PrintBeforeLabel},               // PrintBefore
    {0, Edit, 9, 11, 68, 0, Msg::Blank},                 // PrintBeforeData
    {0, Check, 5, 12, 0, 0, Msg::PrintAfterLabel},               // PrintAfter
    {0, Edit, 9, 13, 68, 0, Msg::Blank},                 // PrintAfterData
    {0, Text, 5, 14, 0, ItemSeparator, Msg::Blank},
    {0, Button, 0, 15, 0, ItemCentreGroup, Msg::SaveButton},  // save
    {0, Button, 0, 15, 0, ItemCentreGroup, Msg::CancelButton},  // cancel
};

// The interface settings.
const DialogTemplateItem InterfaceSettingsTemplate[InterfaceSettingsItemCount] = {
    {0, Box, 3, 1, 70, 0, Msg::InterfaceSettingsTitle},
    {0, Check, 5, 2, 0, 0, Msg::AddToDisksMenuLabel},                 // AddToDisksMenu
    {0, Number, 7, 3, 7, 0, Msg::Blank},                 // DisksMenuNumber, one digit
    {0, Text, 9, 3, 0, 0, Msg::DisksMenuNumberLabel},
    {0, Text, 5, 4, 0, ItemSeparator, Msg::Blank},
    {0, Number, 5, 5, 7, 0, Msg::Blank},                 // ViewMode
    {0, Text, 9, 5, 0, 0, Msg::ViewModeLabel},
    {0, Check, 5, 6, 0, 0, Msg::OpenAfterCommandPrintLabel},                 // OpenAfterCmdPrint
    {0, Check, 5, 7, 0, 0, Msg::MonitorLabel},                 // Monitor
    {0, Check, 5, 8, 0, 0, Msg::ShowDialogLabel},                // ShowDialog
    {0, Text, 5, 9, 0, ItemSeparator, Msg::Blank},
    {0, Button, 0, 10, 0, ItemCentreGroup, Msg::SaveButton},  // save
    {0, Button, 0, 10, 0, ItemCentreGroup, Msg::CancelButton},  // cancel
};

// A new local printer.
const DialogTemplateItem AddPrinterTemplate[AddPrinterItemCount] = {
    {0, Box, 3, 1, 70, 0, Msg::AddPrinterTitle},
    {0, Text, 5, 2, 0, 0, Msg::NewPrinterNameLabel},
    {0, Edit, 23, 2, 68, 0, Msg::Blank},                 // printer name
    {0, Text, 5, 3, 0, 0, Msg::NewPrinterCommentLabel},
    {0, Edit, 23, 3, 68, 0, Msg::Blank},                 // comment
    {0, Text, 5, 4, 0, ItemSeparator, Msg::Blank},
    {0, Text, 5, 5, 0, 0, Msg::NewPrinterPortLabel},
    {0, Edit, 23, 5, 63, ItemHistory, Msg::Blank},       // port, history "QuilletPort"
    {0, Button, 66, 5, 68, ItemNoBrackets, Msg::Blank},  // "(?)": a network printer as port
    {0, Text, 5, 6, 0, 0, Msg::NewPrinterDriverLabel},
    {0, Combo, 23, 6, 63, ItemDropDownList, Msg::Blank}, // drivers
    {0, Text, 5, 7, 0, 0, Msg::NewPrinterProcessorLabel},
    {0, Combo, 23, 7, 63, ItemDropDownList, Msg::Blank}, // print processors
    {0, Text, 5, 8, 0, ItemSeparator, Msg::Blank},
    {0, Button, 0, 9, 0, ItemCentreGroup, Msg::AddButton},  // add
    {0, Button, 0, 9, 0, ItemCentreGroup, Msg::CancelButton},   // cancel
};

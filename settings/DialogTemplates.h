// Compact dialog descriptions: the rows of every dialog the program shows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "DialogItemNames.h"
#include "HostRecords.h"
#include "LanguageMessages.h"

// One item of a dialog as the program describes it: only what differs from
// item to item. The expansion fills the rest of the host's DialogItem.
struct DialogTemplateItem
{
    int32_t TemplateId;      // 0 in every template; not read
    int32_t Kind;            // DialogItemKind
    int32_t Left;            // column from the dialog's left edge
    int32_t Top;             // row from the dialog's top edge
    int32_t Right;           // 0 where the host sizes the item from its text
    uint32_t ItemFlags;      // host flag bits below
    Msg Label;               // language message of the label; Msg::Blank for none
};

// Host flag bits the templates use.
constexpr uint32_t ItemSeparator = 0x10200;     // text: a line across the frame
constexpr uint32_t ItemCentreGroup = 0x4000;    // button: centred with its row
constexpr uint32_t ItemNoBrackets = 0x8000;     // button: drawn without brackets
constexpr uint32_t ItemHistory = 0x240000;      // edit: history, last entry preset
constexpr uint32_t ItemDropDownList = 0x100000; // combo box: choose only, no typing

// Help topics of the dialogs.
extern const char* const HelpPrint;    // "prnPrint": both print options dialogs
extern const char* const HelpConfig;   // "mnuConfig": both settings dialogs
extern const char* const HelpAdd;      // "prnAdd": the add-printer dialog

// The five templates, their items named in DialogItemNames.h. Item 0 of
// each is the frame with the title, the last two are the buttons of the
// bottom row.
constexpr int32_t PrintOptionsItemCount = PrintOptionsItem::Count;
constexpr int32_t PrinterDefaultsItemCount = PrinterDefaultsItem::Count;
constexpr int32_t InterfaceSettingsItemCount = InterfaceSettingsItem::Count;
constexpr int32_t AddPrinterItemCount = AddPrinterItem::Count;

extern const std::array<DialogTemplateItem, PrintOptionsItemCount> PrintFilesTemplate;
extern const std::array<DialogTemplateItem, PrintOptionsItemCount> PrintTextTemplate;
extern const std::array<DialogTemplateItem, PrinterDefaultsItemCount> PrinterDefaultsTemplate;
extern const std::array<DialogTemplateItem, InterfaceSettingsItemCount> InterfaceSettingsTemplate;
extern const std::array<DialogTemplateItem, AddPrinterItemCount> AddPrinterTemplate;

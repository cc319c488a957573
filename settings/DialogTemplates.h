// Compact dialog descriptions, their expansion into the host's dialog items
// and the one way every plain dialog is shown.
#pragma once

#include <cstddef>
#include <cstdint>

#include "HostRecords.h"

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
    int32_t MessageNumber;   // language message of the label; 0 for none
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

// The five templates. Item 0 of each is the frame with the title, the last
// two are the buttons of the bottom row.
constexpr int32_t PrintOptionsItemCount = 22;
constexpr int32_t PrinterDefaultsItemCount = 23;
constexpr int32_t InterfaceSettingsItemCount = 13;
constexpr int32_t AddPrinterItemCount = 16;

extern const DialogTemplateItem PrintFilesTemplate[PrintOptionsItemCount];
extern const DialogTemplateItem PrintTextTemplate[PrintOptionsItemCount];
extern const DialogTemplateItem PrinterDefaultsTemplate[PrinterDefaultsItemCount];
extern const DialogTemplateItem InterfaceSettingsTemplate[InterfaceSettingsItemCount];
extern const DialogTemplateItem AddPrinterTemplate[AddPrinterItemCount];

// The expanded items of one dialog: one zero-filled block of the private
// heap, freed on every way out. Move-only.
class DialogItems
{
public:
    DialogItems() = default;
    ~DialogItems();
    DialogItems(DialogItems&& other) noexcept;
    DialogItems& operator=(DialogItems&& other) noexcept;
    DialogItems(const DialogItems&) = delete;
    DialogItems& operator=(const DialogItems&) = delete;

    DialogItem* Get() const { return m_items; }
    int32_t Count() const { return m_count; }
    DialogItem& operator[](int32_t index) const { return m_items[index]; }

    // The dialog's size as the host is asked for it: the frame's right
    // column + 4 and its bottom row + 2 (0 without items).
    int32_t Width() const;
    int32_t Height() const;

private:
    friend DialogItems ExpandTemplate(const DialogTemplateItem*, int32_t, int32_t, int32_t);
    void Release();

    DialogItem* m_items = nullptr;
    int32_t m_count = 0;
};

// Expands count template items into host dialog items: kind, position and
// flags copied, every label (message 0 included) fetched from the language
// file, the focus and the default button marked, the frame closed on the
// row below the last item. A focus index of 0 or one not below count gives
// item 2 the focus; such a default-button index makes item count - 2 the
// default. Raises SystemError when the block cannot be had; no items then.
DialogItems ExpandTemplate(const DialogTemplateItem* items, int32_t count, int32_t focusIndex,
                           int32_t defaultButtonIndex);

template <size_t Count>
DialogItems ExpandTemplate(const DialogTemplateItem (&items)[Count], int32_t focusIndex, int32_t defaultButtonIndex)
{
    return ExpandTemplate(items, static_cast<int32_t>(Count), focusIndex, defaultButtonIndex);
}

// Shows expanded items centred on the screen, sized from their frame (item
// 0). Returns the index of the item that closed the dialog, or -1 when it
// was cancelled (Esc, or a host without the dialog service).
int32_t RunTemplateDialog(const char* helpTopic, DialogItem* items, int32_t count);
int32_t RunTemplateDialog(const char* helpTopic, DialogItems& items);

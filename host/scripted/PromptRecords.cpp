// The records' readings of what they hold.
#include "PromptRecords.h"

#include <algorithm>

#include "FixedText.h"

namespace {

// Marks an edit line whose State points at a history name; ScriptedDialogs.cpp tests the same bit,
// so the two values must agree.
constexpr uint32_t DialogHistoryFlag = 0x40000;

} // namespace

std::vector<std::string> MessageBoxRecord::Text() const
{
    const size_t end = Lines.size() >= static_cast<size_t>(ButtonCount) ? Lines.size() - ButtonCount : 0;
    return end > 1 ? std::vector<std::string>(Lines.begin() + 1, Lines.begin() + end) : std::vector<std::string>();
}

std::vector<std::string> MessageBoxRecord::Buttons() const
{
    // Capped so that a count above the number of lines cannot step back past the first line.
    const size_t count = std::min(Lines.size(), static_cast<size_t>(ButtonCount));
    return std::vector<std::string>(Lines.end() - count, Lines.end());
}

std::vector<int32_t> MenuRecord::SelectedEntries() const
{
    std::vector<int32_t> selected;
    for (size_t i = 0; i < Entries.size(); ++i)
        if (Entries[i].Selected)
            selected.push_back(static_cast<int32_t>(i));
    return selected;
}

// Texts are copied, so the record keeps them as they were when the plug-in later changes its
// items.
DialogItemRecord DialogItemRecord::From(const DialogItem& item)
{
    DialogItemRecord record;
    record.Kind = item.Kind;
    record.Left = item.Left;
    record.Top = item.Top;
    record.Right = item.Right;
    record.Bottom = item.Bottom;
    record.Focused = item.Focused;
    record.State = item.State;
    record.Flags = item.ItemFlags;
    record.IsDefault = item.IsDefault;
    record.Text = FieldText(item.Text, sizeof(item.Text));
    // State is a pointer or a plain number depending on the item, so kind and flag are checked
    // before it is followed.
    if (item.Kind == DialogEdit && (item.ItemFlags & DialogHistoryFlag) && item.State != 0)
        record.History = reinterpret_cast<const char*>(item.State);
    if (item.Kind == DialogComboBox && item.State != 0) {
        const HostList* list = reinterpret_cast<const HostList*>(item.State);
        for (int32_t i = 0; list->Items != nullptr && i < list->ItemsNumber; ++i)
            record.List.push_back({FieldText(list->Items[i].Text, sizeof(list->Items[i].Text)),
                                   (list->Items[i].Flags & ListEntrySelected) != 0});
    }
    return record;
}

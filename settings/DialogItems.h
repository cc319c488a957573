// The expansion of a dialog template into the host's dialog items.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "DialogTemplates.h"
#include "HostRecords.h"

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
// flags copied, every label (Msg::Blank included) fetched from the language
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

template <size_t Count>
DialogItems ExpandTemplate(const std::array<DialogTemplateItem, Count>& items, int32_t focusIndex,
                           int32_t defaultButtonIndex)
{
    return ExpandTemplate(items.data(), static_cast<int32_t>(Count), focusIndex, defaultButtonIndex);
}

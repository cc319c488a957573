// The expansion of a dialog template into the host's dialog items.
#include "DialogItems.h"

#include <utility>

#include "Host.h"
#include "MemoryBlocks.h"
#include "TextRoutines.h"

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
// Every item gets the text of its label, Msg::Blank included, so that the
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
        CopyToField(item.Text, sizeof item.Text, LangString(items[i].Label));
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

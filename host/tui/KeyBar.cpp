// The key bar.
#include "KeyBar.h"

#include <algorithm>

namespace {

constexpr int Keys = 12;
// Labels are shortened to this many characters before keys are left out.
constexpr int ReadableLabel = 4;

std::vector<KeyBarSlot> g_shown;

// What a slot needs: its number, its label and one blank after it.
int NaturalWidth(const KeyBarSlot& slot)
{
    return static_cast<int>(std::to_string(slot.Number).size() + slot.Label.size()) + 1;
}

int TotalWidth(const std::vector<KeyBarSlot>& slots)
{
    int total = 0;
    for (const KeyBarSlot& slot : slots)
        total += NaturalWidth(slot);
    return total;
}

// Shortens the longest labels, one character at a time, down to shortest.
void ShortenLabels(std::vector<KeyBarSlot>& slots, int width, size_t shortest)
{
    while (TotalWidth(slots) > width) {
        auto longest = std::max_element(slots.begin(), slots.end(), [](const KeyBarSlot& a, const KeyBarSlot& b) {
            return a.Label.size() < b.Label.size();
        });
        if (longest == slots.end() || longest->Label.size() <= shortest)
            return;
        longest->Label.pop_back();
    }
}

} // namespace

std::vector<KeyBarSlot> KeyBarLayout(int width, const std::string (&labels)[12])
{
    std::vector<KeyBarSlot> slots;
    for (int key = 0; key < Keys; ++key) {
        KeyBarSlot slot;
        slot.Number = key + 1;
        slot.Label = labels[key];
        slots.push_back(slot);
    }
    // The same width for all while every label fits into it.
    const int equal = width / Keys;
    int widest = 0;
    for (const KeyBarSlot& slot : slots)
        widest = std::max(widest, NaturalWidth(slot));
    if (widest <= equal) {
        for (KeyBarSlot& slot : slots) {
            slot.X = (slot.Number - 1) * equal;
            slot.Width = slot.Number == Keys ? width - slot.X : equal;
        }
        return slots;
    }
    // Else each as wide as it needs: shortened labels first, then fewer
    // keys, then shorter labels still.
    ShortenLabels(slots, width, ReadableLabel);
    while (TotalWidth(slots) > width && slots.size() > 10)
        slots.pop_back();
    ShortenLabels(slots, width, 1);
    while (TotalWidth(slots) > width && slots.size() > 1)
        slots.pop_back();
    // The room left is shared out, so the bar spans the row.
    const int spare = std::max(0, width - TotalWidth(slots));
    const int count = static_cast<int>(slots.size());
    int x = 0;
    for (int i = 0; i < count; ++i) {
        KeyBarSlot& slot = slots[i];
        slot.X = x;
        slot.Width = NaturalWidth(slot) + spare / count + (i < spare % count ? 1 : 0);
        x += slot.Width;
    }
    return slots;
}

void DrawKeyBar(TerminalScreen& screen, const std::string (&labels)[12])
{
    const int y = screen.Height() - 1;
    g_shown = KeyBarLayout(screen.Width(), labels);
    screen.Fill(0, y, screen.Width(), 1, Paint::KeyNumber);
    for (const KeyBarSlot& slot : g_shown) {
        const std::string number = std::to_string(slot.Number);
        screen.Put(slot.X, y, Paint::KeyNumber, number);
        screen.Put(slot.X + static_cast<int>(number.size()), y, Paint::KeyLabel, slot.Label,
                   slot.Width - static_cast<int>(number.size()), true);
    }
}

int KeyBarKeyAt(int x)
{
    for (const KeyBarSlot& slot : g_shown)
        if (x >= slot.X && x < slot.X + slot.Width)
            return slot.Number;
    return 0;
}

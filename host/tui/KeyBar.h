// The key bar on the bottom row: F1 to F12, each its number and its label
// in a slot of its own. Slots are the same width while every label fits;
// on a narrower screen each takes what its label needs, the longest labels
// are shortened, and at the narrowest F12 and then F11 are left out, so
// that no label runs into the next number.
#pragma once

#include <string>
#include <vector>

#include "TerminalScreen.h"

struct KeyBarSlot
{
    int Number = 0;       // 1 to 12
    int X = 0, Width = 0; // where the slot lies on the row
    std::string Label;    // as shown (perhaps shortened)
};

// The slots of the labels on a row of width columns.
std::vector<KeyBarSlot> KeyBarLayout(int width, const std::string (&labels)[12]);

// Draws the labels on the screen's bottom row.
void DrawKeyBar(TerminalScreen& screen, const std::string (&labels)[12]);

// The function key whose slot holds column x of the key bar drawn last
// (0: none).
int KeyBarKeyAt(int x);

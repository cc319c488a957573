// The keys of where the user is (F1): a framed list of two aligned
// columns, the keys and what they do, in sections under their headings;
// the cursor keys and the wheel scroll a list longer than the screen, and
// any other key closes it.
#pragma once

#include <string>
#include <vector>

#include "TerminalUi.h"

struct KeyHelpLine
{
    std::string Keys;   // empty: What is a section's heading
    std::string What;
};

void ShowKeyHelp(TerminalUi& ui, const std::string& title, const std::vector<KeyHelpLine>& lines);

// "Ctrl+", "Alt+", "Shift+" and such in front of a key's name.
std::string ModifiedKeyName(uint32_t controlState, const std::string& key);

// A menu in a frame: the entries with the highlighted one, separators,
// check marks and hot keys ("&" before a letter, or the first free letter
// of each entry when the menu asks for automatic hot keys), a title and a
// bottom line, and break keys that close it with their index.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "TerminalUi.h"

struct MenuLine
{
    std::string Text;   // console code page
    bool Selected = false;
    bool Checked = false;
    bool Separator = false;
};

struct MenuRequest
{
    std::string Title;
    std::string Bottom;
    std::vector<MenuLine> Lines;
    bool AutomaticHotKeys = false;
    // Virtual-key code in the low word, control state in the high word.
    std::vector<int32_t> BreakKeys;
};

struct MenuChoice
{
    int32_t Index = -1;       // the entry chosen, -1 for Esc
    int32_t BreakIndex = -1;  // the break key that closed the menu, -1 for none
};

MenuChoice RunMenu(TerminalUi& ui, const MenuRequest& request);

// A label without its "&", and the hot key it marks (0 for none).
std::string LabelText(const std::string& label);
char LabelHotKey(const std::string& label);
// The hot key of a button or check box: the one its "&" marks, else the
// first letter or digit of its text, upper case (0 for none).
char ButtonHotKey(const std::string& label);
// The letter or digit a key names as a hot key, upper case (0: none): a
// character typed, or a letter with Alt.
char HotKeyOf(const TerminalKey& key);

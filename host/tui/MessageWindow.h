// A message box: the title in its frame, the text lines, and a centred row
// of buttons; warnings in their own colour. A box without buttons is drawn
// and left on the screen until the next redraw.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "TerminalUi.h"

struct MessageRequest
{
    bool Warning = false;
    std::string Title;
    std::vector<std::string> Text;
    std::vector<std::string> Buttons;
};

// The button chosen (from 0), -1 for Esc or a box without buttons.
int32_t RunMessageBox(TerminalUi& ui, const MessageRequest& request);

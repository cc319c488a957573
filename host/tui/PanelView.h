// One panel on the screen as a two-panel file manager draws it: the frame
// with the title, the column titles and columns (the plug-in's layout in
// view mode 0, the host's own name and size columns otherwise and on file
// panels), the items with the cursor and the marks, and the status line of
// the current item.
#pragma once

#include <string>

#include "PanelModel.h"
#include "TerminalScreen.h"

struct PanelArea
{
    int X = 0, Y = 0, Width = 0, Height = 0;
    // The rows that show items.
    int ItemRows() const { return Height > 6 ? Height - 5 : 1; }
};

// Keeps the panel's top item so that the cursor is in view, then draws it.
void DrawPanel(TerminalScreen& screen, PanelModel& panel, const PanelArea& area, bool active);

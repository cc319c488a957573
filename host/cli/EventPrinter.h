// What the plug-in showed, printed in the order it happened: message boxes
// and notices, menus, dialogs, viewers, the panel commands that change what
// the panels show, and calls the host refused.
#pragma once

#include <cstddef>
#include <ostream>

#include "ScriptedHost.h"

class EventPrinter
{
public:
    // Prints the records made since the last call, in the order they were made.
    void PrintNew(const ScriptedHost& host, std::ostream& out);

private:
    size_t m_boxes = 0, m_menus = 0, m_dialogs = 0, m_viewers = 0, m_panelCommands = 0, m_violations = 0;
};

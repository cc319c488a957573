// The seam between the host core and a front (the scripted host of the
// tests, a terminal screen): the services of the startup record that put
// something in front of the user and wait for an answer. The core answers
// every other service itself from its models (language texts, panels,
// editor, viewer, character tables, version) and passes these on.
//
// A front hands itself to the core it holds (HostCore's constructor) and
// gets the calls exactly as the plug-in made them, after the core checked
// the record size and the module number; what the core knows of the
// running export (its name as caller, the call log, violations) the front
// asks of that core.
#pragma once

#include <cstdint>

#include "HostRecords.h"

class HostFront
{
public:
    virtual ~HostFront() = default;

    // Menus and message boxes: the index chosen, -1 for Esc.
    virtual int32_t PresentMenu(int32_t x, int32_t y, int32_t maxHeight, uint32_t flags, const char* title,
                             const char* bottom, const char* helpTopic, const int32_t* breakKeys, int32_t* breakCode,
                             const MenuEntry* items, int32_t count) = 0;
    virtual int32_t PresentMessageBox(uint32_t flags, const char* helpTopic, const char* const* lines,
                                   int32_t lineCount, int32_t buttonCount) = 0;

    // Dialogs: runs one (handler null for the plain form) until it closes
    // and returns the closing item, -1 for Esc; the items as they closed
    // stay in items. The other two reach a dialog that is running.
    virtual int32_t PresentDialog(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* helpTopic,
                              DialogItem* items, int32_t count, DialogHandler handler) = 0;
    virtual intptr_t SendToDialog(HANDLE dialog, int32_t message, int32_t param1, intptr_t param2) = 0;
    virtual intptr_t DialogDefault(HANDLE dialog, int32_t message, int32_t param1, intptr_t param2) = 0;

    // The screen: saved areas (each restored exactly once), text written
    // straight onto it (null text: show what was written), the viewer.
    virtual HANDLE SaveScreenArea(int32_t x1, int32_t y1, int32_t x2, int32_t y2) = 0;
    virtual void RestoreScreenArea(HANDLE screen) = 0;
    virtual void WriteScreenText(int32_t x, int32_t y, int32_t color, const char* text) = 0;
    virtual int32_t PresentViewer(const char* fileName, const char* title, int32_t x1, int32_t y1, int32_t x2,
                               int32_t y2, uint32_t flags) = 0;
};

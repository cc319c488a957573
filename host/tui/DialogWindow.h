// A dialog as the plug-in describes it in host dialog items: text lines and
// separators, the double box with its title, edit lines (with a history
// kept by the host), fixed-width edits, check boxes, buttons (a centred
// row, with or without brackets), combo boxes over host lists; the focus
// moves with Tab and the cursor keys, Enter takes the focused button or
// else the default one, Esc cancels. With a handler (RunDialogEx) clicks go
// to the handler, which closes the dialog with a message. Buttons and check
// boxes answer their hot key (the "&" of their text, else its first
// letter) and the mouse. A dialog larger than the screen scrolls so that
// the focused item is in view, with a mark on each edge it runs past.
#pragma once

#include <cstdint>
#include <vector>

#include "HostRecords.h"
#include "TerminalUi.h"

// The dialog messages this host sends and accepts.
namespace DialogMessage {
constexpr int32_t Close = 1;
constexpr int32_t SetItem = 12;
constexpr int32_t ButtonClick = 4097;
} // namespace DialogMessage

// Dialog item flags the host draws or acts on.
namespace DialogFlag {
constexpr uint32_t Separator = 0x200;
constexpr uint32_t BoxColour = 0x10000;
constexpr uint32_t CentreGroup = 0x4000;
constexpr uint32_t NoBrackets = 0x8000;
constexpr uint32_t History = 0x40000;
constexpr uint32_t UseLastHistory = 0x200000;
constexpr uint32_t ListOnly = 0x100000;
} // namespace DialogFlag

class DialogWindow
{
public:
    // x1, y1 of -1 centre the dialog, with x2, y2 then its width and height.
    DialogWindow(TerminalUi& ui, int32_t x1, int32_t y1, int32_t x2, int32_t y2, DialogItem* items, int32_t count,
                 DialogHandler handler);

    // Runs it until it closes: the closing item, -1 for Esc.
    int32_t Run();
    // A message from the plug-in while it runs.
    intptr_t Receive(int32_t message, int32_t param1, intptr_t param2);

    HANDLE Handle() { return reinterpret_cast<HANDLE>(this); }

private:
    struct Place
    {
        int X = 0, Y = 0, Width = 0;
    };

    bool IsFocusable(int32_t index) const;
    bool IsField(int32_t index) const;
    int FieldLimit(int32_t index) const;
    void Layout();
    void PlaceItems(int width);
    void Draw();
    void MoveFocus(int step);
    void Activate(int32_t index);
    void ChooseFromList(int32_t index);
    void KeepHistory();
    void Edit(int32_t index, const TerminalKey& key);
    bool TakeHotKey(char letter);
    // The item under a cell of the screen (-1: none).
    int32_t ItemAt(int x, int y) const;
    void Click(int32_t index, int x);
    void ShowKeys();
    // The dialog's size as the plug-in gave it.
    int DialogWidth() const { return m_x1 < 0 ? m_x2 : m_x2 - m_x1 + 1; }
    int DialogHeight() const { return m_y1 < 0 ? m_y2 : m_y2 - m_y1 + 1; }

    TerminalUi& m_ui;
    int32_t m_x1, m_y1, m_x2, m_y2;
    DialogItem* m_items;
    int32_t m_count;
    DialogHandler m_handler;
    int32_t m_focus = -1;
    // The focused field's text is taken whole until a key edits it: the
    // first character typed replaces it.
    bool m_fresh = true;
    bool m_closed = false;
    int32_t m_result = -1;
    int m_originX = 0, m_originY = 0;
    // How far a dialog larger than the screen is scrolled.
    int m_scrollX = 0, m_scrollY = 0;
    std::vector<Place> m_places;
    std::vector<int> m_cursor;   // per edit: the cursor column in the text
    std::vector<int> m_scroll;   // per edit: the first column shown
};

// What the windows of the terminal host (menus, boxes, dialogs, the viewer,
// the editor) share: the screen, the next key, the histories of edit lines,
// and their place in the stack of layers that a resize redraws over the
// host's panels, bottom to top.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "TerminalKeys.h"
#include "TerminalScreen.h"

class TerminalUi
{
public:
    // drawPanels draws what lies under every window (the host's panels).
    TerminalUi(TerminalScreen& screen, std::function<void()> drawPanels);

    TerminalScreen& Screen() { return m_screen; }
    // Whether a window is open.
    bool HasLayers() const { return !m_layers.empty(); }
    // The next key; a resize is answered by drawing every layer anew before
    // it is returned, a latch only while no window is open.
    TerminalKey NextKey(int timeoutMilliseconds = -1);
    // Draws the panels and every layer, and shows them.
    void RedrawAll();
    // The entries of a host-kept history, oldest first.
    std::vector<std::string>& History(const std::string& name) { return m_histories[name]; }

    // What the host does after a resize, before everything is drawn anew.
    void SetResizeHandler(std::function<void()> handler) { m_resized = std::move(handler); }

    // A window's wait: draws it, shows the screen and waits for a key or an
    // interrupt; whatever else comes (a resize) only draws it again. Ctrl+C
    // comes as Esc: it leaves the window only. For a full-screen window
    // with a key bar: a click on the bar is its key, the wheel the cursor
    // keys; other clicks are dropped.
    TerminalKey DrawAndWaitForKey(const std::function<void()>& draw);
    // The same with the mouse events, for a window that takes them itself.
    TerminalKey DrawAndWaitForInput(const std::function<void()>& draw);

    // A window's drawing while it is open.
    class Layer
    {
    public:
        Layer(TerminalUi& ui, std::function<void()> draw) : m_ui(ui) { m_ui.m_layers.push_back(std::move(draw)); }
        ~Layer() { m_ui.m_layers.pop_back(); }
        Layer(const Layer&) = delete;
        Layer& operator=(const Layer&) = delete;

    private:
        TerminalUi& m_ui;
    };

private:
    TerminalScreen& m_screen;
    std::function<void()> m_drawPanels;
    std::vector<std::function<void()>> m_layers;
    std::function<void()> m_resized;
    // Keys one mouse event made, waiting to be returned.
    std::deque<TerminalKey> m_pending;
    std::map<std::string, std::vector<std::string>> m_histories;
};

// What the windows of the terminal host (menus, boxes, dialogs, the viewer,
// the editor) need of it: the screen, the next key, and their place in the
// stack of layers that a resize redraws, bottom to top.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "TerminalKeys.h"
#include "TerminalScreen.h"

class TerminalUi
{
public:
    virtual ~TerminalUi() = default;

    virtual TerminalScreen& Screen() = 0;
    // The next key; a resize is answered by drawing every layer anew before
    // it is returned.
    virtual TerminalKey NextKey(int timeoutMilliseconds = -1) = 0;
    // Draws the panels and every layer, and shows them.
    virtual void RedrawAll() = 0;
    // The entries of a host-kept history, oldest first.
    virtual std::vector<std::string>& History(const std::string& name) = 0;

    // A window's wait: draws it, shows the screen and waits for a key or an
    // interrupt; whatever else comes (a resize) only draws it again.
    TerminalKey DrawAndWaitForKey(const std::function<void()>& draw)
    {
        for (;;) {
            draw();
            Screen().Show();
            const TerminalKey key = NextKey();
            if (key.What == TerminalKey::Kind::Key || key.What == TerminalKey::Kind::Interrupt)
                return key;
        }
    }

    // A window's drawing while it is open.
    class Layer
    {
    public:
        Layer(TerminalUi& ui, std::function<void()> draw) : m_ui(ui) { m_ui.PushLayer(std::move(draw)); }
        ~Layer() { m_ui.PopLayer(); }
        Layer(const Layer&) = delete;
        Layer& operator=(const Layer&) = delete;

    private:
        TerminalUi& m_ui;
    };

protected:
    virtual void PushLayer(std::function<void()> draw) = 0;
    virtual void PopLayer() = 0;
};

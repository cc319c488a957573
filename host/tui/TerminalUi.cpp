// The windows' share of the terminal host: keys, redraws, layers.
#include "TerminalUi.h"

#include "KeyBar.h"

namespace {

// Lines the wheel moves in a full-screen window.
constexpr int WheelLines = 3;

} // namespace

// The screen is kept by reference and must outlive this object.
TerminalUi::TerminalUi(TerminalScreen& screen, std::function<void()> drawPanels)
    : m_screen(screen), m_drawPanels(std::move(drawPanels))
{
}

TerminalKey TerminalUi::NextKey(int timeoutMilliseconds)
{
    for (;;) {
        const TerminalKey key = ReadTerminalKey(timeoutMilliseconds);
        if (key.What == TerminalKey::Kind::Resize) {
            // The order matters: the screen takes the new size, the host's handler can then adapt
            // to it, and only then is everything drawn. The resize is still returned to the caller
            // afterwards.
            m_screen.Resize();
            if (m_resized)
                m_resized();
            RedrawAll();
        }
        if (key.What == TerminalKey::Kind::Latch) {
            // Only the panels show the latched group; windows wait for the key.
            if (m_layers.empty())
                return key;
            continue;
        }
        return key;
    }
}

void TerminalUi::RedrawAll()
{
    m_screen.Touch();
    m_drawPanels();
    // Layers are drawn in the order they were opened, so the newest window ends on top.
    for (const std::function<void()>& draw : m_layers)
        draw();
    m_screen.Show();
}

TerminalKey TerminalUi::DrawAndWaitForInput(const std::function<void()>& draw)
{
    for (;;) {
        draw();
        m_screen.Show();
        TerminalKey key = NextKey();
        if (key.Is('C', ControlState::Ctrl)) {
            // Starting from a fresh key drops the Ctrl state and any character, so that
            // Is(VirtualKey::Escape) matches.
            key = TerminalKey();
            key.What = TerminalKey::Kind::Key;
            key.Code = VirtualKey::Escape;
        }
        if (key.What == TerminalKey::Kind::Key || key.What == TerminalKey::Kind::Interrupt ||
            key.What == TerminalKey::Kind::Mouse)
            return key;
    }
}

TerminalKey TerminalUi::DrawAndWaitForKey(const std::function<void()>& draw)
{
    for (;;) {
        // Queued keys are returned without drawing. A wheel step queues three cursor keys, which
        // this call and the next two return; the call after those draws the result.
        if (!m_pending.empty()) {
            const TerminalKey key = m_pending.front();
            m_pending.pop_front();
            return key;
        }
        const TerminalKey key = DrawAndWaitForInput(draw);
        if (key.What != TerminalKey::Kind::Mouse)
            return key;
        using Action = TerminalKey::MouseAction;
        if (key.Action == Action::WheelUp || key.Action == Action::WheelDown) {
            TerminalKey line;
            line.What = TerminalKey::Kind::Key;
            line.Code = key.Action == Action::WheelUp ? VirtualKey::Up : VirtualKey::Down;
            m_pending.insert(m_pending.end(), WheelLines, line);
            continue;
        }
        // The key bar is the bottom row, row 24 on a screen 25 high. Zero means no key was hit,
        // and the loop draws and waits again.
        const int number = key.MouseY == m_screen.Height() - 1 ? KeyBarKeyAt(key.MouseX) : 0;
        if (number > 0)
            return FunctionKeyPressed(number);
    }
}

// The windows' share of the terminal host: keys, redraws, layers.
#include "TerminalUi.h"

TerminalUi::TerminalUi(TerminalScreen& screen, std::function<void()> drawPanels)
    : m_screen(screen), m_drawPanels(std::move(drawPanels))
{
}

TerminalKey TerminalUi::NextKey(int timeoutMilliseconds)
{
    for (;;) {
        const TerminalKey key = ReadTerminalKey(timeoutMilliseconds);
        if (key.What == TerminalKey::Kind::Resize) {
            m_screen.Resize();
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
    for (const std::function<void()>& draw : m_layers)
        draw();
    m_screen.Show();
}

TerminalKey TerminalUi::DrawAndWaitForKey(const std::function<void()>& draw)
{
    for (;;) {
        draw();
        m_screen.Show();
        const TerminalKey key = NextKey();
        if (key.What == TerminalKey::Kind::Key || key.What == TerminalKey::Kind::Interrupt)
            return key;
    }
}

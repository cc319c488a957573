// The editor window.
#include "EditorWindow.h"

#include <algorithm>
#include <cstdio>

#include "KeyBar.h"
#include "ViewerWindow.h"

namespace {

struct Position
{
    int32_t Line = 0, Column = 0;
    bool operator<(const Position& other) const
    {
        return Line < other.Line || (Line == other.Line && Column < other.Column);
    }
};

class Editor
{
public:
    Editor(TerminalUi& ui, EditorModel& model) : m_ui(ui), m_model(model) {}

    void Draw();
    // True when the key moved the cursor.
    bool Move(const TerminalKey& key);
    void Type(const TerminalKey& key);
    void ExtendBlock(Position from);
    void DropBlock();
    Position Cursor() const { return {m_model.State.CurLine, m_model.State.CurPos}; }

private:
    std::string& Line() { return m_model.Lines[m_model.State.CurLine]; }
    void KeepInView();

    TerminalUi& m_ui;
    EditorModel& m_model;
    bool m_hasAnchor = false;
    Position m_anchor;
};

void Editor::KeepInView()
{
    EditorState& state = m_model.State;
    TerminalScreen& screen = m_ui.Screen();
    state.WindowSizeX = screen.Width();
    state.WindowSizeY = std::max(1, screen.Height() - 2);
    if (state.CurLine < state.TopScreenLine)
        state.TopScreenLine = state.CurLine;
    if (state.CurLine >= state.TopScreenLine + state.WindowSizeY)
        state.TopScreenLine = state.CurLine - state.WindowSizeY + 1;
    if (state.CurPos < state.LeftPos)
        state.LeftPos = state.CurPos;
    if (state.CurPos >= state.LeftPos + state.WindowSizeX)
        state.LeftPos = state.CurPos - state.WindowSizeX + 1;
    state.CurTabPos = state.CurPos;
    state.TotalLines = static_cast<int32_t>(m_model.Lines.size());
}

void Editor::Draw()
{
    TerminalScreen& screen = m_ui.Screen();
    EditorState& state = m_model.State;
    if (state.CurLine >= static_cast<int32_t>(m_model.Lines.size()))
        state.CurLine = static_cast<int32_t>(m_model.Lines.size()) - 1;
    state.CurLine = std::max(0, state.CurLine);
    state.CurPos = std::max(0, state.CurPos);
    KeepInView();
    screen.Fill(0, 0, screen.Width(), screen.Height(), Paint::Viewer);
    char place[64];
    std::snprintf(place, sizeof(place), "  %s  Line %d/%zu  Col %d", state.BlockType ? "Block" : "", state.CurLine + 1,
                  m_model.Lines.size(), state.CurPos + 1);
    const std::string placeText = place;
    const int room = std::max(0, screen.Width() - static_cast<int>(placeText.size()));
    std::string name = m_model.FileName.substr(0, room);
    screen.Put(0, 0, Paint::ViewerStatus, name + std::string(room - name.size(), ' ') + placeText, screen.Width(), true);
    for (int row = 0; row < state.WindowSizeY; ++row) {
        const int32_t number = state.TopScreenLine + row;
        if (number >= static_cast<int32_t>(m_model.Lines.size()))
            break;
        const std::string& line = m_model.Lines[number];
        const int y = 1 + row;
        std::string shown = state.LeftPos < static_cast<int32_t>(line.size()) ? line.substr(state.LeftPos) : "";
        // One cell a character, so that the cursor column is the text's.
        std::replace(shown.begin(), shown.end(), '\t', ' ');
        screen.Put(0, y, Paint::Viewer, shown, screen.Width());
        if (state.BlockType == 0 || number >= static_cast<int32_t>(m_model.Selection.size()))
            continue;
        const auto [start, end] = m_model.Selection[number];
        if (start < 0)
            continue;
        // To the end of the line (-1) takes one more cell for the line end.
        const int32_t stop = end < 0 ? static_cast<int32_t>(line.size()) + 1 : end;
        for (int32_t column = std::max(start, state.LeftPos); column < stop; ++column) {
            const int x = column - state.LeftPos;
            if (x >= screen.Width())
                break;
            screen.Put(x, y, Paint::EditorBlock, column < static_cast<int32_t>(line.size()) ? line.substr(column, 1) : " ");
        }
    }
    const std::string labels[12] = {"Help", "", "", "", "", "", "", "", "", "Quit", "Plugin", ""};
    DrawKeyBar(screen, labels);
    screen.ShowCursor(state.CurPos - state.LeftPos, 1 + state.CurLine - state.TopScreenLine);
}

bool Editor::Move(const TerminalKey& key)
{
    EditorState& state = m_model.State;
    const int32_t lines = static_cast<int32_t>(m_model.Lines.size());
    const int32_t page = std::max(1, state.WindowSizeY - 1);
    switch (key.Code) {
    case VirtualKey::Up:
        state.CurLine = std::max(0, state.CurLine - 1);
        break;
    case VirtualKey::Down:
        state.CurLine = std::min(lines - 1, state.CurLine + 1);
        break;
    case VirtualKey::Left:
        if (state.CurPos > 0) {
            --state.CurPos;
        } else if (state.CurLine > 0) {
            --state.CurLine;
            state.CurPos = static_cast<int32_t>(Line().size());
        }
        break;
    case VirtualKey::Right:
        ++state.CurPos;
        break;
    case VirtualKey::Home:
        state.CurPos = 0;
        break;
    case VirtualKey::End:
        state.CurPos = static_cast<int32_t>(Line().size());
        break;
    case VirtualKey::PageUp:
        state.CurLine = std::max(0, state.CurLine - page);
        break;
    case VirtualKey::PageDown:
        state.CurLine = std::min(lines - 1, state.CurLine + page);
        break;
    default:
        return false;
    }
    return true;
}

void Editor::Type(const TerminalKey& key)
{
    EditorState& state = m_model.State;
    std::string& line = Line();
    if (state.CurPos > static_cast<int32_t>(line.size()))
        line.append(state.CurPos - line.size(), ' ');
    if (key.IsText()) {
        line.insert(line.begin() + state.CurPos, m_ui.Screen().FromWide(key.Character));
        ++state.CurPos;
    } else if (key.Is(VirtualKey::Enter)) {
        const std::string rest = line.substr(state.CurPos);
        line.erase(state.CurPos);
        m_model.Lines.insert(m_model.Lines.begin() + state.CurLine + 1, rest);
        ++state.CurLine;
        state.CurPos = 0;
    } else if (key.Is(VirtualKey::Backspace)) {
        if (state.CurPos > 0) {
            line.erase(--state.CurPos, 1);
        } else if (state.CurLine > 0) {
            const std::string joined = line;
            m_model.Lines.erase(m_model.Lines.begin() + state.CurLine);
            --state.CurLine;
            state.CurPos = static_cast<int32_t>(Line().size());
            Line() += joined;
        }
    } else if (key.Is(VirtualKey::Delete)) {
        if (state.CurPos < static_cast<int32_t>(line.size())) {
            line.erase(state.CurPos, 1);
        } else if (state.CurLine + 1 < static_cast<int32_t>(m_model.Lines.size())) {
            line += m_model.Lines[state.CurLine + 1];
            m_model.Lines.erase(m_model.Lines.begin() + state.CurLine + 1);
        }
    }
}

// ExtendBlock - the block runs from where the marking started to the
// cursor, whichever comes first; the end column is not in it.
void Editor::ExtendBlock(Position from)
{
    if (!m_hasAnchor) {
        m_hasAnchor = true;
        m_anchor = from;
    }
    Position start = m_anchor, end = Cursor();
    if (end < start)
        std::swap(start, end);
    if (!(start < end)) {
        m_model.ClearBlock();
        return;
    }
    m_model.SetStreamBlock(start.Line, start.Column, end.Line, end.Column);
}

void Editor::DropBlock()
{
    m_hasAnchor = false;
    m_model.ClearBlock();
}

} // namespace

std::vector<std::string> EditorLinesOf(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::string line;
    for (size_t at = 0; at <= bytes.size(); ++at) {
        if (at == bytes.size() || bytes[at] == '\n') {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (at < bytes.size() || !line.empty() || lines.empty())
                lines.push_back(line);
            line.clear();
        } else {
            line += bytes[at];
        }
    }
    return lines;
}

void RunEditor(TerminalUi& ui, EditorModel& model, const std::function<void()>& pickPlugin)
{
    if (model.Lines.empty())
        model.Lines.push_back("");
    Editor editor(ui, model);
    const std::function<void()> draw = [&]() { editor.Draw(); };
    TerminalUi::Layer layer(ui, draw);
    for (;;) {
        const TerminalKey key = ui.DrawAndWaitForKey(draw);
        if (key.What == TerminalKey::Kind::Interrupt)
            break;
        if (key.Is(VirtualKey::Escape) || key.IsFunction(10))
            break;
        if (key.IsFunction(11)) {
            if (pickPlugin)
                pickPlugin();
            continue;
        }
        const Position before = editor.Cursor();
        if (key.State == ControlState::Shift && key.Character == 0) {
            TerminalKey plain = key;
            plain.State = ControlState::None;
            if (editor.Move(plain)) {
                // A line shorter than the column ends the block at its end.
                EditorState& state = model.State;
                state.CurPos = std::min<int32_t>(state.CurPos, static_cast<int32_t>(model.Lines[state.CurLine].size()));
                editor.ExtendBlock(before);
                continue;
            }
        }
        if (key.State == ControlState::None && editor.Move(key)) {
            editor.DropBlock();
            continue;
        }
        if (key.IsText() || key.Is(VirtualKey::Enter) || key.Is(VirtualKey::Backspace) || key.Is(VirtualKey::Delete)) {
            editor.DropBlock();
            editor.Type(key);
            model.ClearBlock();
        }
    }
    ui.Screen().HideCursor();
}

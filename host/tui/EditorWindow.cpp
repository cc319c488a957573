// The editor window.
#include "EditorWindow.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>

#include "ScreenText.h"
#include "KeyBar.h"
#include "ViewerWindow.h"

namespace {

// Runs an editing loop on one EditorModel. The cursor and the block are kept as byte positions in
// a line, while the screen counts cells, so LayOut splits a line into glyphs that carry both and
// the position helpers convert through it. RunEditor sends cursor keys to Move and editing keys to
// Type, and extends or drops the block around those calls. All of them change the same model, and
// Draw shows it after bringing the cursor into range and into view. Move relies on the window
// height that drawing stored last.
constexpr int TabWidth = 8;

// One character of a line as the editor shows it: its bytes in the line,
// the character (the placeholder for a byte the locale does not decode,
// a blank for a tab), its first cell and how many cells it takes (a tab
// up to the next stop, as the viewer shows it).
struct Glyph
{
    int32_t Byte, Length;
    wchar_t Character;
    int32_t Column, Cells;
};

// The line's characters in the locale's encoding, laid out in cells.
std::vector<Glyph> LayOut(const std::string& line)
{
    std::vector<Glyph> glyphs;
    std::mbstate_t state = {};
    int32_t column = 0;
    for (size_t at = 0; at < line.size();) {
        wchar_t character = 0;
        size_t used = std::mbrtowc(&character, line.data() + at, line.size() - at, &state);
        // mbrtowc returns -1 for an invalid sequence, -2 for one cut off by the line's end and 0
        // for a NUL byte. None of these is a usable length, so one byte is taken, which keeps the
        // loop advancing. The shift state is reset because a failed call can leave it unusable for
        // the next byte.
        if (used == static_cast<size_t>(-1) || used == static_cast<size_t>(-2) || used == 0) {
            state = std::mbstate_t();
            character = used == 0 ? ControlCharacter : PlaceholderCharacter;
            used = 1;
        }
        Glyph glyph = {static_cast<int32_t>(at), static_cast<int32_t>(used), character, column, 0};
        if (character == L'\t') {
            glyph.Character = L' ';
            // A tab at column 3 takes 8 - 3 = 5 cells, and one at column 8 takes the full 8, so a
            // tab never has zero cells.
            glyph.Cells = TabWidth - column % TabWidth;
        } else {
            if (!IsShowable(character))
                glyph.Character = character < 0x20 || (character >= 0x7F && character < 0xA0) ? ControlCharacter
                                                                                               : PlaceholderCharacter;
            glyph.Cells = CellWidth(glyph.Character);
        }
        column += glyph.Cells;
        glyphs.push_back(glyph);
        at += used;
    }
    return glyphs;
}

int32_t CellsOf(const std::vector<Glyph>& glyphs)
{
    return glyphs.empty() ? 0 : glyphs.back().Column + glyphs.back().Cells;
}

// The cell of a byte position; past the line's end one cell a position.
int32_t ColumnOf(const std::string& line, int32_t position)
{
    // For "ab", a tab and "c", position 3 gives cell 8, as the tab fills cells 2 to 7. Position 6
    // is two past the end of the 4 bytes, so it gives 9 + 2 = 11. A position inside a multibyte
    // character gives that character's first cell.
    const std::vector<Glyph> glyphs = LayOut(line);
    for (const Glyph& glyph : glyphs)
        if (position < glyph.Byte + glyph.Length)
            return glyph.Column;
    return CellsOf(glyphs) + std::max(0, position - static_cast<int32_t>(line.size()));
}

// The byte position of the character that holds the cell.
int32_t PositionAtColumn(const std::string& line, int32_t column)
{
    // The reverse of ColumnOf: in the same line, cell 5 lies in the tab and gives byte 2, while
    // cell 11 gives 4 + (11 - 9) = 6, a position past the end.
    const std::vector<Glyph> glyphs = LayOut(line);
    for (const Glyph& glyph : glyphs)
        if (column < glyph.Column + glyph.Cells)
            return glyph.Byte;
    return static_cast<int32_t>(line.size()) + std::max(0, column - CellsOf(glyphs));
}

// The position after the character at position, and the one before.
int32_t NextPosition(const std::string& line, int32_t position)
{
    // The first glyph that ends after position is the one holding it, so its end is the next
    // character's start. At or past the line's end no glyph matches and the position grows by one.
    for (const Glyph& glyph : LayOut(line))
        if (position < glyph.Byte + glyph.Length)
            return glyph.Byte + glyph.Length;
    return position + 1;
}

int32_t PreviousPosition(const std::string& line, int32_t position)
{
    // Past the line's end there are no characters to step over, so one position is one step. At
    // the end itself the loop below finds the start of the last character.
    if (position > static_cast<int32_t>(line.size()))
        return position - 1;
    int32_t previous = 0;
    for (const Glyph& glyph : LayOut(line)) {
        if (glyph.Byte >= position)
            break;
        previous = glyph.Byte;
    }
    return previous;
}

// Column is a byte position in the line, like CurPos, and not a screen cell. Positions compare by
// line first, so the earlier end of a block can be found.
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
    // True from the first marking move until DropBlock; m_anchor has a meaning only in that time.
    bool m_hasAnchor = false;
    Position m_anchor;
};

void Editor::KeepInView()
{
    EditorState& state = m_model.State;
    TerminalScreen& screen = m_ui.Screen();
    state.WindowSizeX = screen.Width();
    // Two rows are not text: the status line on top and the key bar at the bottom. At least one
    // row is kept so that the scroll sums below hold on a tiny screen.
    state.WindowSizeY = std::max(1, screen.Height() - 2);
    if (state.CurLine < state.TopScreenLine)
        state.TopScreenLine = state.CurLine;
    // Scrolls just far enough to make the cursor's line the last one shown: with 22 rows and
    // CurLine 30 the top line becomes 30 - 22 + 1 = 9.
    if (state.CurLine >= state.TopScreenLine + state.WindowSizeY)
        state.TopScreenLine = state.CurLine - state.WindowSizeY + 1;
    // The cursor's cell, tabs expanded, is what must be in view.
    const int32_t column = ColumnOf(Line(), state.CurPos);
    if (column < state.LeftPos)
        state.LeftPos = column;
    if (column >= state.LeftPos + state.WindowSizeX)
        state.LeftPos = column - state.WindowSizeX + 1;
    // Draw takes the column number and the cursor's place from this value, so KeepInView has to
    // run before both.
    state.CurTabPos = column;
    state.TotalLines = static_cast<int32_t>(m_model.Lines.size());
}

void Editor::Draw()
{
    TerminalScreen& screen = m_ui.Screen();
    EditorState& state = m_model.State;
    // CurLine is brought into range first, since KeepInView uses it as an index into Lines.
    if (state.CurLine >= static_cast<int32_t>(m_model.Lines.size()))
        state.CurLine = static_cast<int32_t>(m_model.Lines.size()) - 1;
    state.CurLine = std::max(0, state.CurLine);
    state.CurPos = std::max(0, state.CurPos);
    KeepInView();
    screen.Fill(0, 0, screen.Width(), screen.Height(), Paint::Viewer);
    char place[64];
    std::snprintf(place, sizeof(place), "  %s  Line %d/%zu  Col %d", state.BlockType ? "Block" : "", state.CurLine + 1,
                  m_model.Lines.size(), state.CurTabPos + 1);
    const std::string placeText = place;
    // The position text gets its full width first and the file name what remains, down to nothing
    // on a narrow screen.
    const int room = std::max(0, screen.Width() - static_cast<int>(placeText.size()));
    screen.PutWide(0, 0, Paint::ViewerStatus, KeepEnd(DecodeLocaleText(m_model.FileName), room), room, true);
    screen.Put(room, 0, Paint::ViewerStatus, placeText, screen.Width() - room, true);
    for (int row = 0; row < state.WindowSizeY; ++row) {
        const int32_t number = state.TopScreenLine + row;
        if (number >= static_cast<int32_t>(m_model.Lines.size()))
            break;
        const std::string& line = m_model.Lines[number];
        const int y = 1 + row;
        const std::vector<Glyph> glyphs = LayOut(line);
        std::wstring shown;
        // A blank is repeated over its cells, so a tab of 5 cells becomes 5 blanks. Any other
        // character goes in once, even a wide one, because it covers its cells by itself.
        for (const Glyph& glyph : glyphs)
            shown.append(glyph.Character == L' ' ? static_cast<size_t>(glyph.Cells) : 1, glyph.Character);
        screen.PutWide(0, y, Paint::Viewer, SkipColumns(shown, state.LeftPos), screen.Width());
        if (state.BlockType == 0 || number >= static_cast<int32_t>(m_model.Selection.size()))
            continue;
        // Selection holds a start and an end byte position for each line; a negative start means
        // that no part of the line is marked.
        const auto [start, end] = m_model.Selection[number];
        if (start < 0)
            continue;
        // To the end of the line (-1) takes one more cell for the line end.
        const int32_t stop = end < 0 ? static_cast<int32_t>(line.size()) + 1 : end;
        // The marked characters are painted over the normal text. A character belongs to the block
        // when its first byte does, so a multibyte one is never half marked.
        for (const Glyph& glyph : glyphs) {
            const int x = glyph.Column - state.LeftPos;
            if (glyph.Byte < start || glyph.Byte >= stop || x < 0 || x >= screen.Width())
                continue;
            screen.PutWide(x, y, Paint::EditorBlock, std::wstring(glyph.Character == L' ' ? glyph.Cells : 1, glyph.Character),
                           glyph.Cells);
        }
        // Marked positions past the text have no glyph and are painted as blanks. With 5 bytes and
        // an end of -1, stop is 6, so position 5 gets the one cell for the line end.
        for (int32_t position = std::max(start, static_cast<int32_t>(line.size())); position < stop; ++position) {
            const int x = CellsOf(glyphs) + position - static_cast<int32_t>(line.size()) - state.LeftPos;
            if (x >= 0 && x < screen.Width())
                screen.Put(x, y, Paint::EditorBlock, " ");
        }
    }
    const std::string labels[12] = {"Help", "", "", "", "", "", "", "", "", "Quit", "Plugin", ""};
    DrawKeyBar(screen, labels);
    // Both coordinates are relative to the scrolled window, and the added 1 skips the status line.
    screen.ShowCursor(state.CurTabPos - state.LeftPos, 1 + state.CurLine - state.TopScreenLine);
}

bool Editor::Move(const TerminalKey& key)
{
    EditorState& state = m_model.State;
    const int32_t lines = static_cast<int32_t>(m_model.Lines.size());
    // One row less than the window, so a page move keeps a line of context: 22 rows move the
    // cursor by 21 lines.
    const int32_t page = std::max(1, state.WindowSizeY - 1);
    // Up and down keep the cursor's cell, as a tab or a wide character
    // makes the same cell another position on another line.
    const int32_t column = ColumnOf(Line(), state.CurPos);
    const bool vertical = key.Code == VirtualKey::Up || key.Code == VirtualKey::Down || key.Code == VirtualKey::PageUp ||
                          key.Code == VirtualKey::PageDown;
    switch (key.Code) {
    case VirtualKey::Up:
        state.CurLine = std::max(0, state.CurLine - 1);
        break;
    case VirtualKey::Down:
        state.CurLine = std::min(lines - 1, state.CurLine + 1);
        break;
    case VirtualKey::Left:
        if (state.CurPos > 0) {
            state.CurPos = PreviousPosition(Line(), state.CurPos);
        } else if (state.CurLine > 0) {
            // CurLine has to change first, as Line() then returns the line above, whose end the
            // cursor goes to.
            --state.CurLine;
            state.CurPos = static_cast<int32_t>(Line().size());
        }
        break;
    case VirtualKey::Right:
        // Right does not wrap to the next line: the cursor may go past the line's end, and Type
        // fills the gap if an edit follows.
        state.CurPos = NextPosition(Line(), state.CurPos);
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
    // Line() is now the target line, while column was measured on the line the cursor left. On a
    // shorter line the result may lie past its end.
    if (vertical)
        state.CurPos = PositionAtColumn(Line(), column);
    return true;
}

void Editor::Type(const TerminalKey& key)
{
    EditorState& state = m_model.State;
    std::string& line = Line();
    // The string calls below need a position inside the line, so a gap is filled with blanks: 3
    // bytes and CurPos 5 add two.
    if (state.CurPos > static_cast<int32_t>(line.size()))
        line.append(state.CurPos - line.size(), ' ');
    if (key.IsText()) {
        // Typed text in the locale's encoding, as the file's text is shown.
        const std::string typed = EncodeLocaleText(std::wstring(1, key.Character));
        line.insert(state.CurPos, typed);
        state.CurPos += static_cast<int32_t>(typed.size());
    } else if (key.Is(VirtualKey::Enter)) {
        // The tail is copied and cut off before the insert, because inserting into Lines can move
        // the strings and leave the reference line dangling.
        const std::string rest = line.substr(state.CurPos);
        line.erase(state.CurPos);
        m_model.Lines.insert(m_model.Lines.begin() + state.CurLine + 1, rest);
        ++state.CurLine;
        state.CurPos = 0;
    } else if (key.Is(VirtualKey::Backspace)) {
        if (state.CurPos > 0) {
            const int32_t previous = PreviousPosition(line, state.CurPos);
            line.erase(previous, state.CurPos - previous);
            state.CurPos = previous;
        } else if (state.CurLine > 0) {
            // Erasing the line makes the reference line unusable, so its text is copied first and
            // Line() is looked up again for the line above. The cursor is set before the append,
            // so it ends at the joint.
            const std::string joined = line;
            m_model.Lines.erase(m_model.Lines.begin() + state.CurLine);
            --state.CurLine;
            state.CurPos = static_cast<int32_t>(Line().size());
            Line() += joined;
        }
    } else if (key.Is(VirtualKey::Delete)) {
        if (state.CurPos < static_cast<int32_t>(line.size())) {
            line.erase(state.CurPos, NextPosition(line, state.CurPos) - state.CurPos);
        } else if (state.CurLine + 1 < static_cast<int32_t>(m_model.Lines.size())) {
            // The next line is appended before it is erased. Erasing a later element leaves the
            // reference line valid.
            line += m_model.Lines[state.CurLine + 1];
            m_model.Lines.erase(m_model.Lines.begin() + state.CurLine + 1);
        }
    }
}

// ExtendBlock - the block runs from where the marking started to the
// cursor, whichever comes first; the end column is not in it.
void Editor::ExtendBlock(Position from)
{
    // Only the first marking move sets the anchor; later ones keep it, so the block can shrink and
    // grow to the other side of it.
    if (!m_hasAnchor) {
        m_hasAnchor = true;
        m_anchor = from;
    }
    Position start = m_anchor, end = Cursor();
    if (end < start)
        std::swap(start, end);
    // With the cursor back on the anchor the block is empty and is cleared, but the anchor stays
    // for the next marking move.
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
    // The loop runs one step past the last byte so that a last line without a line feed is stored
    // too. The size test comes first, so that step reads no byte.
    for (size_t at = 0; at <= bytes.size(); ++at) {
        if (at == bytes.size() || bytes[at] == '\n') {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // Text ending in a line feed gets no extra empty line: "a\nb\n" gives two lines. Empty
            // input still gives one empty line, and blank lines in between are kept.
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
    // The editor indexes Lines by CurLine throughout, so there has to be at least one line.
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
        // A shifted letter carries a character and has to reach Type as text, so only keys without
        // one can mark.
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
        // Cursor keys held with another modifier do not move. The block is dropped even if the
        // cursor could go no further, since Move returns true for every key it handles.
        if (key.State == ControlState::None && editor.Move(key)) {
            editor.DropBlock();
            continue;
        }
        if (key.IsText() || key.Is(VirtualKey::Enter) || key.Is(VirtualKey::Backspace) || key.Is(VirtualKey::Delete)) {
            // The marked text is only unmarked, not deleted: typing does not replace a block.
            editor.DropBlock();
            editor.Type(key);
            model.ClearBlock();
        }
    }
    ui.Screen().HideCursor();
}

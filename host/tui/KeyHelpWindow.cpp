// The key help window.
#include "KeyHelpWindow.h"

#include <algorithm>

namespace {

// Blanks between the key column and the text column.
constexpr int ColumnGap = 3;
constexpr int WheelLines = 3;

// One row as drawn, after wrapping. A text of three pieces makes three rows, and only the first of
// them carries Keys.
struct ShownRow
{
    std::string Keys, Text;
    bool Heading = false;
};

// A text cut into pieces of at most width characters, at blanks where one
// is near.
std::vector<std::string> Wrapped(std::string text, int width)
{
    std::vector<std::string> pieces;
    // The caller passes what the key column leaves, which is zero or less on a narrow screen. The
    // floor of 8 keeps cut above zero, so the loop below shortens the text on each pass and ends.
    width = std::max(width, 8);
    while (static_cast<int>(text.size()) > width) {
        // The search starts at index width itself, so a word that ends exactly at the limit stays
        // whole. With width 10, "move the highlight" has its last blank in reach at 8 and becomes
        // "move the" and "highlight".
        size_t cut = text.rfind(' ', width);
        // A blank in the first half would leave a very short row, so the text is cut hard at width
        // instead: with width 10, a blank at 4 is passed over and the cut is at 10.
        if (cut == std::string::npos || cut < static_cast<size_t>(width) / 2)
            cut = width;
        pieces.push_back(text.substr(0, cut));
        text = text.substr(cut < text.size() && text[cut] == ' ' ? cut + 1 : cut);
    }
    pieces.push_back(text);
    return pieces;
}

// The rows of the list in a window of inner columns: a text too long for
// its column goes on under itself.
std::vector<ShownRow> ShownRows(const std::vector<KeyHelpLine>& lines, int keyWidth, int inner)
{
    std::vector<ShownRow> rows;
    for (const KeyHelpLine& line : lines) {
        // A heading is one row and is not wrapped; drawing limits it to the inner width.
        if (line.Keys.empty()) {
            rows.push_back({"", line.What, true});
            continue;
        }
        bool first = true;
        for (const std::string& piece : Wrapped(line.What, inner - keyWidth - ColumnGap)) {
            rows.push_back({first ? line.Keys : "", piece, false});
            first = false;
        }
    }
    return rows;
}

} // namespace

std::string ModifiedKeyName(uint32_t controlState, const std::string& key)
{
    const std::string modifiers = ControlStateName(controlState);
    return modifiers.empty() ? key : modifiers + "+" + key;
}

void ShowKeyHelp(TerminalUi& ui, const std::string& title, const std::vector<KeyHelpLine>& lines)
{
    TerminalScreen& screen = ui.Screen();
    int keyWidth = 0, textWidth = static_cast<int>(title.size()) + 2;
    for (const KeyHelpLine& line : lines) {
        keyWidth = std::max(keyWidth, static_cast<int>(line.Keys.size()));
        // The gap counts as part of the text, since a heading starts at the left edge and needs
        // none.
        const int text = static_cast<int>(line.What.size()) + (line.Keys.empty() ? 0 : ColumnGap);
        textWidth = std::max(textWidth, text);
    }
    int top = 0;
    int x = 0, y = 0, width = 0, height = 0, rowsShown = 0;
    std::vector<ShownRow> rows;

    auto layout = [&]() {
        // The 4 is a frame cell and a blank on either side. Keys of 19 and a text of 18 give 19 +
        // 21 + 4 = 44, which leaves the text column 44 - 4 - 19 - 3 = 18, just enough.
        width = std::min(keyWidth + textWidth + 4, screen.Width());
        rows = ShownRows(lines, keyWidth, width - 4);
        const int count = static_cast<int>(rows.size());
        // At least one row is kept even for an empty list or a very low screen, so the loop in
        // draw also checks against the number of rows.
        rowsShown = std::max(1, std::min(count, screen.Height() - 4));
        height = rowsShown + 2;
        x = std::max(0, (screen.Width() - width) / 2);
        y = std::max(0, (screen.Height() - height) / 2);
        // The key handling moves top without checking it; this is where it comes back into range.
        // With 20 rows and 8 shown, End sets 20 and this makes it 12.
        top = std::max(0, std::min(top, count - rowsShown));
    };
    auto draw = [&]() {
        // The layout is worked out on each draw, so wrapping, position and scrolling follow a
        // changed screen size.
        layout();
        screen.Fill(x, y, width, height, Paint::Dialog);
        screen.Frame(x, y, width, height, Paint::Dialog, true);
        screen.Put(x + (width - static_cast<int>(title.size()) - 2) / 2, y, Paint::Dialog, " " + title + " ");
        const int inner = width - 4;
        for (int row = 0; row < rowsShown && top + row < static_cast<int>(rows.size()); ++row) {
            const ShownRow& shown = rows[top + row];
            const int rowY = y + 1 + row;
            if (shown.Heading) {
                screen.Put(x + 2, rowY, Paint::DialogHotKey, shown.Text, inner);
                continue;
            }
            screen.Put(x + 2, rowY, Paint::DialogHotKey, shown.Keys, std::min(keyWidth, inner));
            if (keyWidth + ColumnGap < inner)
                screen.Put(x + 2 + keyWidth + ColumnGap, rowY, Paint::Dialog, shown.Text, inner - keyWidth - ColumnGap);
        }
        // A list cut off says so on the frame.
        if (top > 0)
            screen.Put(x + width - 2, y, Paint::DialogFocus, L'^');
        if (top + rowsShown < static_cast<int>(rows.size()))
            screen.Put(x + width - 2, y + height - 1, Paint::DialogFocus, L'v');
    };
    TerminalUi::Layer layer(ui, draw);
    for (;;) {
        const TerminalKey key = ui.DrawAndWaitForInput(draw);
        if (key.What == TerminalKey::Kind::Mouse) {
            // The wheel scrolls; a mouse event of another kind closes the window, as an unlisted
            // key does.
            if (key.Action == TerminalKey::MouseAction::WheelUp)
                top -= WheelLines;
            else if (key.Action == TerminalKey::MouseAction::WheelDown)
                top += WheelLines;
            else
                return;
        } else if (key.Is(VirtualKey::Up)) {
            --top;
        } else if (key.Is(VirtualKey::Down)) {
            ++top;
        } else if (key.Is(VirtualKey::PageUp)) {
            top -= rowsShown;
        } else if (key.Is(VirtualKey::PageDown)) {
            top += rowsShown;
        } else if (key.Is(VirtualKey::Home)) {
            top = 0;
        } else if (key.Is(VirtualKey::End)) {
            top = static_cast<int>(rows.size());
        } else {
            return;
        }
    }
}

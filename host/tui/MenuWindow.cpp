// The menu window.
#include "MenuWindow.h"

#include <algorithm>
#include <cctype>

#include "KeyHelpWindow.h"

namespace {

constexpr wchar_t CheckMark = 0x221A;

// Where each entry's hot key sits in its shown text (-1: none).
std::vector<int> HotKeyPositions(const MenuRequest& request)
{
    // A position counts in the text LabelText returns, not in the raw label. For one marked letter
    // the two agree, because the letter moves into the place of its "&": in "Save &as" the "&" is
    // at 5, and so is the "a" of "Save as".
    std::vector<int> positions;
    // Upper-case hot keys of the lines handled so far. An automatic key avoids those of the
    // entries above it, so the order of the lines decides who gets a letter.
    std::string taken;
    for (const MenuLine& line : request.Lines) {
        int position = -1;
        const size_t ampersand = line.Text.find('&');
        if (!line.Separator && ampersand != std::string::npos && ampersand + 1 < line.Text.size()) {
            position = static_cast<int>(ampersand);
        } else if (!line.Separator && request.AutomaticHotKeys) {
            const std::string text = LabelText(line.Text);
            // Takes the first letter or digit not yet taken: "Copy", "Close" and "Cut" get C, L
            // and U.
            for (size_t i = 0; i < text.size() && position < 0; ++i) {
                const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
                if (std::isalnum(static_cast<unsigned char>(text[i])) && taken.find(upper) == std::string::npos)
                    position = static_cast<int>(i);
            }
        }
        if (position >= 0)
            taken += static_cast<char>(std::toupper(static_cast<unsigned char>(LabelText(line.Text)[position])));
        // Separators get their -1 too, so that an index into the positions is also an index into
        // the request's lines.
        positions.push_back(position);
    }
    return positions;
}

int NextEntry(const MenuRequest& request, int from, int step)
{
    // Steps from one entry to the next around the ends, passing over separators. Adding count
    // before the remainder keeps a step of -1 from going negative: from 0 of 5 it gives 4. After
    // count tries the search gives up and returns from, so a menu of separators alone cannot loop
    // forever.
    const int count = static_cast<int>(request.Lines.size());
    for (int tries = 0, index = from; tries < count; ++tries) {
        index = (index + step + count) % count;
        if (!request.Lines[index].Separator)
            return index;
    }
    return from;
}

} // namespace

std::string LabelText(const std::string& label)
{
    std::string text;
    for (size_t i = 0; i < label.size(); ++i) {
        // An "&" goes when a character other than "&" follows it, so "R&&D" becomes "R&D". One at
        // the very end marks nothing and stays.
        if (label[i] == '&' && i + 1 < label.size() && label[i + 1] != '&')
            continue;
        text += label[i];
    }
    return text;
}

char LabelHotKey(const std::string& label)
{
    const size_t ampersand = label.find('&');
    // An "&" at the end of the label has no letter after it, so it counts as no mark.
    if (ampersand == std::string::npos || ampersand + 1 >= label.size())
        return 0;
    return static_cast<char>(std::toupper(static_cast<unsigned char>(label[ampersand + 1])));
}

char ButtonHotKey(const std::string& label)
{
    if (const char marked = LabelHotKey(label))
        return marked;
    // The character is unsigned because std::isalnum is undefined for negative values, which a
    // plain char above 127 can have.
    for (unsigned char character : LabelText(label))
        if (std::isalnum(character))
            return static_cast<char>(std::toupper(character));
    return 0;
}

char HotKeyOf(const TerminalKey& key)
{
    if (key.What != TerminalKey::Kind::Key || (key.State & ControlState::Ctrl))
        return 0;
    // The limit of 0x80 is tested first, so that std::isalnum only sees values in its range.
    if (key.Character != 0 && key.Character < 0x80 && std::isalnum(static_cast<int>(key.Character)))
        return static_cast<char>(std::toupper(static_cast<int>(key.Character)));
    // With Alt the letter can also be known by its virtual-key code alone; those codes equal the
    // upper-case ASCII letters and the digits, so the code is returned as it is.
    if ((key.State & ControlState::Alt) && ((key.Code >= 'A' && key.Code <= 'Z') || (key.Code >= '0' && key.Code <= '9')))
        return static_cast<char>(key.Code);
    return 0;
}

MenuChoice RunMenu(TerminalUi& ui, const MenuRequest& request)
{
    TerminalScreen& screen = ui.Screen();
    const std::vector<int> hotKeys = HotKeyPositions(request);
    const int count = static_cast<int>(request.Lines.size());
    int current = -1;
    // The first selected entry gets the highlight, and later selected ones are ignored.
    for (int i = 0; i < count && current < 0; ++i)
        if (request.Lines[i].Selected && !request.Lines[i].Separator)
            current = i;
    if (current < 0)
        current = count > 0 ? NextEntry(request, count - 1, 1) : 0;
    int top = 0;
    // Where the entries were drawn last, for the mouse.
    int shownX = 0, shownY = 0, shownWidth = 0, shownRows = 0;

    auto draw = [&]() {
        int width = static_cast<int>(request.Title.size()) + 6;
        width = std::max(width, static_cast<int>(request.Bottom.size()) + 4);
        for (const MenuLine& line : request.Lines)
            width = std::max(width, static_cast<int>(LabelText(line.Text).size()) + 6);
        width = std::min(width + 2, screen.Width());
        // The box is two rows higher than its entries, so on a screen of more than six rows at
        // least four stay free around a long menu.
        const int rows = std::max(1, std::min(count, screen.Height() - 6));
        const int height = rows + 2;
        const int x = (screen.Width() - width) / 2, y = std::max(0, (screen.Height() - height) / 2);
        // Scrolls only as far as needed to show the highlight. With 10 rows and top 0, moving to
        // entry 12 makes top 3, and entries 3 to 12 are shown.
        if (current < top)
            top = current;
        if (current >= top + rows)
            top = current - rows + 1;
        // The input loop compares mouse positions with these, so they have to be those of the
        // latest drawing.
        shownX = x;
        shownY = y + 1;
        shownWidth = width;
        shownRows = rows;
        screen.Fill(x, y, width, height, Paint::Menu);
        // The frame is one column inside the filled area on either side, which leaves a blank
        // margin in the menu's colour.
        screen.Frame(x + 1, y, width - 2, height, Paint::Menu, true);
        if (!request.Title.empty())
            screen.Put(x + (width - static_cast<int>(request.Title.size()) - 2) / 2, y, Paint::Menu,
                       " " + request.Title + " ");
        if (!request.Bottom.empty())
            screen.Put(x + (width - static_cast<int>(request.Bottom.size()) - 2) / 2, y + height - 1, Paint::Menu,
                       " " + request.Bottom + " ");
        for (int row = 0; row < rows && top + row < count; ++row) {
            const int index = top + row;
            const MenuLine& line = request.Lines[index];
            const int lineY = y + 1 + row;
            if (line.Separator) {
                screen.HorizontalLine(x + 1, lineY, width - 2, Paint::Menu, true);
                continue;
            }
            const Paint paint = index == current ? Paint::MenuCursor : Paint::Menu;
            screen.Fill(x + 2, lineY, width - 4, 1, paint);
            if (line.Checked)
                screen.Put(x + 2, lineY, paint, CheckMark);
            const std::string text = LabelText(line.Text);
            screen.Put(x + 4, lineY, paint, text, width - 6);
            // A hot key beyond the cut end of a long text is not drawn, as it would land on the
            // frame. On the highlighted entry it keeps the highlight's colour.
            if (hotKeys[index] >= 0 && hotKeys[index] < width - 6)
                screen.Put(x + 4 + hotKeys[index], lineY, index == current ? paint : Paint::MenuHotKey,
                           text.substr(hotKeys[index], 1));
        }
    };
    TerminalUi::Layer layer(ui, draw);

    for (;;) {
        const TerminalKey key = ui.DrawAndWaitForInput(draw);
        if (key.What == TerminalKey::Kind::Interrupt)
            return {};
        if (key.What == TerminalKey::Kind::Mouse) {
            // A click on an entry picks it; the wheel moves the highlight.
            using Action = TerminalKey::MouseAction;
            if (key.Action == Action::WheelUp || key.Action == Action::WheelDown) {
                if (count > 0)
                    current = NextEntry(request, current, key.Action == Action::WheelUp ? -1 : 1);
                continue;
            }
            // The row under the mouse counts from the first shown entry: with top 3, a click two
            // rows below shownY means entry 5. The tests that follow come before the line is read,
            // so the index is in range by then.
            const int index = top + key.MouseY - shownY;
            if (key.MouseX > shownX && key.MouseX < shownX + shownWidth - 1 && key.MouseY >= shownY &&
                key.MouseY < shownY + shownRows && index < count && !request.Lines[index].Separator)
                return {index, -1};
            continue;
        }
        // Packed like the entries of BreakKeys, state above code: code 0x70 with state 2 gives
        // 0x00020070.
        const int32_t code = key.Code | static_cast<int32_t>(key.State << 16);
        // Break keys are looked up before the menu's own keys, so a caller can claim Enter, Esc or
        // F1 for itself. The highlighted entry is returned along with the break key's index.
        for (size_t i = 0; i < request.BreakKeys.size(); ++i)
            if (request.BreakKeys[i] == code)
                return {count > 0 ? current : -1, static_cast<int32_t>(i)};
        if (key.Is(VirtualKey::Escape) || key.IsFunction(10))
            return {};
        // The help lists the hot keys in use, automatic ones included. The menu then goes on with
        // the same highlight.
        if (key.IsFunction(1)) {
            std::vector<KeyHelpLine> lines = {{"Up, Down, Home, End", "move the highlight"},
                                              {"Enter, click", "take the entry"},
                                              {"Esc, F10, Ctrl+C", "close the menu"}};
            for (int i = 0; i < count; ++i)
                if (hotKeys[i] >= 0)
                    lines.push_back({std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(
                                         LabelText(request.Lines[i].Text)[hotKeys[i]])))),
                                     LabelText(request.Lines[i].Text)});
            ShowKeyHelp(ui, "Menu keys", lines);
            continue;
        }
        // The keys below need an entry to act on. An empty menu still reacts to break keys, Esc,
        // F10 and F1 above.
        if (count == 0)
            continue;
        if (key.Is(VirtualKey::Enter))
            return {current, -1};
        if (key.Is(VirtualKey::Up) || key.Is(VirtualKey::Tab, ControlState::Shift))
            current = NextEntry(request, current, -1);
        else if (key.Is(VirtualKey::Down) || key.Is(VirtualKey::Tab))
            current = NextEntry(request, current, 1);
        else if (key.Is(VirtualKey::Home) || key.Is(VirtualKey::PageUp))
            current = NextEntry(request, count - 1, 1);
        else if (key.Is(VirtualKey::End) || key.Is(VirtualKey::PageDown))
            current = NextEntry(request, 0, -1);
        else if (key.Character != 0 && (key.State & (ControlState::Ctrl | ControlState::Alt)) == 0) {
            // The typed character is turned into a single byte first, to be compared with the
            // bytes of the entries' texts.
            const char wanted = static_cast<char>(std::toupper(static_cast<unsigned char>(screen.FromWide(key.Character))));
            for (int i = 0; i < count; ++i) {
                if (hotKeys[i] < 0)
                    continue;
                const std::string text = LabelText(request.Lines[i].Text);
                // The first entry with this hot key is chosen at once, without Enter, even if a
                // later one shares it.
                if (std::toupper(static_cast<unsigned char>(text[hotKeys[i]])) == wanted)
                    return {i, -1};
            }
        }
    }
}

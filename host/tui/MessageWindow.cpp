// The message box window.
#include "MessageWindow.h"

#include <algorithm>
#include <cctype>

#include "KeyHelpWindow.h"
#include "MenuWindow.h"

namespace {

// Long lines are broken at blanks where one is near, else cut.
std::vector<std::string> WrapLines(const std::vector<std::string>& lines, int width)
{
    std::vector<std::string> wrapped;
    // The line is a copy, since the loop below shortens it. An empty line passes through and stays
    // as an empty row.
    for (std::string line : lines) {
        while (static_cast<int>(line.size()) > width) {
            size_t cut = line.rfind(' ', width);
            // With width 10, "Copy all files" breaks at the blank at 8 into "Copy all" and
            // "files". A blank before the middle is ignored and the line is cut at width.
            if (cut == std::string::npos || cut < static_cast<size_t>(width) / 2)
                cut = width;
            wrapped.push_back(line.substr(0, cut));
            line = line.substr(cut == static_cast<size_t>(width) ? cut : cut + 1);
        }
        wrapped.push_back(line);
    }
    return wrapped;
}

} // namespace

int32_t RunMessageBox(TerminalUi& ui, const MessageRequest& request)
{
    TerminalScreen& screen = ui.Screen();
    const int buttonCount = static_cast<int>(request.Buttons.size());
    // The first button has the focus at the start, so Enter pressed straight away answers 0.
    int focus = 0;
    const Paint paint = request.Warning ? Paint::Warning : Paint::Dialog;
    const Paint focusPaint = request.Warning ? Paint::WarningFocus : Paint::DialogFocus;
    // Where each button was drawn last, for the mouse.
    std::vector<int> buttonXs(buttonCount, 0);
    int buttonRow = -1;

    auto draw = [&]() {
        // The box is ten columns wider than its text, so 12 leaves two columns of the screen free:
        // 80 columns allow 68 of text and a box of 78. The minimum of 10 keeps the wrapping width
        // positive on a tiny screen.
        const int maxText = std::max(10, screen.Width() - 12);
        const std::vector<std::string> text = WrapLines(request.Text, maxText);
        int buttonsWidth = 0;
        // Each button takes its text, four characters of brackets and blanks, and a gap of one:
        // "OK" and "Cancel" need 7 + 11 = 18.
        for (const std::string& button : request.Buttons)
            buttonsWidth += static_cast<int>(LabelText(button).size()) + 5;
        int width = std::max(static_cast<int>(request.Title.size()) + 4, buttonsWidth);
        for (const std::string& line : text)
            width = std::max(width, static_cast<int>(line.size()));
        width = std::min(width + 10, screen.Width());
        // A margin and a frame row above and below the text make 4; the button row directly under
        // the text makes 5.
        const int height = static_cast<int>(text.size()) + (buttonCount > 0 ? 5 : 4);
        const int x = (screen.Width() - width) / 2, y = std::max(0, (screen.Height() - height) / 2 - 2);
        screen.Fill(x, y, width, height, paint);
        screen.Frame(x + 3, y + 1, width - 6, height - 2, paint, true);
        if (!request.Title.empty())
            screen.Put(x + (width - static_cast<int>(request.Title.size()) - 2) / 2, y + 1, paint,
                       " " + request.Title + " ");
        for (size_t i = 0; i < text.size(); ++i)
            screen.Put(x + (width - static_cast<int>(text[i].size())) / 2, y + 2 + static_cast<int>(i), paint,
                       text[i], width - 8);
        // The sum of the widths includes a gap after the last button, which the + 1 makes up for.
        // For a width of 40 and a sum of 18 the row starts at 11 and covers 17 columns.
        int buttonX = x + (width - buttonsWidth + 1) / 2;
        const int buttonY = y + height - 3;
        buttonRow = buttonY;
        for (int i = 0; i < buttonCount; ++i) {
            const std::string label = "[ " + LabelText(request.Buttons[i]) + " ]";
            buttonXs[i] = buttonX;
            screen.Put(buttonX, buttonY, i == focus ? focusPaint : paint, label);
            buttonX += static_cast<int>(label.size()) + 1;
        }
    };

    // Without buttons there is nothing to wait for: the box is drawn once, shown, and the caller
    // goes on. Returning here also keeps the remainders by buttonCount below from dividing by
    // zero.
    if (buttonCount == 0) {
        draw();
        screen.Show();
        return -1;
    }
    TerminalUi::Layer layer(ui, draw);
    for (;;) {
        const TerminalKey key = ui.DrawAndWaitForInput(draw);
        if (key.What == TerminalKey::Kind::Interrupt)
            return -1;
        if (key.What == TerminalKey::Kind::Mouse) {
            // The wheel and other mouse events neither answer nor close the box.
            if (key.Action != TerminalKey::MouseAction::Click && key.Action != TerminalKey::MouseAction::DoubleClick)
                continue;
            // The width tested is that of the drawn label without the gap after it, so a click
            // between two buttons does nothing. "OK" drawn at 11 answers for columns 11 to 16.
            for (int i = 0; i < buttonCount; ++i)
                if (key.MouseY == buttonRow && key.MouseX >= buttonXs[i] &&
                    key.MouseX < buttonXs[i] + static_cast<int>(LabelText(request.Buttons[i]).size()) + 4)
                    return i;
            continue;
        }
        if (key.Is(VirtualKey::Escape) || key.IsFunction(10))
            return -1;
        if (key.Is(VirtualKey::Enter) || key.Is(VirtualKey::Space))
            return focus;
        if (key.Is(VirtualKey::Right) || key.Is(VirtualKey::Tab) || key.Is(VirtualKey::Down)) {
            focus = (focus + 1) % buttonCount;
        } else if (key.Is(VirtualKey::Left) || key.Is(VirtualKey::Tab, ControlState::Shift) || key.Is(VirtualKey::Up)) {
            // Adding buttonCount first keeps the value from going negative: from button 0 of 3 the
            // focus moves to 2.
            focus = (focus + buttonCount - 1) % buttonCount;
        } else if (key.IsFunction(1)) {
            // The list is built from the buttons themselves, with the same ButtonHotKey that the
            // answer below is matched by. After the help the box keeps its focus and waits on.
            std::vector<KeyHelpLine> lines;
            for (const std::string& button : request.Buttons)
                lines.push_back({std::string(1, ButtonHotKey(button)), LabelText(button)});
            lines.push_back({"Tab, Left, Right", "move between the buttons"});
            lines.push_back({"Enter, Space", "take the button shown"});
            lines.push_back({"Esc, F10, Ctrl+C", "close without an answer"});
            ShowKeyHelp(ui, "Keys", lines);
        } else if (const char wanted = HotKeyOf(key)) {
            // The first button of that hot key answers.
            for (int i = 0; i < buttonCount; ++i)
                if (ButtonHotKey(request.Buttons[i]) == wanted)
                    return i;
        }
    }
}

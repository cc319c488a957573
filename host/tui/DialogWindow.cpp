// The dialog window.
#include "DialogWindow.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <utility>

#include "FixedText.h"
#include "KeyHelpWindow.h"
#include "MenuWindow.h"

namespace {

// Runs a modal dialog over the caller's array of items, which it edits in place. Run draws, waits
// for one key or click and hands it to focus movement, field editing, hot keys or the lists, until
// something closes the dialog. Each Draw first calls Layout, and the places it computes are also
// what mouse hits and the length of fixed-width fields go by, so a draw has to come before input
// is handled. With a handler, button clicks go to it, and it answers through Receive, which can
// close the dialog or replace an item. Focus, cursor and scroll positions are kept by item index
// beside the array.
constexpr size_t TextSize = sizeof(DialogItem::Text);
constexpr wchar_t ListArrow = 0x2193;

std::string TextOf(const DialogItem& item)
{
    return FieldText(item.Text, TextSize);
}

bool IsSeparatorLine(const DialogItem& item)
{
    return item.Kind == DialogText && (item.ItemFlags & DialogFlag::Separator) != 0;
}

// The brackets add four cells, so "OK" becomes "[ OK ]" with a width of 6. PlaceItems measures
// this same string, which keeps layout, drawing and mouse hits in step.
std::string ButtonLabel(const DialogItem& item)
{
    const std::string text = LabelText(TextOf(item));
    if (item.ItemFlags & DialogFlag::NoBrackets)
        return text;
    return item.IsDefault ? "{ " + text + " }" : "[ " + text + " ]";
}

} // namespace

// The three vectors are sized from the member m_count, so the class has to declare m_count ahead
// of them. A null item array counts as an empty dialog.
DialogWindow::DialogWindow(TerminalUi& ui, int32_t x1, int32_t y1, int32_t x2, int32_t y2, DialogItem* items,
                           int32_t count, DialogHandler handler)
    : m_ui(ui), m_x1(x1), m_y1(y1), m_x2(x2), m_y2(y2), m_items(items), m_count(items != nullptr ? count : 0),
      m_handler(handler), m_places(m_count), m_cursor(m_count, 0), m_scroll(m_count, 0)
{
    for (int32_t i = 0; i < m_count; ++i) {
        // The first focusable item marked Focused wins; later marks are ignored.
        if (m_focus < 0 && m_items[i].Focused && IsFocusable(i))
            m_focus = i;
        DialogItem& item = m_items[i];
        // An edit line with a history opens on its last entry when it is empty.
        if (item.Kind == DialogEdit && (item.ItemFlags & DialogFlag::UseLastHistory) == DialogFlag::UseLastHistory &&
            item.State != 0 && item.Text[0] == '\0') {
            // For an edit line State holds a pointer to the name of its history, not a number.
            const std::vector<std::string>& history = m_ui.History(reinterpret_cast<const char*>(item.State));
            if (!history.empty())
                CopyField(item.Text, TextSize, history.back());
        }
        // A combo box shows the entry its list marks.
        const HostList* list = item.Kind == DialogComboBox ? reinterpret_cast<const HostList*>(item.State) : nullptr;
        // Text already in the item is kept; only an empty one is filled, from the first marked
        // entry.
        if (list != nullptr && list->Items != nullptr && item.Text[0] == '\0')
            for (int32_t entry = 0; entry < list->ItemsNumber; ++entry)
                if (list->Items[entry].Flags & ListEntrySelected) {
                    CopyField(item.Text, TextSize, FieldText(list->Items[entry].Text, sizeof(ListEntry::Text)));
                    break;
                }
        // Set after the text may have been filled in above, so the cursor stands behind its last
        // character.
        m_cursor[i] = static_cast<int>(TextOf(item).size());
    }
    // No item asked for the focus, so the first focusable one gets it. With none at all m_focus
    // stays negative, which is why later code tests it before using it as an index.
    if (m_focus < 0)
        MoveFocus(1);
}

bool DialogWindow::IsFocusable(int32_t index) const
{
    switch (m_items[index].Kind) {
    case DialogEdit:
    case DialogFixedEdit:
    case DialogButton:
    case DialogCheckBox:
    case DialogComboBox:
        return true;
    default:
        return false;
    }
}

// Fields are the items that take typed text. In them letters and Space are input, so Run treats
// those keys differently on a field than elsewhere. Each kind accepted here is focusable as well.
bool DialogWindow::IsField(int32_t index) const
{
    const int32_t kind = m_items[index].Kind;
    return kind == DialogEdit || kind == DialogFixedEdit ||
           (kind == DialogComboBox && (m_items[index].ItemFlags & DialogFlag::ListOnly) == 0);
}

// FieldLimit - the most characters a field holds: a fixed-width edit
// exactly its width, the others the item's text.
int DialogWindow::FieldLimit(int32_t index) const
{
    // The width comes from the last Layout; at least one character is allowed even if the item has
    // no width yet.
    if (m_items[index].Kind == DialogFixedEdit)
        return std::max(1, m_places[index].Width);
    // One byte of the item's text is left for the closing zero.
    return static_cast<int>(TextSize) - 1;
}

// Layout - where each item is on the screen now: the dialog centred when
// asked, fields from their left to their right column, the buttons of a
// centred group spread around the middle of their row.
void DialogWindow::Layout()
{
    TerminalScreen& screen = m_ui.Screen();
    const int width = DialogWidth(), height = DialogHeight();
    // Placed at the edge it would run past; larger than the screen, it
    // scrolls until the focused item is in view.
    for (int pass = 0; pass < 2; ++pass) {
        // The first pass places the items with the scroll of the last draw and corrects it for the
        // focused item; the second places them again with the corrected scroll.
        m_originX = m_x1 < 0 ? std::max(0, (screen.Width() - width) / 2) : m_x1;
        m_originY = m_y1 < 0 ? std::max(0, (screen.Height() - height) / 2) : m_y1;
        m_originX = std::max(0, std::min(m_originX, screen.Width() - width));
        m_originY = std::max(0, std::min(m_originY, screen.Height() - height));
        // A dialog that fits gets scroll 0 here, since the difference is then zero or negative.
        // One 100 wide on a screen of 80 can scroll by 0 to 20.
        m_scrollX = std::max(0, std::min(m_scrollX, width - screen.Width()));
        m_scrollY = std::max(0, std::min(m_scrollY, height - screen.Height()));
        m_originX -= m_scrollX;
        m_originY -= m_scrollY;
        PlaceItems(width);
        if (pass == 1 || m_focus < 0)
            break;
        // In view is what of the item the user looks at: a field up to its
        // cursor, any other item whole.
        const Place& focused = m_places[m_focus];
        int extent = std::max(1, focused.Width) + 1;
        if (IsField(m_focus))
            extent = std::max(1, std::min(extent, m_cursor[m_focus] - m_scroll[m_focus] + 2));
        // Example: the screen is 80 wide, the focused button stands at 85 and is 10 wide. Its
        // extent is 11, right is 96, and the scroll grows by 16, which puts the button at 69 in
        // the second pass.
        const int right = focused.X + extent;
        if (focused.X < 0)
            m_scrollX += focused.X;
        else if (right > screen.Width())
            m_scrollX += std::min(right - screen.Width(), focused.X);
        if (focused.Y < 0)
            m_scrollY += focused.Y;
        else if (focused.Y >= screen.Height())
            m_scrollY += focused.Y - screen.Height() + 1;
    }
}

// PlaceItems - the items' places from the dialog's origin.
void DialogWindow::PlaceItems(int width)
{
    // The right border that fields without a right column of their own are measured against.
    const int frameRight = m_count > 0 && m_items[0].Kind == DialogDoubleBox ? m_items[0].Right : width - 4;
    for (int32_t i = 0; i < m_count; ++i) {
        const DialogItem& item = m_items[i];
        Place& place = m_places[i];
        place.X = m_originX + item.Left;
        place.Y = m_originY + item.Top;
        switch (item.Kind) {
        case DialogEdit:
        case DialogFixedEdit:
        case DialogComboBox:
            // A field whose Right is not beyond its Left runs to two columns before the frame:
            // with Left 5 and the frame at 72 it covers 5 to 70, a width of 66.
            place.Width = (item.Right > item.Left ? item.Right : frameRight - 2) - item.Left + 1;
            break;
        case DialogButton:
            place.Width = static_cast<int>(ButtonLabel(item).size());
            break;
        case DialogCheckBox:
            // The four extra cells are the box and the blank before the label, as Draw writes
            // them.
            place.Width = static_cast<int>(LabelText(TextOf(item)).size()) + 4;
            break;
        default:
            place.Width = static_cast<int>(LabelText(TextOf(item)).size());
            break;
        }
    }
    // Centred buttons are grouped by their Top, each row once. Their X from the loop above is
    // replaced here, so their Left has no effect.
    std::vector<int32_t> rows;
    for (int32_t i = 0; i < m_count; ++i)
        if (m_items[i].Kind == DialogButton && (m_items[i].ItemFlags & DialogFlag::CentreGroup))
            if (std::find(rows.begin(), rows.end(), m_items[i].Top) == rows.end())
                rows.push_back(m_items[i].Top);
    for (int32_t row : rows) {
        // Starts at -1 because each button adds a gap but the last needs none. Widths 6 and 10
        // give 17; in a dialog 40 wide the first starts at column 11 and the second at 18.
        int total = -1;
        for (int32_t i = 0; i < m_count; ++i)
            if (m_items[i].Kind == DialogButton && (m_items[i].ItemFlags & DialogFlag::CentreGroup) &&
                m_items[i].Top == row)
                total += m_places[i].Width + 1;
        int x = m_originX + (width - total) / 2;
        for (int32_t i = 0; i < m_count; ++i)
            if (m_items[i].Kind == DialogButton && (m_items[i].ItemFlags & DialogFlag::CentreGroup) &&
                m_items[i].Top == row) {
                m_places[i].X = x;
                x += m_places[i].Width + 1;
            }
    }
}

void DialogWindow::Draw()
{
    TerminalScreen& screen = m_ui.Screen();
    Layout();
    const int width = DialogWidth(), height = DialogHeight();
    screen.Fill(m_originX, m_originY, width, height, Paint::Dialog);
    int cursorX = -1, cursorY = -1;
    for (int32_t i = 0; i < m_count; ++i) {
        const DialogItem& item = m_items[i];
        const Place& place = m_places[i];
        const std::string text = TextOf(item);
        const bool focused = i == m_focus;
        switch (item.Kind) {
        case DialogDoubleBox:
            screen.Frame(place.X, place.Y, item.Right - item.Left + 1, item.Bottom - item.Top + 1, Paint::Dialog, true);
            if (!text.empty())
                screen.Put(place.X + (item.Right - item.Left + 1 - static_cast<int>(text.size()) - 2) / 2, place.Y,
                           Paint::Dialog, " " + text + " ");
            break;
        case DialogText:
            if (IsSeparatorLine(item)) {
                // Across the frame of the dialog, in the frame's colour.
                const bool framed = m_count > 0 && m_items[0].Kind == DialogDoubleBox;
                const int left = framed ? m_originX + m_items[0].Left : m_originX;
                const int right = framed ? m_originX + m_items[0].Right : m_originX + width - 1;
                screen.HorizontalLine(left, place.Y, right - left + 1, Paint::Dialog, framed);
                if (!text.empty())
                    screen.Put(left + (right - left + 1 - static_cast<int>(text.size()) - 2) / 2, place.Y, Paint::Dialog,
                               " " + text + " ");
            } else {
                screen.Put(place.X, place.Y, Paint::Dialog, LabelText(text));
            }
            break;
        case DialogEdit:
        case DialogFixedEdit:
        case DialogComboBox: {
            int& scroll = m_scroll[i];
            // The text can have become shorter since the cursor was set, so the drawing uses a
            // limited copy.
            const int cursor = std::min<int>(m_cursor[i], static_cast<int>(text.size()));
            // A combo box gives up its last cell to the arrow, while an edit line's arrow stands
            // one cell beyond its width. ItemAt and Click count on this difference.
            const int fieldWidth = item.Kind == DialogComboBox ? place.Width - 1 : place.Width;
            if (cursor < scroll)
                scroll = cursor;
            // Scrolls just far enough to show the cursor in the last cell: with a width of 10 and
            // the cursor at 12 the scroll becomes 3 and the cursor is in cell 9.
            if (cursor >= scroll + fieldWidth)
                scroll = cursor - fieldWidth + 1;
            // The start is limited to the text's length because substr throws when it begins past
            // the end.
            screen.Put(place.X, place.Y, Paint::DialogField, text.substr(std::min<size_t>(scroll, text.size())),
                       fieldWidth, true);
            if (item.Kind == DialogComboBox)
                screen.Put(place.X + fieldWidth, place.Y, Paint::DialogFocus, ListArrow);
            else if (item.Kind == DialogEdit && (item.ItemFlags & DialogFlag::History))
                screen.Put(place.X + place.Width, place.Y, Paint::DialogFocus, ListArrow);
            if (focused) {
                cursorX = place.X + cursor - scroll;
                cursorY = place.Y;
            }
            break;
        }
        case DialogButton:
            screen.Put(place.X, place.Y, focused ? Paint::DialogFocus : Paint::Dialog, ButtonLabel(item));
            break;
        case DialogCheckBox: {
            const std::string label = std::string("[") + (item.State ? "x" : " ") + "] " + LabelText(text);
            screen.Put(place.X, place.Y, focused ? Paint::DialogFocus : Paint::Dialog, label);
            if (focused) {
                cursorX = place.X + 1;
                cursorY = place.Y;
            }
            break;
        }
        default:
            break;
        }
    }
    // Each edge the dialog runs past is marked along it.
    const int top = std::max(0, m_originY), bottom = std::min(screen.Height(), m_originY + height);
    for (int y = top; y < bottom; ++y) {
        if (m_originX < 0)
            screen.Put(0, y, Paint::DialogFocus, L'<');
        if (m_originX + width > screen.Width())
            screen.Put(screen.Width() - 1, y, Paint::DialogFocus, L'>');
    }
    const int left = std::max(0, m_originX), right = std::min(screen.Width(), m_originX + width);
    for (int x = left; x < right; ++x) {
        if (m_originY < 0)
            screen.Put(x, 0, Paint::DialogFocus, L'^');
        if (m_originY + height > screen.Height())
            screen.Put(x, screen.Height() - 1, Paint::DialogFocus, L'v');
    }
    // The position stays -1 unless a field or check box has the focus, and it can lie off the
    // screen in a scrolled dialog; the cursor is hidden in both cases.
    if (cursorX >= 0 && cursorX < screen.Width() && cursorY >= 0 && cursorY < screen.Height())
        screen.ShowCursor(cursorX, cursorY);
    else
        screen.HideCursor();
}

void DialogWindow::MoveFocus(int step)
{
    if (m_count == 0)
        return;
    // Without a focus the start is chosen so that the first step lands on item 0 going forward and
    // on the last item going back.
    int32_t index = m_focus < 0 ? (step > 0 ? -1 : 0) : m_focus;
    // As many tries as items bring the search back round to where it began, so a sole focusable
    // item keeps the focus and a dialog without one does not loop forever.
    for (int32_t tries = 0; tries < m_count; ++tries) {
        index = (index + step + m_count) % m_count;
        if (IsFocusable(index)) {
            m_focus = index;
            // Makes the next character typed replace the field's text; Edit uses this up.
            m_fresh = true;
            return;
        }
    }
}

// Activate - what a click on an item does: with a handler the click is
// the handler's (a check box changes first); without one a button closes
// the dialog and a check box changes.
void DialogWindow::Activate(int32_t index)
{
    DialogItem& item = m_items[index];
    if (item.Kind == DialogCheckBox)
        item.State = item.State ? 0 : 1;
    if (item.Kind == DialogComboBox) {
        ChooseFromList(index);
        return;
    }
    if (item.Kind != DialogButton && item.Kind != DialogCheckBox)
        return;
    // The handler gets a check box's new state, as the change was made above. A button then does
    // not close the dialog by itself: that takes a Close message to Receive.
    if (m_handler != nullptr) {
        m_handler(Handle(), DialogMessage::ButtonClick, index, item.Kind == DialogCheckBox ? item.State : 0);
        return;
    }
    if (item.Kind == DialogButton) {
        m_closed = true;
        m_result = index;
    }
}

// ChooseFromList - a combo box's list, or an edit line's history, as a menu
// under the dialog's own drawing.
void DialogWindow::ChooseFromList(int32_t index)
{
    DialogItem& item = m_items[index];
    MenuRequest request;
    if (item.Kind == DialogComboBox) {
        HostList* list = reinterpret_cast<HostList*>(item.State);
        // An empty list opens no menu and leaves text and cursor as they are.
        if (list == nullptr || list->ItemsNumber <= 0 || list->Items == nullptr)
            return;
        for (int32_t i = 0; i < list->ItemsNumber; ++i) {
            MenuLine line;
            line.Text = FieldText(list->Items[i].Text, sizeof(ListEntry::Text));
            line.Selected = (list->Items[i].Flags & ListEntrySelected) != 0;
            request.Lines.push_back(line);
        }
        const MenuChoice choice = RunMenu(m_ui, request);
        if (choice.Index < 0)
            return;
        // All marks are cleared first, so exactly the chosen entry is marked afterwards. A
        // cancelled menu has returned before this and changes nothing.
        for (int32_t i = 0; i < list->ItemsNumber; ++i)
            list->Items[i].Flags &= ~ListEntrySelected;
        list->Items[choice.Index].Flags |= ListEntrySelected;
        CopyField(item.Text, TextSize, request.Lines[choice.Index].Text);
    } else if (item.Kind == DialogEdit && (item.ItemFlags & DialogFlag::History) && item.State != 0) {
        const std::vector<std::string>& history = m_ui.History(reinterpret_cast<const char*>(item.State));
        if (history.empty())
            return;
        // The history is stored oldest first and offered newest first: a, b, c is shown as c, b,
        // a.
        for (auto entry = history.rbegin(); entry != history.rend(); ++entry) {
            MenuLine line;
            line.Text = *entry;
            request.Lines.push_back(line);
        }
        request.Lines.front().Selected = true;
        const MenuChoice choice = RunMenu(m_ui, request);
        if (choice.Index < 0)
            return;
        // The index counts in the reversed order, so the text is taken from the menu's lines and
        // not from the history.
        CopyField(item.Text, TextSize, request.Lines[choice.Index].Text);
    }
    m_cursor[index] = static_cast<int>(TextOf(item).size());
}

// KeepHistory - the texts of edit lines with a history join it when the
// dialog closes with an item (not Esc), the newest last, without repeats.
void DialogWindow::KeepHistory()
{
    for (int32_t i = 0; i < m_count; ++i) {
        const DialogItem& item = m_items[i];
        if (item.Kind != DialogEdit || (item.ItemFlags & DialogFlag::History) == 0 || item.State == 0)
            continue;
        const std::string text = TextOf(item);
        if (text.empty())
            continue;
        std::vector<std::string>& history = m_ui.History(reinterpret_cast<const char*>(item.State));
        // An older copy is taken out before the text is added, so it moves to the end: a, b, c
        // with a entered again becomes b, c, a.
        history.erase(std::remove(history.begin(), history.end(), text), history.end());
        history.push_back(text);
    }
}

void DialogWindow::Edit(int32_t index, const TerminalKey& key)
{
    DialogItem& item = m_items[index];
    std::string text = TextOf(item);
    int& cursor = m_cursor[index];
    cursor = std::min<int>(cursor, static_cast<int>(text.size()));
    // Any key that gets here ends the fresh state. Typing at once replaces the text, but pressing
    // Left first keeps it and the next character is inserted.
    const bool fresh = std::exchange(m_fresh, false);
    if (key.IsText()) {
        if (fresh) {
            text.clear();
            cursor = 0;
        }
        // A full field ignores the character instead of dropping one from its end.
        if (static_cast<int>(text.size()) >= FieldLimit(index))
            return;
        text.insert(text.begin() + cursor, m_ui.Screen().FromWide(key.Character));
        ++cursor;
    } else if (key.Is(VirtualKey::Backspace) && cursor > 0) {
        text.erase(--cursor, 1);
    } else if (key.Is(VirtualKey::Delete) && cursor < static_cast<int>(text.size())) {
        text.erase(cursor, 1);
    } else if (key.Is(VirtualKey::Left) && cursor > 0) {
        --cursor;
    } else if (key.Is(VirtualKey::Right) && cursor < static_cast<int>(text.size())) {
        ++cursor;
    } else if (key.Is(VirtualKey::Home)) {
        cursor = 0;
    } else if (key.Is(VirtualKey::End)) {
        cursor = static_cast<int>(text.size());
    } else if (key.Is('Y', ControlState::Ctrl)) {
        text.clear();
        cursor = 0;
    } else {
        // Keys that do nothing here, such as Backspace at the start or Delete at the end, leave
        // without writing the item.
        return;
    }
    CopyField(item.Text, TextSize, text);
}

// TakeHotKey - the item whose hot key the letter is: a text label (by its
// "&") gives the focus to the item after it, other items are clicked. When
// several share the letter, the focus goes to the next of them instead.
bool DialogWindow::TakeHotKey(char letter)
{
    std::vector<int32_t> matches;
    for (int32_t i = 0; i < m_count; ++i) {
        const DialogItem& item = m_items[i];
        const bool clickable = item.Kind == DialogButton || item.Kind == DialogCheckBox;
        const char hotKey = clickable ? ButtonHotKey(TextOf(item)) : LabelHotKey(TextOf(item));
        // A label counts although it cannot take the focus itself, because it stands for the item
        // after it.
        if (hotKey == letter && (item.Kind == DialogText || IsFocusable(i)))
            matches.push_back(i);
    }
    if (matches.empty())
        return false;
    if (matches.size() > 1) {
        // The search relies on matches being in ascending order, which the loop above ensures.
        // With matches 2, 5 and 9 the focus goes from 5 to 9, and from 9 back to 2. Nothing is
        // clicked in this case.
        const auto next = std::upper_bound(matches.begin(), matches.end(), m_focus);
        const int32_t target = next == matches.end() ? matches.front() : *next;
        m_focus = target;
        if (m_items[target].Kind == DialogText)
            MoveFocus(1);
        m_fresh = true;
        return true;
    }
    const int32_t i = matches.front();
    if (m_items[i].Kind == DialogText) {
        // The focus is put on the label only for a moment, so that MoveFocus starts its search
        // from there.
        m_focus = i;
        MoveFocus(1);
    } else {
        m_focus = i;
        m_fresh = true;
        // A field just gets the focus; a button or check box is clicked, and a list-only combo box
        // opens its list.
        if (!IsField(i))
            Activate(i);
    }
    return true;
}

int32_t DialogWindow::ItemAt(int x, int y) const
{
    // Searched from the last item to the first, because Draw paints later items over earlier ones
    // and the topmost should take the click.
    for (int32_t i = m_count - 1; i >= 0; --i) {
        const Place& place = m_places[i];
        // An edit line's history arrow and a combo box's arrow belong to it.
        const int extra = m_items[i].Kind == DialogEdit && (m_items[i].ItemFlags & DialogFlag::History) ? 1 : 0;
        if (IsFocusable(i) && y == place.Y && x >= place.X && x < place.X + place.Width + extra)
            return i;
    }
    return -1;
}

// Click - the mouse on an item: the focus goes to it; a button or check
// box acts, an arrow opens its list, an edit line takes the cursor there.
void DialogWindow::Click(int32_t index, int x)
{
    m_focus = index;
    m_fresh = true;
    const DialogItem& item = m_items[index];
    const Place& place = m_places[index];
    if (item.Kind == DialogButton || item.Kind == DialogCheckBox) {
        Activate(index);
    } else if (item.Kind == DialogComboBox || x >= place.X + place.Width) {
        // A combo box at column 10 with width 12 has its text in columns 10 to 20 and its arrow at
        // 21. A click on the text moves the cursor unless the box is list-only, which opens its
        // list from any cell.
        if (item.Kind == DialogComboBox && (item.ItemFlags & DialogFlag::ListOnly) == 0 && x < place.X + place.Width - 1)
            m_cursor[index] = std::min<int>(m_scroll[index] + x - place.X, static_cast<int>(TextOf(item).size()));
        else
            ChooseFromList(index);
    } else {
        // With the text scrolled by 5 and the field at column 10, a click at 14 puts the cursor at
        // 9, or at the end of a shorter text.
        m_cursor[index] = std::min<int>(m_scroll[index] + x - place.X, static_cast<int>(TextOf(item).size()));
        // The user has picked a spot in the text, so typing there must insert and not replace it.
        m_fresh = false;
    }
}

void DialogWindow::ShowKeys()
{
    std::vector<KeyHelpLine> lines = {
        {"Tab, Down", "the next item"},
        {"Shift+Tab, Up", "the item before"},
        {"Enter", "the button in focus, else the default one"},
        {"Space", "click the button or check box in focus; open a list"},
        {"F4, Ctrl+Down", "open the list or history of the field"},
        {"Esc, F10, Ctrl+C", "cancel the dialog"},
        {"Alt+letter", "the item of that hot key, the letter alone off a field; again: the next item of the same letter"},
    };
    for (int32_t i = 0; i < m_count; ++i) {
        const DialogItem& item = m_items[i];
        const bool clickable = item.Kind == DialogButton || item.Kind == DialogCheckBox;
        const char hotKey = clickable ? ButtonHotKey(TextOf(item)) : LabelHotKey(TextOf(item));
        // Edit lines and combo boxes are left out, as their text is content and not a label.
        if (hotKey != 0 && (clickable || item.Kind == DialogText))
            lines.push_back({std::string("Alt+") + hotKey, LabelText(TextOf(item))});
    }
    ShowKeyHelp(m_ui, "Dialog keys", lines);
}

int32_t DialogWindow::Run()
{
    const std::function<void()> draw = [this]() { Draw(); };
    // Declared after draw and so destroyed before it. The layer lasts until Run returns, which
    // spans the menus and key help opened from the loop.
    TerminalUi::Layer layer(m_ui, draw);
    // Tested before each wait, so a Close that a handler sends during a click ends the loop
    // without another key.
    while (!m_closed) {
        const TerminalKey key = m_ui.DrawAndWaitForInput(draw);
        if (key.What == TerminalKey::Kind::Interrupt) {
            m_result = -1;
            break;
        }
        if (key.What == TerminalKey::Kind::Mouse) {
            const int32_t index = ItemAt(key.MouseX, key.MouseY);
            if (index >= 0 &&
                (key.Action == TerminalKey::MouseAction::Click || key.Action == TerminalKey::MouseAction::DoubleClick))
                Click(index, key.MouseX);
            continue;
        }
        if (key.IsFunction(1)) {
            ShowKeys();
            continue;
        }
        // Both are worked out again for every key, since the focus, or the item itself through
        // SetItem, may have changed.
        const bool onField = m_focus >= 0 && IsField(m_focus);
        const bool opensList = m_focus >= 0 &&
                               (m_items[m_focus].Kind == DialogComboBox ||
                                (m_items[m_focus].Kind == DialogEdit && (m_items[m_focus].ItemFlags & DialogFlag::History)));
        if (key.Is(VirtualKey::Escape) || key.IsFunction(10)) {
            m_result = -1;
            break;
        }
        if (key.Is(VirtualKey::Tab) || key.Is(VirtualKey::Down)) {
            MoveFocus(1);
        } else if (key.Is(VirtualKey::Tab, ControlState::Shift) || key.Is(VirtualKey::Up)) {
            MoveFocus(-1);
        } else if (opensList && (key.Is(VirtualKey::Down, ControlState::Ctrl) || key.Is(VirtualKey::Down, ControlState::Alt) ||
                                 key.IsFunction(4) || (!onField && key.Is(VirtualKey::Space)))) {
            ChooseFromList(m_focus);
        } else if (key.Is(VirtualKey::Enter)) {
            // The focused button comes first, then the first default button. With neither, the
            // dialog closes with the index of the focused item, or a negative one when nothing has
            // the focus.
            int32_t target = m_focus >= 0 && m_items[m_focus].Kind == DialogButton ? m_focus : -1;
            for (int32_t i = 0; i < m_count && target < 0; ++i)
                if (m_items[i].IsDefault && m_items[i].Kind == DialogButton)
                    target = i;
            if (target < 0) {
                m_closed = true;
                m_result = m_focus;
            } else {
                Activate(target);
            }
        } else if (key.Is(VirtualKey::Space) && !onField && m_focus >= 0) {
            Activate(m_focus);
        } else if (onField && (key.IsText() || key.Code == VirtualKey::Backspace || key.Code == VirtualKey::Delete ||
                               key.Code == VirtualKey::Left || key.Code == VirtualKey::Right ||
                               key.Code == VirtualKey::Home || key.Code == VirtualKey::End || key.Is('Y', ControlState::Ctrl))) {
            Edit(m_focus, key);
        } else if (const char hotKey = HotKeyOf(key); hotKey != 0 && ((key.State & ControlState::Alt) || !onField)) {
            TakeHotKey(hotKey);
        }
    }
    m_ui.Screen().HideCursor();
    // A negative result means cancelled, whether by key, by interrupt or by a handler's Close, and
    // then the texts do not join their histories.
    if (m_result >= 0)
        KeepHistory();
    return m_result;
}

intptr_t DialogWindow::Receive(int32_t message, int32_t param1, intptr_t param2)
{
    // The sender's param1 becomes the result of Run. The loop notices it once the current key or
    // click has been dealt with.
    if (message == DialogMessage::Close) {
        m_closed = true;
        m_result = param1;
        return 1;
    }
    if (message == DialogMessage::SetItem) {
        if (param1 < 0 || param1 >= m_count || param2 == 0)
            return 0;
        // The whole item is replaced, its kind, flags and state included. The cursor goes to the
        // end of the new text, and the next Draw fits the scroll to it.
        m_items[param1] = *reinterpret_cast<const DialogItem*>(param2);
        m_cursor[param1] = static_cast<int>(TextOf(m_items[param1]).size());
        return 1;
    }
    return 0;
}

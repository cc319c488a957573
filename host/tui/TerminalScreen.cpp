// The terminal session over ncursesw.
#include "TerminalScreen.h"

#include <clocale>
#include <csignal>

#include "Curses.h"
#include "PlatformControl.h"
#include "ScreenText.h"

// Draws on ncursesw's standard screen: text calls decode their bytes to wide characters and meet
// in PutWide, while frames and lines go cell by cell through PutLineCharacter. Both only change
// memory until Show refreshes the terminal. The constructor builds the code page table and picks
// the line characters by locale before it starts curses, whose COLS and LINES then clip the
// drawing. One flag, shared by the destructor and EndFromSignal, keeps the session from being
// ended twice. Save copies a rectangle into a window of its own, held here with its position, and
// Restore copies back what still fits.
struct ScreenArea
{
    // Stays null when the rectangle was empty or newwin failed; Restore then leaves the screen
    // alone.
    WINDOW* Copy = nullptr;
    int X = 0, Y = 0;
};

namespace {

// A signal handler may read and clear this between any two steps of the normal code, hence
// volatile sig_atomic_t.
volatile std::sig_atomic_t g_sessionOpen = 0;

struct PaintColours
{
    Paint Which;
    short Foreground;
    short Background;
    bool Bright;
};

// The classic look: cyan on blue panels, black on cyan cursor and key
// labels, black on grey dialogs, white on red warnings.
const PaintColours Colours[] = {
    {Paint::Panel, COLOR_CYAN, COLOR_BLUE, false},
    {Paint::PanelSelected, COLOR_YELLOW, COLOR_BLUE, true},
    {Paint::PanelCursor, COLOR_BLACK, COLOR_CYAN, false},
    {Paint::PanelCursorSelected, COLOR_YELLOW, COLOR_CYAN, true},
    {Paint::PanelTitle, COLOR_BLACK, COLOR_CYAN, false},
    {Paint::PanelColumnTitle, COLOR_YELLOW, COLOR_BLUE, true},
    {Paint::KeyNumber, COLOR_WHITE, COLOR_BLACK, false},
    {Paint::KeyLabel, COLOR_BLACK, COLOR_CYAN, false},
    {Paint::CommandLine, COLOR_WHITE, COLOR_BLACK, false},
    {Paint::Menu, COLOR_WHITE, COLOR_CYAN, true},
    {Paint::MenuCursor, COLOR_WHITE, COLOR_BLACK, true},
    {Paint::MenuHotKey, COLOR_YELLOW, COLOR_CYAN, true},
    {Paint::Dialog, COLOR_BLACK, COLOR_WHITE, false},
    {Paint::DialogField, COLOR_BLACK, COLOR_CYAN, false},
    {Paint::DialogFocus, COLOR_WHITE, COLOR_CYAN, true},
    {Paint::DialogHotKey, COLOR_YELLOW, COLOR_WHITE, true},
    {Paint::Warning, COLOR_WHITE, COLOR_RED, true},
    {Paint::WarningFocus, COLOR_BLACK, COLOR_WHITE, false},
    {Paint::Viewer, COLOR_CYAN, COLOR_BLUE, false},
    {Paint::ViewerStatus, COLOR_BLACK, COLOR_CYAN, false},
    {Paint::EditorBlock, COLOR_BLACK, COLOR_CYAN, false},
};

// The paint's enum value is its pair number, which is why Paint starts at 1: curses keeps pair 0
// for the default colours. attrset replaces all attributes, so bold from the paint before does not
// carry over.
void UsePaint(Paint paint)
{
    attr_t attributes = COLOR_PAIR(static_cast<short>(paint));
    for (const PaintColours& colours : Colours)
        if (colours.Which == paint && colours.Bright)
            attributes |= A_BOLD;
    attrset(attributes);
}

} // namespace

TerminalScreen::TerminalScreen()
{
    // Has to come before LocaleIsUtf8 and initscr, since ncursesw encodes wide characters by the
    // locale in force. Only LC_CTYPE is set, so number formats stay as they were.
    std::setlocale(LC_CTYPE, "");
    WCHAR table[256] = {};
    PlatformCodePageToUnicode(CP_OEMCP, table);
    for (int byte = 0; byte < 256; ++byte) {
        const wchar_t character = table[byte];
        // Control characters and the page's holes show as dots.
        m_table[byte] = character < 0x20 || (character >= 0x7F && character < 0xA0) || character >= 0xF000
                            ? L'.'
                            : character;
    }
    // The blank is set by hand, so that it stays a blank even if the table held a zero there,
    // which the loop turns into a dot.
    m_table[0x20] = L' ';

    // Lines as box characters where the locale encodes them (UTF-8), else
    // in ASCII: the terminal's alternate character set is not to be relied
    // on under every locale and terminal (tmux shows it as letters).
    if (LocaleIsUtf8()) {
        // The values follow the field order of LineCharacters; the last two, the joins to a double
        // frame, are the same in both sets.
        m_singleLines = {0x2500, 0x2502, 0x250C, 0x2510, 0x2514, 0x2518, 0x255F, 0x2562};
        m_doubleLines = {0x2550, 0x2551, 0x2554, 0x2557, 0x255A, 0x255D, 0x255F, 0x2562};
        m_drawsUnicode = true;
    } else {
        m_singleLines = {L'-', L'|', L'+', L'+', L'+', L'+', L'+', L'+'};
        m_doubleLines = m_singleLines;
        m_drawsUnicode = false;
    }

    initscr();
    // Set only once initscr has returned, so an earlier signal does not call endwin on a session
    // that never began.
    g_sessionOpen = 1;
    // In raw mode Ctrl+C arrives as a key instead of raising SIGINT; TerminalUi turns it into Esc.
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    // Milliseconds curses waits after an Esc byte to tell the Esc key alone from the start of a
    // key sequence.
    set_escdelay(25);
    start_color();
    for (const PaintColours& colours : Colours)
        init_pair(static_cast<short>(colours.Which), colours.Foreground, colours.Background);
    curs_set(0);
}

TerminalScreen::~TerminalScreen()
{
    if (g_sessionOpen) {
        // Cleared before endwin, so a signal arriving during the call does not enter it again
        // through EndFromSignal.
        g_sessionOpen = 0;
        endwin();
    }
}

void TerminalScreen::EndFromSignal()
{
    if (g_sessionOpen) {
        g_sessionOpen = 0;
        endwin();
    }
}

int TerminalScreen::Width() const
{
    return COLS;
}

int TerminalScreen::Height() const
{
    return LINES;
}

void TerminalScreen::Resize()
{
    // ncurses took the new size when it reported the resize.
    clearok(curscr, TRUE);
}

void TerminalScreen::Put(int x, int y, Paint paint, const std::string& text, int width, bool pad)
{
    PutWide(x, y, paint, ToWide(text), width, pad);
}

// PutWide - each character takes the cells its width gives, combining
// marks join the character before them, and what the locale cannot show
// takes one cell as the placeholder; a wide character the edge would cut
// leaves a blank instead.
void TerminalScreen::PutWide(int x, int y, Paint paint, const std::wstring& text, int width, bool pad)
{
    if (y < 0 || y >= LINES)
        return;
    UsePaint(paint);
    // Columns left from x to the screen's edge, lowered to width if that is less: x 70 on 80
    // columns with width 20 gives 10. A negative x makes room larger, and the cells left of the
    // screen are counted but not drawn.
    int room = COLS - x;
    if (width >= 0 && width < room)
        room = width;
    int column = 0;
    size_t at = 0;
    while (at < text.size() && column < room) {
        wchar_t characters[CCHARW_MAX + 1] = {};
        characters[0] = IsShowable(text[at]) ? text[at] : PlaceholderCharacter;
        const int cells = CellWidth(characters[0]);
        ++at;
        if (cells == 0)
            continue;      // a combining mark with nothing before it
        int marks = 1;
        // Marks beyond what one cell holds are still consumed but dropped, which keeps the array's
        // last element as the terminating zero.
        for (; at < text.size() && CellWidth(text[at]) == 0 && IsShowable(text[at]); ++at)
            if (marks < CCHARW_MAX)
                characters[marks++] = text[at];
        // With room 10 and column 9, a character two cells wide would end at 11, so a blank is
        // drawn and column moves on by one.
        if (column + cells > room) {
            characters[0] = L' ';
            characters[1] = 0;
        }
        if (x + column >= 0) {
            cchar_t cell;
            // Without attributes or a pair of its own, the cell takes those UsePaint set on the
            // window.
            setcchar(&cell, characters, A_NORMAL, 0, nullptr);
            mvadd_wch(y, x + column, &cell);
        }
        column += column + cells > room ? 1 : cells;
    }
    for (; pad && column < room; ++column)
        if (x + column >= 0)
            mvaddch(y, x + column, ' ');
}

void TerminalScreen::PutLocaleText(int x, int y, Paint paint, const std::string& text, int width, bool pad)
{
    PutWide(x, y, paint, DecodeLocaleText(text), width, pad);
}

void TerminalScreen::Put(int x, int y, Paint paint, wchar_t character)
{
    PutWide(x, y, paint, std::wstring(1, character), 1);
}

void TerminalScreen::Fill(int x, int y, int width, int height, Paint paint)
{
    // A negative width would turn into a huge length in the string below.
    if (width <= 0)
        return;
    const std::wstring blank(width, L' ');
    for (int row = 0; row < height; ++row)
        PutWide(x, y + row, paint, blank, width);
}

void TerminalScreen::Frame(int x, int y, int width, int height, Paint paint, bool doubleLines)
{
    if (width < 2 || height < 2)
        return;
    UsePaint(paint);
    const LineCharacters& lines = doubleLines ? m_doubleLines : m_singleLines;
    // The sides leave out the corner cells: at width 10 this covers columns 1 to 8, and the
    // corners go to 0 and 9.
    for (int column = 1; column < width - 1; ++column) {
        PutLineCharacter(x + column, y, lines.Horizontal);
        PutLineCharacter(x + column, y + height - 1, lines.Horizontal);
    }
    for (int row = 1; row < height - 1; ++row) {
        PutLineCharacter(x, y + row, lines.Vertical);
        PutLineCharacter(x + width - 1, y + row, lines.Vertical);
    }
    PutLineCharacter(x, y, lines.TopLeft);
    PutLineCharacter(x + width - 1, y, lines.TopRight);
    PutLineCharacter(x, y + height - 1, lines.BottomLeft);
    PutLineCharacter(x + width - 1, y + height - 1, lines.BottomRight);
}

void TerminalScreen::HorizontalLine(int x, int y, int width, Paint paint, bool joinDouble)
{
    UsePaint(paint);
    for (int column = 0; column < width; ++column)
        PutLineCharacter(x + column, y, m_singleLines.Horizontal);
    if (joinDouble && width >= 2) {
        // The double frame's sides meet the single line.
        PutLineCharacter(x, y, m_singleLines.JoinLeft);
        PutLineCharacter(x + width - 1, y, m_singleLines.JoinRight);
    }
}

void TerminalScreen::VerticalLine(int x, int y, int height, Paint paint)
{
    UsePaint(paint);
    for (int row = 0; row < height; ++row)
        PutLineCharacter(x, y + row, m_singleLines.Vertical);
}

// Clips each cell by itself, so a frame partly off the screen still shows the rest. The caller
// sets the paint first.
void TerminalScreen::PutLineCharacter(int x, int y, wchar_t character)
{
    if (x < 0 || y < 0 || x >= COLS || y >= LINES)
        return;
    const wchar_t characters[2] = {character, 0};
    cchar_t cell;
    setcchar(&cell, characters, A_NORMAL, 0, nullptr);
    mvadd_wch(y, x, &cell);
}

void TerminalScreen::ShowCursor(int x, int y)
{
    // Later drawing moves the curses cursor again, so call this after the drawing and before Show.
    move(y, x);
    curs_set(1);
}

void TerminalScreen::HideCursor()
{
    curs_set(0);
}

void TerminalScreen::Show()
{
    refresh();
}

void TerminalScreen::Touch()
{
    touchwin(stdscr);
}

SavedArea TerminalScreen::Save(int x1, int y1, int x2, int y2)
{
    SavedArea area(new ScreenArea, [](ScreenArea* saved) {
        if (saved->Copy != nullptr)
            delwin(saved->Copy);
        delete saved;
    });
    // On an 80 by 25 screen, Save(10, 5, -1, -1) ends at column 79 and row 24 and copies 70
    // columns by 20 rows.
    if (x2 < 0 || x2 >= COLS)
        x2 = COLS - 1;
    if (y2 < 0 || y2 >= LINES)
        y2 = LINES - 1;
    x1 = x1 < 0 ? 0 : x1;
    y1 = y1 < 0 ? 0 : y1;
    // The area returned is empty but not a null pointer, so it can still be passed to Restore.
    if (x2 < x1 || y2 < y1)
        return area;
    area->X = x1;
    area->Y = y1;
    area->Copy = newwin(y2 - y1 + 1, x2 - x1 + 1, 0, 0);
    // copywin takes rows before columns and inclusive ends; FALSE makes it copy blanks too.
    if (area->Copy != nullptr)
        copywin(stdscr, area->Copy, y1, x1, 0, 0, y2 - y1, x2 - x1, FALSE);
    return area;
}

void TerminalScreen::Restore(const ScreenArea& area)
{
    if (area.Copy == nullptr)
        return;
    int height = 0, width = 0;
    getmaxyx(area.Copy, height, width);
    // After a resize only what still fits comes back.
    if (area.Y + height > LINES)
        height = LINES - area.Y;
    // An area 20 wide at X 60 keeps 10 columns on a screen now 70 wide; one wholly outside ends at
    // zero or less and is skipped.
    if (area.X + width > COLS)
        width = COLS - area.X;
    if (height > 0 && width > 0)
        copywin(area.Copy, stdscr, 0, 0, area.Y, area.X, area.Y + height - 1, area.X + width - 1, FALSE);
    touchwin(stdscr);
}

std::wstring TerminalScreen::ToWide(const std::string& text) const
{
    std::wstring wide;
    wide.reserve(text.size());
    // Read as unsigned, since a signed char from 0x80 up would give a negative index.
    for (unsigned char byte : text)
        wide.push_back(m_table[byte]);
    return wide;
}

char TerminalScreen::FromWide(wchar_t character) const
{
    if (character >= 0x20 && character < 0x7F)
        return static_cast<char>(character);
    // The first matching byte wins. Bytes that ToWide shows as dots are not found again: a dot has
    // already returned as ASCII above.
    for (int byte = 0x80; byte < 256; ++byte)
        if (m_table[byte] == character)
            return static_cast<char>(byte);
    return '?';
}

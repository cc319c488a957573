// The terminal the full-screen host draws on, through ncursesw: the
// session (started when constructed, the terminal given back when
// destroyed, also on a fatal signal), the paints of the classic blue
// two-panel look, text in the console code page, frames and lines, and
// saved areas of the screen.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// What a piece of the screen shows; each paint is one colour pair.
enum class Paint : short
{
    Panel = 1,          // panel text and frame
    PanelSelected,      // marked items
    PanelCursor,        // the cursor bar
    PanelCursorSelected,
    PanelTitle,         // the active panel's title
    PanelColumnTitle,   // column titles
    KeyNumber,          // the key bar's numbers
    KeyLabel,           // the key bar's labels
    CommandLine,
    Menu,
    MenuCursor,
    MenuHotKey,
    Dialog,
    DialogField,        // edit lines and combo boxes
    DialogFocus,        // the focused button or check box
    DialogHotKey,
    Warning,
    WarningFocus,
    Viewer,
    ViewerStatus,
    EditorBlock,
};

// A copy of part of the screen, restored once.
struct ScreenArea;
using SavedArea = std::unique_ptr<ScreenArea, void (*)(ScreenArea*)>;

class TerminalScreen
{
public:
    // Starts the session: raw keys, no echo, keypad keys decoded, colours.
    TerminalScreen();
    // Gives the terminal back as it was.
    ~TerminalScreen();
    TerminalScreen(const TerminalScreen&) = delete;
    TerminalScreen& operator=(const TerminalScreen&) = delete;

    // Gives the terminal back from a signal handler, before the process
    // ends; the destructor then does nothing more.
    static void EndFromSignal();

    int Width() const;
    int Height() const;
    // Takes the terminal's new size after a resize.
    void Resize();

    // Text in the console code page at (x, y), cut at the screen's edge or
    // at width columns (padded with blanks to width when pad).
    void Put(int x, int y, Paint paint, const std::string& text, int width = -1, bool pad = false);
    void PutWide(int x, int y, Paint paint, const std::wstring& text, int width = -1, bool pad = false);
    // Text in the locale's encoding (names from the file system, the text
    // of files), cut and padded as Put does.
    void PutLocaleText(int x, int y, Paint paint, const std::string& text, int width = -1, bool pad = false);
    void Fill(int x, int y, int width, int height, Paint paint);
    // A frame of single or double lines around the rectangle.
    void Frame(int x, int y, int width, int height, Paint paint, bool doubleLines);
    // A single line across, joined to a double frame at both ends when
    // joinDouble.
    void HorizontalLine(int x, int y, int width, Paint paint, bool joinDouble);
    void VerticalLine(int x, int y, int height, Paint paint);
    void Put(int x, int y, Paint paint, wchar_t character);
    // The single vertical line, as Frame draws it.
    wchar_t VerticalLineCharacter() const { return m_singleLines.Vertical; }
    // Whether lines and marks beyond ASCII are drawn (a UTF-8 locale).
    bool DrawsUnicode() const { return m_drawsUnicode; }

    void ShowCursor(int x, int y);
    void HideCursor();
    // Shows what was drawn.
    void Show();
    // Draws everything anew at the next Show (after a resize or a saved
    // area put back).
    void Touch();

    // Saves the rectangle (negative right or bottom: to the screen's edge);
    // Restore puts it back as it was.
    SavedArea Save(int x1, int y1, int x2, int y2);
    void Restore(const ScreenArea& area);

    // The console code page's characters, and back (unknown ones as "?").
    std::wstring ToWide(const std::string& text) const;
    char FromWide(wchar_t character) const;

private:
    // The characters of one kind of line: sides, corners, and the single
    // line's ends where it meets a double frame.
    struct LineCharacters
    {
        wchar_t Horizontal, Vertical, TopLeft, TopRight, BottomLeft, BottomRight, JoinLeft, JoinRight;
    };
    void PutLineCharacter(int x, int y, wchar_t character);

    wchar_t m_table[256];
    LineCharacters m_singleLines = {}, m_doubleLines = {};
    bool m_drawsUnicode = false;
};

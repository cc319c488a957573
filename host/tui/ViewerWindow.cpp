// The viewer window.
#include "ViewerWindow.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <langinfo.h>

#include "KeyBar.h"
#include "PlatformControl.h"
#include "ScreenText.h"
#include "ViewedFile.h"

namespace {

// Runs a modal, full-screen view of one file over a terminal. All movement is kept as a byte
// offset of the top row plus a text column; drawing starts at that offset and steps from row to
// row until the screen or the file ends. Hex rows are found by arithmetic in steps of 16, text
// rows by asking the file object. The draw lambda and the key loop share this state by reference,
// so a key only changes variables and the next pass of the loop repaints from them.
constexpr int HexBytesPerRow = 16;
constexpr int TabWidth = 8;

struct CodePageTable
{
    wchar_t Characters[256];
    UINT Number;

    explicit CodePageTable(bool ansi)
    {
        // Zeroed first, so an entry the call leaves unset falls under the control-character test
        // below and shows as a dot.
        WCHAR table[256] = {};
        PlatformCodePageToUnicode(ansi ? CP_ACP : CP_OEMCP, table);
        for (int byte = 0; byte < 256; ++byte) {
            // Control characters (below 0x20 and 0x7F to 0x9F) would disturb the terminal's
            // layout, so they become dots, as does everything from 0xF000 up. A byte mapped to
            // 0x0007 shows as a dot, one mapped to 0x0416 stays.
            const wchar_t character = table[byte];
            Characters[byte] = character < 0x20 || (character >= 0x7F && character < 0xA0) || character >= 0xF000
                                   ? L'.'
                                   : character;
        }
        Number = ansi ? GetACP() : GetOEMCP();
    }
};

// How the text's bytes are read: as the locale encodes them (offered
// under a UTF-8 locale, where it comes first), or in a code page.
enum class Encoding
{
    Locale,
    Console,
    Windows,
};

// The characters of a row's bytes in a code page; tabs stay for ExpandTabs.
std::wstring TableText(const std::string& bytes, const CodePageTable& table)
{
    std::wstring wide;
    wide.reserve(bytes.size());
    // The unsigned type matters: a plain char may be negative from 0x80 on and would index before
    // the table.
    for (unsigned char byte : bytes)
        wide.push_back(byte == '\t' ? L'\t' : table.Characters[byte]);
    return wide;
}

// HexRow - under the locale's encoding a byte beyond ASCII is no character
// of its own, so the character column shows a dot for it.
std::wstring HexRow(const std::string& bytes, uint64_t offset, const CodePageTable* table)
{
    // Large enough for the longest offset: 16 hex digits, the colon, the blank and the terminator
    // take 19 of the 32.
    char text[32];
    std::snprintf(text, sizeof(text), "%08" PRIX64 ": ", offset);
    std::wstring row(text, text + std::char_traits<char>::length(text));
    std::wstring characters;
    for (int i = 0; i < HexBytesPerRow; ++i) {
        if (static_cast<size_t>(i) < bytes.size()) {
            const unsigned char byte = static_cast<unsigned char>(bytes[i]);
            std::snprintf(text, sizeof(text), "%02X ", byte);
            characters.push_back(table != nullptr ? table->Characters[byte]
                                                  : (byte >= 0x20 && byte < 0x7F ? static_cast<wchar_t>(byte) : L'.'));
        } else {
            // A short last row is padded with blanks as wide as a byte's cell, which keeps its
            // character column in line with the rows above.
            std::snprintf(text, sizeof(text), "   ");
        }
        row.append(text, text + 3);
        if (i == HexBytesPerRow / 2 - 1)
            row.append(L" ");
    }
    return row + L" " + characters;
}

} // namespace

bool RunViewer(TerminalUi& ui, ViewerModel& model, const std::wstring& title, const std::function<void()>& pickPlugin)
{
    ViewedFile file;
    if (!file.Open(model.FileName))
        return false;
    const CodePageTable consoleTable(false), windowsTable(true);
    const bool localeOffered = LocaleIsUtf8();
    // A set AnsiMode wins over the locale; only without it does a UTF-8 locale come first.
    Encoding encoding = model.AnsiMode ? Encoding::Windows : localeOffered ? Encoding::Locale : Encoding::Console;
    TerminalScreen& screen = ui.Screen();
    uint64_t top = 0;    // the offset of the first row shown
    int left = 0;        // the first column of the text
    // Two lines are taken by the status line at the top and the key bar. At least one row is
    // reported even on a tiny screen, so that paging still moves.
    auto pageRows = [&]() { return std::max(1, screen.Height() - 2); };
    auto nextRow = [&](uint64_t offset) {
        return model.Hex ? std::min(offset + HexBytesPerRow, file.Size()) : file.NextRowStart(offset);
    };
    auto previousRow = [&](uint64_t offset) {
        return model.Hex ? (offset >= HexBytesPerRow ? offset - HexBytesPerRow : 0) : file.PreviousRowStart(offset);
    };
    // The first row of the last page: a full page ends at the file's end.
    auto lastTop = [&]() {
        if (model.Hex) {
            // Rounded up to count a partial last row. With 100 bytes and 4 rows on the page there
            // are 7 rows, so the last page starts at (7 - 4) * 16 = 48 and ends with the row at
            // 96.
            const uint64_t rows = (file.Size() + HexBytesPerRow - 1) / HexBytesPerRow;
            return rows > static_cast<uint64_t>(pageRows()) ? (rows - pageRows()) * HexBytesPerRow : 0;
        }
        // Text rows vary in length, so the start is found by walking back from the end, one page
        // at most.
        uint64_t start = file.Size();
        for (int row = 0; row < pageRows() && start > 0; ++row)
            start = file.PreviousRowStart(start);
        return start;
    };

    auto draw = [&]() {
        // A null table stands for the locale's encoding in the rest of the drawing and in HexRow.
        const CodePageTable* table = encoding == Encoding::Locale    ? nullptr
                                     : encoding == Encoding::Windows ? &windowsTable
                                                                     : &consoleTable;
        screen.Fill(0, 0, screen.Width(), screen.Height(), Paint::Viewer);
        const int rows = pageRows();
        uint64_t offset = top;
        for (int row = 0; row < rows && offset < file.Size(); ++row) {
            const int y = 1 + row;
            if (model.Hex) {
                screen.PutWide(0, y, Paint::Viewer, HexRow(file.Read(offset, HexBytesPerRow), offset, table),
                               screen.Width());
            } else {
                const std::string bytes = file.RowText(offset);
                const std::wstring text = table != nullptr ? TableText(bytes, *table) : DecodeLocaleText(bytes);
                screen.PutWide(0, y, Paint::Viewer, SkipColumns(ExpandTabs(text, TabWidth), left), screen.Width());
            }
            offset = nextRow(offset);
        }
        // After the loop, offset is the end of what is shown, so the percentage reaches 100 on the
        // last page. An empty file is set apart to avoid dividing by zero.
        const int percent = file.Size() == 0 ? 100 : static_cast<int>(offset * 100 / file.Size());
        char encodingName[32];
        if (table != nullptr)
            std::snprintf(encodingName, sizeof(encodingName), "%s %u", table == &windowsTable ? "ANSI" : "OEM",
                          table->Number);
        else
            std::snprintf(encodingName, sizeof(encodingName), "%s", nl_langinfo(CODESET));
        char place[96];
        std::snprintf(place, sizeof(place), "  %s  %s  %" PRIu64 "/%" PRIu64 "  %3d%%", model.Hex ? "Hex" : "Text",
                      encodingName, top, file.Size(), percent);
        const std::wstring placeText(place, place + std::char_traits<char>::length(place));
        const int room = std::max(0, screen.Width() - static_cast<int>(placeText.size()));
        screen.PutWide(0, 0, Paint::ViewerStatus, KeepEnd(title, room), room, true);
        screen.PutWide(room, 0, Paint::ViewerStatus, placeText, screen.Width() - room, true);
        // The same cycle as the F8 branch in the key loop; change both together, or the key bar
        // will announce the wrong encoding.
        const Encoding next = encoding == Encoding::Locale    ? Encoding::Console
                              : encoding == Encoding::Console ? Encoding::Windows
                              : localeOffered                 ? Encoding::Locale
                                                              : Encoding::Console;
        const std::string nextName = next == Encoding::Locale ? "UTF-8" : next == Encoding::Windows ? "ANSI" : "OEM";
        // Entry 0 belongs to F1, so the mode label at index 3 is F4 and the encoding at index 7 is
        // F8.
        const std::string labels[12] = {"Help", "", "Quit", model.Hex ? "Text" : "Hex", "", "", "", nextName,
                                        "", "Quit", pickPlugin ? "Plugin" : "", ""};
        DrawKeyBar(screen, labels);
    };
    // Declared after everything draw refers to, so it is destroyed before those variables on every
    // return.
    TerminalUi::Layer layer(ui, draw);
    for (;;) {
        const TerminalKey key = ui.DrawAndWaitForKey(draw);
        if (key.What == TerminalKey::Kind::Interrupt)
            return true;
        // Taken afresh after each key, so a page step follows the current screen height.
        const int rows = pageRows();
        if (key.Is(VirtualKey::Escape) || key.IsFunction(3) || key.IsFunction(10))
            return true;
        if (key.IsFunction(4)) {
            // The place in the file stays in view across the switch.
            model.Hex = model.Hex ? 0 : 1;
            // Hex rows must start on a multiple of 16: offset 100 becomes 96. Going to text, the
            // offset may fall inside a row, so that row's start is looked up.
            top = model.Hex ? top - top % HexBytesPerRow : file.RowStartAt(top);
            left = 0;
        } else if (key.IsFunction(8)) {
            encoding = encoding == Encoding::Locale    ? Encoding::Console
                       : encoding == Encoding::Console ? Encoding::Windows
                       : localeOffered                 ? Encoding::Locale
                                                       : Encoding::Console;
            // The model can only tell the Windows page from the rest; locale and console are both
            // stored as 0.
            model.AnsiMode = encoding == Encoding::Windows ? 1 : 0;
        } else if (key.IsFunction(11) && pickPlugin) {
            pickPlugin();
        } else if (key.Is(VirtualKey::Down) || key.Is(VirtualKey::PageDown) || key.Is(VirtualKey::Space)) {
            // Computed once per key, since in text mode it walks back a whole page. A top already
            // at or past it does not move.
            const uint64_t last = lastTop();
            for (int row = key.Is(VirtualKey::Down) ? 1 : rows; row > 0 && top < last; --row)
                top = nextRow(top);
        } else if (key.Is(VirtualKey::Up) || key.Is(VirtualKey::PageUp)) {
            for (int row = key.Is(VirtualKey::Up) ? 1 : rows; row > 0 && top > 0; --row)
                top = previousRow(top);
        } else if (key.Is(VirtualKey::Home)) {
            top = 0;
            left = 0;
        } else if (key.Is(VirtualKey::End)) {
            // Unlike Home, this keeps the sideways scroll.
            top = lastTop();
        } else if (key.Is(VirtualKey::Right) && !model.Hex) {
            ++left;
        } else if (key.Is(VirtualKey::Left) && !model.Hex) {
            left = left > 0 ? left - 1 : 0;
        }
    }
}

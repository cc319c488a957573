// The viewer window.
#include "ViewerWindow.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "KeyBar.h"
#include "PlatformControl.h"

namespace {

constexpr int HexBytesPerRow = 16;
constexpr int TabWidth = 8;
constexpr size_t LargestFile = 64u << 20;

struct CodePageTable
{
    wchar_t Characters[256];
    UINT Number;

    explicit CodePageTable(bool ansi)
    {
        WCHAR table[256] = {};
        PlatformCodePageToUnicode(ansi ? CP_ACP : CP_OEMCP, table);
        for (int byte = 0; byte < 256; ++byte) {
            const wchar_t character = table[byte];
            Characters[byte] = character < 0x20 || (character >= 0x7F && character < 0xA0) || character >= 0xF000
                                   ? L'.'
                                   : character;
        }
        Number = ansi ? GetACP() : GetOEMCP();
    }
};

std::vector<std::string> TextLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::string line;
    for (char byte : bytes) {
        if (byte == '\n') {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
            line.clear();
        } else if (byte == '\t') {
            line.append(TabWidth - line.size() % TabWidth, ' ');
        } else {
            line += byte;
        }
    }
    if (!line.empty() || lines.empty())
        lines.push_back(line);
    return lines;
}

std::wstring Shown(const std::string& bytes, const CodePageTable& table)
{
    std::wstring wide;
    for (unsigned char byte : bytes)
        wide.push_back(table.Characters[byte]);
    return wide;
}

std::wstring HexRow(const std::string& bytes, size_t offset, const CodePageTable& table)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%08zX: ", offset);
    std::wstring row(text, text + std::char_traits<char>::length(text));
    std::wstring characters;
    for (int i = 0; i < HexBytesPerRow; ++i) {
        if (offset + i < bytes.size()) {
            const unsigned char byte = static_cast<unsigned char>(bytes[offset + i]);
            std::snprintf(text, sizeof(text), "%02X ", byte);
            characters.push_back(table.Characters[byte]);
        } else {
            std::snprintf(text, sizeof(text), "   ");
        }
        row.append(text, text + 3);
        if (i == HexBytesPerRow / 2 - 1)
            row.append(L" ");
    }
    return row + L" " + characters;
}

} // namespace

bool RunViewer(TerminalUi& ui, ViewerModel& model, const std::string& title, const std::function<void()>& pickPlugin)
{
    std::ifstream file(model.FileName, std::ios::binary);
    if (!file)
        return false;
    std::string bytes;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (bytes.size() > LargestFile)
        bytes.resize(LargestFile);
    const std::vector<std::string> lines = TextLines(bytes);
    const CodePageTable consoleTable(false), windowsTable(true);
    TerminalScreen& screen = ui.Screen();
    size_t top = 0;      // first line, or first hex row
    size_t left = 0;     // first column of the text
    auto rowCount = [&]() {
        return model.Hex ? (bytes.size() + HexBytesPerRow - 1) / HexBytesPerRow : lines.size();
    };
    auto pageRows = [&]() { return static_cast<size_t>(std::max(1, screen.Height() - 2)); };

    auto draw = [&]() {
        const CodePageTable& table = model.AnsiMode ? windowsTable : consoleTable;
        screen.Fill(0, 0, screen.Width(), screen.Height(), Paint::Viewer);
        const size_t rows = pageRows();
        const size_t total = rowCount();
        const int percent = total <= rows ? 100 : static_cast<int>((std::min(top + rows, total) * 100) / total);
        char place[64];
        std::snprintf(place, sizeof(place), "  %s  %s %u  %zu/%zu  %3d%%", model.Hex ? "Hex" : "Text",
                      model.AnsiMode ? "ANSI" : "OEM", table.Number, std::min(top + 1, total), total, percent);
        std::string status = title;
        const int room = screen.Width() - static_cast<int>(std::char_traits<char>::length(place));
        if (static_cast<int>(status.size()) > room)
            status = status.substr(0, std::max(0, room));
        screen.Put(0, 0, Paint::ViewerStatus, status + std::string(std::max(0, room - static_cast<int>(status.size())), ' ') + place,
                   screen.Width(), true);
        for (size_t row = 0; row < rows && top + row < total; ++row) {
            const int y = 1 + static_cast<int>(row);
            if (model.Hex) {
                screen.PutWide(0, y, Paint::Viewer, HexRow(bytes, (top + row) * HexBytesPerRow, table), screen.Width());
            } else {
                const std::string& line = lines[top + row];
                screen.PutWide(0, y, Paint::Viewer, Shown(left < line.size() ? line.substr(left) : "", table),
                               screen.Width());
            }
        }
        const std::string labels[12] = {"Help", "", "Quit", model.Hex ? "Text" : "Hex", "", "", "", model.AnsiMode ? "OEM" : "ANSI",
                                        "", "Quit", pickPlugin ? "Plugin" : "", ""};
        DrawKeyBar(screen, labels);
    };
    TerminalUi::Layer layer(ui, draw);
    for (;;) {
        const TerminalKey key = ui.DrawAndWaitForKey(draw);
        if (key.What == TerminalKey::Kind::Interrupt)
            return true;
        const size_t rows = pageRows();
        const size_t total = rowCount();
        const size_t last = total > rows ? total - rows : 0;
        if (key.Is(VirtualKey::Escape) || key.IsFunction(3) || key.IsFunction(10))
            return true;
        if (key.IsFunction(4)) {
            // The place in the file stays in view across the switch.
            const size_t offset = model.Hex ? top * HexBytesPerRow : 0;
            model.Hex = model.Hex ? 0 : 1;
            top = model.Hex ? offset / HexBytesPerRow : 0;
            left = 0;
        } else if (key.IsFunction(8)) {
            model.AnsiMode = model.AnsiMode ? 0 : 1;
        } else if (key.IsFunction(11) && pickPlugin) {
            pickPlugin();
        } else if (key.Is(VirtualKey::Down)) {
            top = std::min(top + 1, last);
        } else if (key.Is(VirtualKey::Up)) {
            top = top > 0 ? top - 1 : 0;
        } else if (key.Is(VirtualKey::PageDown) || key.Is(VirtualKey::Space)) {
            top = std::min(top + rows, last);
        } else if (key.Is(VirtualKey::PageUp)) {
            top = top > rows ? top - rows : 0;
        } else if (key.Is(VirtualKey::Home)) {
            top = 0;
            left = 0;
        } else if (key.Is(VirtualKey::End)) {
            top = last;
        } else if (key.Is(VirtualKey::Right) && !model.Hex) {
            ++left;
        } else if (key.Is(VirtualKey::Left) && !model.Hex) {
            left = left > 0 ? left - 1 : 0;
        }
    }
}

// Times the print stream's text path beside references that produce the
// same bytes, side by side in one run, all from memory:
//
// - plain text: 8192-byte reads through WriteBuffer (80 columns, 66 lines a
//   page, as a file print), beside a tight single-pass formatter: one loop
//   over the bytes that expands, wraps, ends lines and pages as it goes;
// - converted text (the console page to the Windows page, 437 to 1252):
//   the same two, the formatter mapping each byte through a table built
//   once;
// - the viewer's hex dump: 1600-byte reads through WriteHexDump, beside a
//   table-driven dumper (a table of hex pairs, a table of text bytes) that
//   writes the dump's lines, line ends and page breaks in one pass.
//
// Each side writes into a 64 KB buffer handed over after every read, as the
// print sources flush theirs; while timed, the hand-overs are dropped (the
// stream's through this program's WritePrinter). A first run of each pair
// writes both outputs to files and compares them with cmp, so that a ratio
// is only printed for the same bytes. Ratios are printed, nothing asserted.
//
// Usage: quillet-bench-text-path [megabytes] [--runs n] [--only plain|converted|hex]
//   megabytes   size of the text and of the binary data (default 100)
//   --runs n    timed runs of each side, the best counts (default 5)
//   --only K    only the stream's side of that pair, for a profiler
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BenchHost.h"
#include "BenchSupport.h"
#include "CodeTables.h"
#include "HexDump.h"
#include "Host.h"
#include "MemoryBlocks.h"
#include "PlatformControl.h"
#include "PrintStream.h"

namespace {

char BenchPrinter[] = "Bench Printer";

constexpr uint32_t Width = 80;
constexpr uint32_t PageLength = 66;
constexpr uint32_t TextRead = 8192;
constexpr uint32_t HexRead = 1600;

// Where hand-overs go: dropped while timed, else appended to Kept.
bool g_keep = false;
std::string g_kept;

void HandOver(const char* bytes, size_t count)
{
    if (g_keep)
        g_kept.append(bytes, count);
}

void InstallBenchHost()
{
    TakeHostInfo(&BenchHostRecord(336));
}

// The output buffer of a reference: 64 KB, as the stream's, with room for
// the most one read can write (every byte a tab wrapped at the width).
class ReferenceOutput
{
public:
    ReferenceOutput() : m_buffer(TextRead * 12 + 65536) { }
    char* Cursor() { return m_buffer.data() + m_filled; }
    void Advance(char* end) { m_filled = static_cast<size_t>(end - m_buffer.data()); }
    // The end of a read: a full buffer goes, as the stream's Flush.
    void Flush()
    {
        if (m_filled != 0)
            HandOver(m_buffer.data(), m_filled);
        m_filled = 0;
    }

private:
    std::vector<char> m_buffer;
    size_t m_filled = 0;
};

// Both references end a row with CR LF, and a page with a form feed once
// it holds PageLength rows.
inline char* EndReferenceRow(char* out, uint32_t& lines)
{
    out[0] = '\r';
    out[1] = '\n';
    out += 2;
    if (++lines == PageLength) {
        *out++ = '\f';
        lines = 0;
    }
    return out;
}

// The end of a reference's document: the open line stays open, a page that
// holds a line end gets its form feed.
void EndReferenceDocument(ReferenceOutput& output, uint32_t lines)
{
    char* out = output.Cursor();
    if (lines > 0)
        *out++ = '\f';
    output.Advance(out);
}

// The tight single-pass formatter: tabs as eight spaces, wrapping at the
// width, CR LF for every line end (CR LF and LF CR pairs within a read are
// one), a line end for an empty line and after text that left the column
// nonzero, a form feed at every PageLength line ends, each text byte
// through map. Its inner loop copies the text of a row up to the next line
// end or tab, a byte at a time, with every value in a register.
class Formatter
{
public:
    explicit Formatter(const unsigned char* map)
    {
        std::memcpy(m_map, map, sizeof m_map);
        std::memset(m_class, 0, sizeof m_class);
        m_class[static_cast<unsigned char>('\n')] = m_class[static_cast<unsigned char>('\r')] = 1;
        m_class[static_cast<unsigned char>('\t')] = 2;
    }

    void Read(ReferenceOutput& output, const char* bytes, uint32_t count)
    {
        const unsigned char* const map = m_map;
        const unsigned char* const classes = m_class;
        const unsigned char* in = reinterpret_cast<const unsigned char*>(bytes);
        const unsigned char* const end = in + count;
        char* out = output.Cursor();
        uint32_t column = m_column;
        uint32_t lines = m_lines;
        bool lineStart = true;
        while (in < end) {
            // The row's text up to a mark, the row's end or the read's end.
            const uint32_t room = Width - column;
            const unsigned char* const stop = static_cast<uint32_t>(end - in) < room ? end : in + room;
            const unsigned char* const first = in;
            while (in < stop && classes[*in] == 0)
                *out++ = static_cast<char>(map[*in++]);
            column += static_cast<uint32_t>(in - first);
            lineStart = lineStart && in == first;
            if (column == Width) {
                out = EndRow(out, column, lines);
                continue;
            }
            if (in == end)
                break;
            const unsigned char mark = *in++;
            if (classes[mark] == 2) {
                for (int space = 0; space < 8; ++space) {
                    *out++ = static_cast<char>(map[static_cast<unsigned char>(' ')]);
                    if (++column == Width)
                        out = EndRow(out, column, lines);
                }
                lineStart = false;
                continue;
            }
            if (lineStart || column != 0)
                out = EndRow(out, column, lines);
            if (in < end && *in == (mark == '\r' ? '\n' : '\r'))
                ++in;
            lineStart = true;
        }
        m_column = column;
        m_lines = lines;
        output.Advance(out);
    }

    void End(ReferenceOutput& output) { EndReferenceDocument(output, m_lines); }

private:
    static char* EndRow(char* out, uint32_t& column, uint32_t& lines)
    {
        column = 0;
        return EndReferenceRow(out, lines);
    }

    unsigned char m_map[256];
    unsigned char m_class[256];   // 1 line end, 2 tab, 0 text
    uint32_t m_column = 0;
    uint32_t m_lines = 0;
};

// The table-driven dumper: the dump lines of WriteHexDump with CR LF ends
// and a form feed at every PageLength lines; the lines are 77 bytes, so at
// 80 columns none wraps.
class Dumper
{
public:
    Dumper()
    {
        static const char Digits[] = "0123456789ABCDEF";
        for (int byte = 0; byte < 256; ++byte) {
            m_hex[byte][0] = ' ';
            m_hex[byte][1] = Digits[byte >> 4];
            m_hex[byte][2] = Digits[byte & 15];
            m_hex[byte][3] = ' ';
            m_text[byte] = byte < 32 ? ' ' : static_cast<char>(byte);
        }
    }

    void Read(ReferenceOutput& output, const unsigned char* bytes, uint32_t count)
    {
        char* out = output.Cursor();
        for (uint32_t at = 0; at < count; at += 16) {
            const uint32_t b = std::min<uint32_t>(16, count - at);
            const unsigned char* row = bytes + at;
            const uint32_t low = static_cast<uint32_t>(m_offset);
            for (int shift = 24, i = 0; shift >= 0; shift -= 8, i += 2)
                std::memcpy(out + i, m_hex[(low >> shift) & 255] + 1, 2);
            out[8] = ':';
            out += 9;
            for (uint32_t i = 0; i < b; ++i) {
                if (i == 8) {
                    out[0] = ' ';
                    out[1] = HexSeparator;
                    out += 2;
                }
                std::memcpy(out, m_hex[row[i]], 4);
                out += 3;
            }
            const uint32_t fill = 3 * (16 - b) + (b <= 8 ? 4 : 2);
            std::memset(out, ' ', fill);
            out += fill;
            for (uint32_t i = 0; i < b; ++i)
                out[i] = m_text[row[i]];
            out = EndReferenceRow(out + b, m_lines);
            m_offset += b;
        }
        output.Advance(out);
    }

    void End(ReferenceOutput& output) { EndReferenceDocument(output, m_lines); }

private:
    char m_hex[256][4];
    char m_text[256];
    uint64_t m_offset = 0;
    uint32_t m_lines = 0;
};

// What is timed.
enum class Kind
{
    Plain,
    Converted,
    Hex,
};

const char* KindName(Kind kind)
{
    return kind == Kind::Plain ? "plain" : kind == Kind::Converted ? "converted" : "hex";
}

// The stream's side: one document of the reads, flushed after each.
double RunStream(Kind kind, const std::string& input)
{
    ResetToPausedPrinter(BenchPrinter);
    TPrinterData data;
    data.Options.CharsPerLine = Width;
    data.Options.LinesPerPage = PageLength;
    data.Options.FormFeed = 1;
    if (kind == Kind::Converted) {
        data.Options.ConvertData = 1;
        data.Options.SourceTable = TableOem;
        data.Options.PrinterTable = TableAnsi;
    }
    Check(OpenPrinterA(BenchPrinter, &data.Printer, nullptr), "OpenPrinterA");
    const auto start = std::chrono::steady_clock::now();
    {
        PrintDocument document(data, "bench");
        Check(document.Started(), "StartDocument");
        uint64_t offset = 0;
        const uint32_t read = kind == Kind::Hex ? HexRead : TextRead;
        for (size_t at = 0; at < input.size(); at += read) {
            const uint32_t count = static_cast<uint32_t>(std::min<size_t>(read, input.size() - at));
            if (kind == Kind::Hex)
                Check(WriteHexDump(data, offset, reinterpret_cast<const unsigned char*>(input.data() + at), count),
                      "WriteHexDump");
            else
                Check(WriteBuffer(data, input.data() + at, count), "WriteBuffer");
            Check(FlushOutput(data), "FlushOutput");
        }
        Check(document.End(), "EndDocument");
    }
    const double seconds = Seconds(start);
    ClosePrinter(data.Printer);
    return seconds;
}

// The reference's side, over the same reads.
double RunReference(Kind kind, const std::string& input)
{
    const auto start = std::chrono::steady_clock::now();
    ReferenceOutput output;
    if (kind == Kind::Hex) {
        Dumper dumper;
        for (size_t at = 0; at < input.size(); at += HexRead) {
            const uint32_t count = static_cast<uint32_t>(std::min<size_t>(HexRead, input.size() - at));
            dumper.Read(output, reinterpret_cast<const unsigned char*>(input.data() + at), count);
            output.Flush();
        }
        dumper.End(output);
    } else {
        // The table, asked for once: the system's conversion of every byte.
        unsigned char map[256];
        for (int byte = 0; byte < 256; ++byte)
            map[byte] = static_cast<unsigned char>(byte);
        if (kind == Kind::Converted)
            OemToCharBuffA(reinterpret_cast<char*>(map), reinterpret_cast<char*>(map), 256);
        Formatter formatter(map);
        for (size_t at = 0; at < input.size(); at += TextRead) {
            const uint32_t count = static_cast<uint32_t>(std::min<size_t>(TextRead, input.size() - at));
            formatter.Read(output, input.data() + at, count);
            output.Flush();
        }
        formatter.End(output);
    }
    output.Flush();
    return Seconds(start);
}

// Writes text to path; false when it is not written whole.
bool WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    return file.good();
}

// Both sides once, their outputs kept and compared with cmp; ends the bench
// when they differ.
void CompareOutputs(Kind kind, const std::string& input, const std::filesystem::path& root)
{
    const std::string stream = (root / (std::string(KindName(kind)) + ".stream")).string();
    const std::string reference = (root / (std::string(KindName(kind)) + ".reference")).string();
    g_keep = true;
    g_kept.clear();
    RunStream(kind, input);
    Check(WriteFile(stream, g_kept), "writing " + stream);
    g_kept.clear();
    RunReference(kind, input);
    Check(WriteFile(reference, g_kept), "writing " + reference);
    g_kept.clear();
    g_kept.shrink_to_fit();
    g_keep = false;
    const std::string command = "cmp '" + stream + "' '" + reference + "'";
    Check(std::system(command.c_str()) == 0, command);
    std::printf("%-9s: the stream and its reference wrote the same %.1f MB (cmp)\n", KindName(kind),
                static_cast<double>(std::filesystem::file_size(stream)) / (1 << 20));
    std::fflush(stdout);
    std::filesystem::remove(stream);
    std::filesystem::remove(reference);
}

std::string BinaryData(size_t size)
{
    std::string data(size, '\0');
    Random random{77};
    for (char& byte : data)
        byte = static_cast<char>(random.Next(256));
    return data;
}

} // namespace

// The stream's WritePrinter: kept or dropped as the reference's hand-overs.
extern "C" BOOL WINAPI WritePrinter(HANDLE, LPVOID buffer, DWORD count, LPDWORD written)
{
    HandOver(static_cast<const char*>(buffer), count);
    *written = count;
    return TRUE;
}

int main(int argc, char** argv)
{
    size_t megabytes = 100;
    int runs = 5;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc)
            only = argv[++i];
        else
            megabytes = std::strtoul(argv[i], nullptr, 10);
    }

    const BenchFolder folder("text-path");
    const std::filesystem::path& root = folder.Path();
    CreatePrivateHeap();
    InstallBenchHost();
    Check(PlatformSetCodePages(437, 1252), "PlatformSetCodePages");

    const std::string textPath = (root / "text.txt").string();
    Check(CreateTextFile(textPath, megabytes << 20), "writing " + textPath);
    std::string text;
    {
        std::ifstream file(textPath, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    std::filesystem::remove(textPath);
    const std::string binary = BinaryData(megabytes << 20);
    const Kind kinds[] = {Kind::Plain, Kind::Converted, Kind::Hex};
    auto inputOf = [&](Kind kind) -> const std::string& { return kind == Kind::Hex ? binary : text; };

    if (!only.empty()) {
        for (Kind kind : kinds) {
            if (only != KindName(kind))
                continue;
            double best = 1e9;
            for (int run = 0; run < runs; ++run)
                best = std::min(best, RunStream(kind, inputOf(kind)));
            std::printf("%s, stream: %.3f s\n", KindName(kind), best);
        }
        DestroyPrivateHeap();
        return 0;
    }

    for (Kind kind : kinds)
        CompareOutputs(kind, inputOf(kind), root);

    double stream[3] = {1e9, 1e9, 1e9};
    double reference[3] = {1e9, 1e9, 1e9};
    for (int run = 0; run < runs; ++run) {
        for (int k = 0; k < 3; ++k) {
            stream[k] = std::min(stream[k], RunStream(kinds[k], inputOf(kinds[k])));
            reference[k] = std::min(reference[k], RunReference(kinds[k], inputOf(kinds[k])));
        }
    }

    std::printf("\n%zu MB of text and of binary data, from memory, best of %d runs\n\n", megabytes, runs);
    std::printf("| what                         | stream (s) | reference (s) | stream / reference |\n");
    std::printf("|------------------------------|------------|---------------|--------------------|\n");
    const char* const names[] = {"text, 80 columns", "text, 80 columns, 437->1252", "hex dump"};
    for (int k = 0; k < 3; ++k)
        std::printf("| %-28s | %10.3f | %13.3f | %18.2f |\n", names[k], stream[k], reference[k],
                    stream[k] / reference[k]);
    std::printf("\nconverted / plain, stream: %.2f, reference: %.2f\n", stream[1] / stream[0],
                reference[1] / reference[0]);
    DestroyPrivateHeap();
    return 0;
}

// The print output stream, checked on the exact bytes of whole documents
// kept by the embedded spooler: wrapping, tabs, line ends inside and across
// buffers, paging, conversion and detection, raw writes, the gathering of
// writes into hand-overs to the spooler, and what failed and short
// hand-overs and failed document ends leave behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "CodeTables.h"
#include "DirectWrite.h"
#include "HexDump.h"
#include "LineScanner.h"
#include "PrintTestSupport.h"
#include "ReferenceWriter.h"

using namespace printtest;

namespace {

// What one tab turns into: a tab adds eight spaces wherever the column stands, so expected
// documents can be put together from this constant.
const std::string Spaces8(8, ' ');

// One call of the stream: WriteText (with its continues flag), WriteBuffer
// or WriteRaw.
struct Call
{
    // The enumerators have the same names as the helper functions below, which is why those write
    // Call::Text, Call::Buffer and Call::Raw in full.
    enum Kind { Text, Buffer, Raw } CallKind;
    std::string Bytes;
    // Read for Text alone. When true the line stays open and the next text goes on at its column;
    // Perform ignores the flag for Buffer and Raw.
    bool Continues = false;
};

Call Text(std::string bytes, bool continues = false)
{
    return {Call::Text, std::move(bytes), continues};
}
Call Buffer(std::string bytes)
{
    return {Call::Buffer, std::move(bytes), false};
}
Call Raw(std::string bytes)
{
    return {Call::Raw, std::move(bytes), false};
}

// Runs one scripted call against the stream and hands its answer back. The size goes along with
// the bytes, so NUL bytes inside a string reach the stream as data and do not end the text.
bool Perform(TPrinterData& data, const Call& call)
{
    const uint32_t count = static_cast<uint32_t>(call.Bytes.size());
    switch (call.CallKind) {
    case Call::Text:
        return WriteText(data, call.Bytes.data(), count, call.Continues);
    case Call::Buffer:
        return WriteBuffer(data, call.Bytes.data(), count);
    case Call::Raw:
        return WriteRaw(data, call.Bytes.data(), count);
    }
    // Reached only with a kind outside the enum; it then counts as a failed write, which a test
    // expecting success reports.
    return false;
}

// Layout of one document: the options that shape it, the calls, the bytes
// stored and the counters before the document ends.
struct LayoutCase
{
    const char* Name;
    // 0 means no wrapping. A negative value acts as a huge unsigned limit: -1 becomes 4294967295
    // and -5 becomes 4294967291, which no line here reaches.
    int32_t CharsPerLine;
    int32_t LinesPerPage;
    int32_t FormFeed;
    std::vector<Call> Calls;
    std::string Expected;
    // Lines since the last page break, not lines of the document: three lines at three lines per
    // page leave 0 here, a fourth leaves 1.
    uint32_t LineCount;
    // Width of the line still open. It is 0 after a line end, also after one that wrapping wrote,
    // and 6 after a continued "abc" and "def".
    uint32_t Column;
};

// What the stream must produce, computed byte by byte: the rules as a
// reader states them, without the stream's scans, caches and chunks.
std::string Reference(const std::vector<std::string>& buffers, uint32_t charsPerLine, uint32_t linesPerPage,
                      bool formFeed)
{
    std::string out;
    // Both counters live outside the loop over the buffers, so an open line and a half-filled page
    // carry over from one buffer to the next. Only the pairing of CR and LF starts anew with each
    // buffer.
    uint32_t column = 0;
    uint32_t lines = 0;
    auto newLine = [&] {
        out += "\r\n";
        column = 0;
        // The count is raised before it is compared, so it is at least 1 here and a linesPerPage
        // of 0 never matches; that is how 0 switches paging off without a test of its own.
        if (++lines == linesPerPage) {
            out += '\f';
            lines = 0;
        }
    };
    auto put = [&](char c) {
        out += c;
        // Wrapping happens as soon as the width is reached, not when one more byte arrives. Ten
        // letters at width 10 therefore leave column 0 and a line end already written. As with the
        // page, a width of 0 never matches.
        if (++column == charsPerLine)
            newLine();
    };
    for (const std::string& buffer : buffers) {
        size_t i = 0;
        while (i < buffer.size()) {
            const size_t start = i;
            for (; i < buffer.size() && buffer[i] != '\r' && buffer[i] != '\n'; ++i) {
                // The spaces go through put one by one, so a tab can wrap in its middle: after
                // "abcd" at width 10, six spaces fill the line and two start the next.
                if (buffer[i] == '\t')
                    for (int s = 0; s < 8; ++s)
                        put(' ');
                else
                    put(buffer[i]);
            }
            // True when the buffer ran out before a line end came. The line then stays open and
            // the next buffer goes on with it.
            const bool cutOff = i == buffer.size();
            // An empty line ends the current line even at column 0; at the start of a buffer it
            // closes the line the last buffer left open, so "abc" then "\nd\n" gives two lines,
            // not three. A line with text gets its end only at a column other than 0, because
            // otherwise put has just written one: "abcde\n" at width 5 must not give a blank line.
            if (i == start || (!cutOff && column != 0))
                newLine();
            if (!cutOff) {
                const char ended = buffer[i++];
                // Two different line end bytes in a row are one line end, two equal ones are two.
                // In "a\r\r\nb" the first CR stands alone and the second takes the LF, giving two
                // line ends. The size check makes a pair split by two buffers count twice, as the
                // stream does.
                if (i < buffer.size() && (buffer[i] == '\r' || buffer[i] == '\n') && buffer[i] != ended)
                    ++i;
            }
        }
    }
    // A page that has just been filled was ejected by newLine and left the count at 0, so it gets
    // no second form feed. Text without a line end gets none either, as nothing was counted.
    if (formFeed && lines > 0)
        out += '\f';
    return out;
}

// Text of the shape files have: lines of 0 to longest bytes (300 unless
// given) with tabs, NUL bytes and high bytes, ended by CR LF, LF, CR or
// LF CR; fixed seed.
std::string SampleText(size_t size, uint32_t longest = 300)
{
    std::string text;
    // Local to the call, so equal arguments give equal text every time and a failure can be
    // repeated.
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        // The upper bits are taken because the low bits of such a generator repeat after very few
        // steps; the lowest one merely alternates.
        return (seed >> 16) % range;
    };
    // CR LF and LF are listed twice, so each comes up in two of six draws, while CR and LF CR come
    // up in one each.
    static const char* const Ends[] = {"\r\n", "\n", "\r", "\n\r", "\r\n", "\n"};
    while (text.size() < size) {
        const uint32_t length = next(longest + 1);
        for (uint32_t i = 0; i < length; ++i) {
            const uint32_t pick = next(40);
            // One draw in forty each gives a tab, a NUL and the byte E9; the other 37 give lower
            // case letters. The sample thus holds no capitals or digits, which matters to tables
            // that change only those.
            text += pick == 0 ? '\t' : pick == 1 ? '\0' : pick == 2 ? '\xE9' : static_cast<char>('a' + pick % 26);
        }
        text += Ends[next(6)];
    }
    // Cuts off what the last line added beyond size. The text may therefore end in the middle of a
    // line or between the two bytes of a line end, and the end of the document is then an open
    // line.
    text.resize(size);
    return text;
}

// Cuts text into pieces of pieceSize bytes, the last one shorter when the division leaves a rest;
// empty text gives no pieces. A cut may fall between CR and LF, which the stream then prints as
// two line ends. pieceSize must not be 0, or the loop would not move on.
std::vector<std::string> Pieces(const std::string& text, size_t pieceSize)
{
    std::vector<std::string> pieces;
    for (size_t at = 0; at < text.size(); at += pieceSize)
        pieces.push_back(text.substr(at, pieceSize));
    return pieces;
}

class PrintStreamTest : public SpoolerPrintTest
{
protected:
    // Prints the calls of a case as one document and compares its bytes and the counters. Options
    // not set here keep the values the fixture gave them, so a case that needs another option
    // cannot be expressed by LayoutCase alone.
    void RunLayout(const LayoutCase& c)
    {
        Data.Options.CharsPerLine = c.CharsPerLine;
        Data.Options.LinesPerPage = c.LinesPerPage;
        Data.Options.FormFeed = c.FormFeed;
        uint32_t lineCount = 0;
        uint32_t column = 0;
        const std::string document = PrintOne([&] {
            for (const Call& call : c.Calls)
                EXPECT_TRUE(Perform(Data, call)) << Printable(call.Bytes);
            // Taken inside the callback, while the document is still open. The expected bytes
            // include the form feed its end adds, but the counters describe the state before that.
            lineCount = Data.LineCount;
            column = Data.Column;
        });
        ExpectSameBytes(document, c.Expected);
        EXPECT_EQ(lineCount, c.LineCount) << "line count";
        EXPECT_EQ(column, c.Column) << "column";
    }
};

// --- Lines: wrapping, tabs, empty lines, continued text ----------------------

TEST_F(PrintStreamTest, WriteTextWrapsExpandsAndEndsLines)
{
    const std::string longLine(300, 'x');
    // LineCount includes the line ends that wrapping writes: 25 letters at width 10 make lines of
    // 10, 10 and 5, so 3. In the last case a CR is ordinary text to WriteText and takes a column:
    // a, NUL, b and CR fill width 4, then c and NUL follow. Its strings are given with their
    // sizes, since a literal would otherwise stop at the first NUL.
    const LayoutCase cases[] = {
        {"a line of 25 at 10 wraps twice", 10, 0, 0, {Text("abcdefghijklmnopqrstuvwxy")},
         "abcdefghij\r\nklmnopqrst\r\nuvwxy\r\n", 3, 0},
        {"a line that fills the width gets one line end", 10, 0, 0, {Text("abcdefghij")}, "abcdefghij\r\n", 1, 0},
        {"a line of twice the width gets two", 5, 0, 0, {Text("abcdefghij")}, "abcde\r\nfghij\r\n", 2, 0},
        {"a tab is eight spaces and wraps like them", 10, 0, 0, {Text("abcd\tefgh")},
         "abcd      \r\n  efgh\r\n", 2, 0},
        {"tabs have no stops", 0, 0, 0, {Text("\tx\t")}, Spaces8 + "x" + Spaces8 + "\r\n", 1, 0},
        {"an empty line is a bare line end", 0, 0, 0, {Text("")}, "\r\n", 1, 0},
        {"an empty line ends a continued one", 0, 0, 0, {Text("abc", true), Text("", true)}, "abc\r\n", 1, 0},
        {"no limit: one write, one line end", 0, 0, 0, {Text(longLine)}, longLine + "\r\n", 1, 0},
        {"-1 is the largest limit: no wrapping", -1, 0, 0, {Text(longLine)}, longLine + "\r\n", 1, 0},
        {"any negative limit is as large", -5, 0, 0, {Text(longLine)}, longLine + "\r\n", 1, 0},
        {"continued text keeps its column", 5, 0, 0, {Text("abc", true), Text("defgh")},
         "abcde\r\nfgh\r\n", 2, 0},
        {"continued text that fills the line", 4, 0, 0, {Text("ab", true), Text("cd", true)}, "abcd\r\n", 1, 0},
        {"continued text stays open", 0, 0, 0, {Text("abc", true), Text("def", true)}, "abcdef", 0, 6},
        {"NUL bytes and CRs inside a line are data", 4, 0, 0, {Text(std::string("a\0b\rc\0", 6))},
         std::string("a\0b\r\r\nc\0\r\n", 10), 2, 0},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The test framework has already run SetUp for this test and runs TearDown after it, so
        // each case first takes down the state it finds and then sets up its own. Turning the two
        // around would set up twice in a row and leave the calls unbalanced.
        TearDown();
        SetUp();
        RunLayout(c);
    }
}

// --- Pages: line counting and form feeds ---------------------------------------

TEST_F(PrintStreamTest, PagesBreakAtLinesPerPageAndAtTheEnd)
{
    const Call a = Text("a"), b = Text("b"), c3 = Text("c"), d = Text("d");
    // The counter is checked before the closing form feed. With "abcdefg" at width 3 and two lines
    // per page, "abc" and "def" fill the page, the form feed sets the count to 0, and "g" makes it
    // 1, which earns a second form feed at the end. In the last case the raw form feed leaves the
    // count at 1, so the line "b" still completes the page.
    const LayoutCase cases[] = {
        {"a full page is ejected once", 0, 3, 1, {a, b, c3}, "a\r\nb\r\nc\r\n\f", 0, 0},
        {"one more line: a second form feed at the end", 0, 3, 1, {a, b, c3, d}, "a\r\nb\r\nc\r\n\fd\r\n\f", 1, 0},
        {"form feed off still breaks pages", 0, 3, 0, {a, b, c3, d}, "a\r\nb\r\nc\r\n\fd\r\n", 1, 0},
        {"no paging: one form feed at the end", 0, 0, 1, {a, b, c3, d}, "a\r\nb\r\nc\r\nd\r\n\f", 4, 0},
        {"no paging, no form feed", 0, 0, 0, {a, b}, "a\r\nb\r\n", 2, 0},
        {"-1 lines per page: no paging", 0, -1, 1, {a, b, c3, d}, "a\r\nb\r\nc\r\nd\r\n\f", 4, 0},
        {"no line end written: no form feed", 0, 3, 1, {Text("abc", true)}, "abc", 0, 3},
        {"nothing written: no form feed", 0, 3, 1, {}, "", 0, 0},
        {"wrapped lines count towards the page", 3, 2, 1, {Text("abcdefg")}, "abc\r\ndef\r\n\fg\r\n\f", 1, 0},
        {"raw bytes count nothing", 0, 2, 1, {Raw("x\r\ny\r\n\f"), a}, "x\r\ny\r\n\fa\r\n\f", 1, 0},
        {"a page break in raw bytes does not restart the count", 0, 2, 0, {a, Raw("\f"), b},
         "a\r\n\fb\r\n\f", 0, 0},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        RunLayout(c);
    }
}

// Two copies of a document must come out equal although they share Data. The first copy leaves a
// line count of 2; carried into the second, it would reach the limit of 3 after its first line and
// put a form feed there.
TEST_F(PrintStreamTest, EveryDocumentStartsWithFreshCounters)
{
    Data.Options.LinesPerPage = 3;
    Data.Options.FormFeed = 0;
    for (int copy = 0; copy < 2; ++copy) {
        // Stale values planted before the start; starting the document has to clear all three, as
        // checked right after it.
        Data.LineCount = 77;
        Data.Column = 5;
        Data.SpareCount = 9;
        // Lives for one pass of the loop, so its destructor ends the copy before the next one
        // starts and before the queue is read.
        PrintDocument document(Data, "copy");
        ASSERT_TRUE(document.Started());
        EXPECT_EQ(Data.LineCount, 0u);
        EXPECT_EQ(Data.Column, 0u);
        EXPECT_EQ(Data.SpareCount, 0u);
        WriteBuffer(Data, "a\nb\n", 4);
    }
    const std::vector<std::string> documents = Documents();
    ASSERT_EQ(documents.size(), 2u);
    EXPECT_EQ(documents[0], "a\r\nb\r\n");
    EXPECT_EQ(documents[1], "a\r\nb\r\n");
}

// --- Buffers: line ends inside and across buffers -------------------------------

TEST_F(PrintStreamTest, WriteBufferSplitsLinesAtEveryKindOfLineEnd)
{
    // The column shows which lines are still open: in the first case a, b, c and the blank line
    // give 4 line ends and "d" stays open at column 1. In the last case, at width 6, each tab
    // fills a line and leaves two spaces on the next, so two input lines make four printed ones.
    const LayoutCase cases[] = {
        {"CR LF and LF CR are one, CR CR two", 0, 0, 0, {Buffer("a\r\nb\n\rc\r\rd")}, "a\r\nb\r\nc\r\n\r\nd", 4, 1},
        {"LF LF is two", 0, 0, 0, {Buffer("a\n\nb\n")}, "a\r\n\r\nb\r\n", 3, 0},
        {"lone CRs end lines", 0, 0, 0, {Buffer("a\rb\rc")}, "a\r\nb\r\nc", 2, 1},
        {"CR CR LF: the LF pairs with the second CR", 0, 0, 0, {Buffer("a\r\r\nb")}, "a\r\n\r\nb", 2, 1},
        {"a pair split by the buffers is two line ends", 0, 0, 0, {Buffer("a\r"), Buffer("\nb\n")},
         "a\r\n\r\nb\r\n", 3, 0},
        {"LF CR split by the buffers too", 0, 0, 0, {Buffer("a\n"), Buffer("\rb")}, "a\r\n\r\nb", 2, 1},
        {"a line cut off by the buffer goes on in the next", 4, 0, 0, {Buffer("abc"), Buffer("def\n")},
         "abcd\r\nef\r\n", 2, 0},
        {"a cut-off line ended by the next buffer's first byte", 0, 0, 0, {Buffer("abc"), Buffer("\nd\n")},
         "abc\r\nd\r\n", 2, 0},
        {"an empty buffer writes nothing", 0, 0, 0, {Buffer("")}, "", 0, 0},
        {"a buffer of line ends only", 0, 0, 0, {Buffer("\r\n\r\n\n")}, "\r\n\r\n\r\n", 3, 0},
        {"NUL bytes are data", 0, 0, 0, {Buffer(std::string("a\0b\n\0", 5))}, std::string("a\0b\r\n\0", 6), 1, 1},
        {"tabs are expanded per line", 6, 0, 0, {Buffer("\tab\n\t\n")},
         "      \r\n  ab\r\n      \r\n  \r\n", 4, 0},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        RunLayout(c);
    }
}

// Pieces of 8192 bytes, as a file is read; and pieces of several scan
// windows (as the viewer passes converted text), whose lines, tabs and
// line ends also lie across the windows' edges.
TEST_F(PrintStreamTest, FileTextInPiecesMatchesTheRules)
{
    struct Shape
    {
        const char* Name;
        int32_t CharsPerLine;
        int32_t LinesPerPage;
        int32_t FormFeed;
        int32_t ConvertData;
        size_t PieceSize;
        uint32_t Longest;   // of the sample's lines
    };
    // Widths, page lengths, piece sizes and line lengths are mixed so that wraps, page breaks and
    // cuts fall at ever different places. The extra 1000 bytes keep the long pieces from ending on
    // the edge of a scan window, and 37 and 1001 do not divide the sample evenly.
    const Shape shapes[] = {
        {"80 columns, 60 lines", 80, 60, 1, 0, 8192, 300},
        {"no limits", 0, 0, 1, 0, 8192, 300},
        {"narrow, paged, no form feed", 7, 5, 0, 0, 8192, 300},
        {"80 columns through the converter", 80, 60, 1, 1, 8192, 300},
        {"80 columns, pieces of several windows", 80, 60, 1, 0, 3 * ScanWindow + 1000, 300},
        {"narrow, pieces of several windows, converted", 7, 5, 0, 1, 3 * ScanWindow + 1000, 300},
        {"16 columns, a page a line", 16, 1, 1, 0, 8192, 300},
        {"15 columns, less than a block", 15, 3, 1, 0, 8192, 300},
        {"17 columns, lines cut into small pieces", 17, 3, 1, 0, 37, 300},
        {"132 columns, lines of a few bytes", 132, 66, 1, 0, 8192, 6},
        {"80 columns, short lines in odd pieces", 80, 0, 0, 0, 1001, 12},
    };
    // The portable build of the direct writer and the reference writer are
    // held to the same rules as WriteBuffer, so each stays right wherever
    // it runs.
    struct Way
    {
        const char* Name;
        bool (*Write)(TPrinterData&, const char*, uint32_t);
    };
    // Each way has the signature of WriteBuffer, so the loop below can swap them. The lambda
    // captures nothing, which lets it convert to the plain function pointer.
    const Way ways[] = {{"WriteBuffer", WriteBuffer},
                        {"portable build", [](TPrinterData& data, const char* bytes, uint32_t count) {
                             return WriteDirect(data, bytes, count, DirectUnit::Buffer, DirectKernelKind::Portable);
                         }},
                        {"reference writer", ReferenceWriteBuffer}};
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.Name);
        const std::string text = SampleText(300000, shape.Longest);
        const std::vector<std::string> pieces = Pieces(text, shape.PieceSize);
        // Computed from the pieces and not from the whole text, because the cuts matter: a CR LF
        // split between two pieces is printed as two line ends. It does not depend on ConvertData,
        // since the tables chosen below leave the sample's bytes as they are.
        const std::string expected = Reference(pieces, static_cast<uint32_t>(shape.CharsPerLine),
                                               static_cast<uint32_t>(shape.LinesPerPage), shape.FormFeed != 0);
        for (const Way& way : ways) {
            SCOPED_TRACE(way.Name);
            TearDown();
            SetUp();
            Data.Options.CharsPerLine = shape.CharsPerLine;
            Data.Options.LinesPerPage = shape.LinesPerPage;
            Data.Options.FormFeed = shape.FormFeed;
            // The two tables differ, so every line takes the converting path, and
            // both map the sample's letters and high bytes to themselves.
            Data.Options.ConvertData = shape.ConvertData;
            Data.Options.SourceTable = TableOem;
            Data.Options.PrinterTable = TableOemAlias;
            // A failing ASSERT inside the lambda leaves only the lambda, so the remaining pieces
            // are skipped and the comparison below still shows how far the document got.
            const std::string document = PrintOne([&] {
                for (const std::string& piece : pieces)
                    ASSERT_TRUE(way.Write(Data, piece.data(), static_cast<uint32_t>(piece.size())));
            });
            ExpectSameBytes(document, expected);
        }
    }
}

// Every option through both builds of the direct writer, held to the
// reference writer byte for byte: converted text of many windows and
// segments, widths below a block, a column at or beyond the width (options
// changed in mid-line), detection, and tables that resolving makes equal
// (only the first line is converted then), in buffers and single lines.
TEST_F(PrintStreamTest, BothBuildsMatchTheReferenceWriterWithEveryOption)
{
    ASSERT_TRUE(PlatformSetCodePages(437, 1252));
    struct Case
    {
        const char* Name;
        int32_t CharsPerLine;
        int32_t LinesPerPage;
        uint32_t Column;   // where the first line starts
        TableIndex Source;
        TableIndex Printer;
        int32_t DetectAnswer;
        size_t PieceSize;
    };
    // The starting columns 20 and 12 lie beyond and exactly at their widths, a state the normal
    // writing path does not leave behind, as it wraps on reaching the width. No bytes are written
    // down for these cases; the writers are only compared with each other.
    const Case cases[] = {
        {"Windows page to the console page, 80 columns", 80, 66, 0, TableAnsi, TableOem, -1, 8192},
        {"both host table steps, no width, long pieces", 0, 0, 0, TableUpper, TableDigits, -1, 70000},
        {"console page to the Windows page, one column", 1, 7, 0, TableOem, TableAnsi, -1, 1000},
        {"9 columns, the column beyond them, not converted", 9, 0, 20, TableOem, TableOem, -1, 333},
        {"12 columns, the column at them, converted", 12, 5, 12, TableUpper, TableOem, -1, 8192},
        {"the source detected", 0, 0, 0, TableDetect, TableDigits, TableUpper, 5000},
        {"the printer detected equal to the source: only the first line", 40, 0, 0, TableDigits, TableDetect,
         TableDigits, 8192},
    };
    using Writer = bool (*)(TPrinterData&, const char*, uint32_t, bool, bool);
    struct Way
    {
        const char* Name;
        Writer Write;
    };
    // One signature for both kinds of write: with buffer true the bytes are split at line ends and
    // continues is ignored, with false they are one line, or part of one when continues is true.
    const Way ways[] = {
        {"best build",
         [](TPrinterData& data, const char* bytes, uint32_t count, bool buffer, bool continues) {
             return buffer ? WriteBuffer(data, bytes, count) : WriteText(data, bytes, count, continues);
         }},
        {"portable build",
         [](TPrinterData& data, const char* bytes, uint32_t count, bool buffer, bool continues) {
             return buffer ? WriteDirect(data, bytes, count, DirectUnit::Buffer, DirectKernelKind::Portable)
                           : WriteTextWith(data, bytes, count, continues, DirectKernelKind::Portable);
         }},
        {"reference writer",
         [](TPrinterData& data, const char* bytes, uint32_t count, bool buffer, bool continues) {
             return buffer ? ReferenceWriteBuffer(data, bytes, count)
                           : ReferenceWriteText(data, bytes, count, continues);
         }},
    };
    // The added line brings what the sample lacks: capitals, which TableDigits changes, and the
    // byte 82, which is the accented e in page 437 as E9 is in page 1252.
    const std::string text = SampleText(150000) + "ABC abc caf\xE9\x82\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> documents;
        for (const Way& way : ways) {
            SCOPED_TRACE(way.Name);
            TearDown();
            SetUp();
            g_host.DetectAnswer = c.DetectAnswer;
            Data.Options.CharsPerLine = c.CharsPerLine;
            Data.Options.LinesPerPage = c.LinesPerPage;
            Data.Options.FormFeed = 1;
            Data.Options.ConvertData = 1;
            Data.Options.SourceTable = c.Source;
            Data.Options.PrinterTable = c.Printer;
            documents.push_back(PrintOne([&] {
                // Set here and not with the options above, because starting a document puts the
                // column back to 0.
                Data.Column = c.Column;
                // A buffer of lines first (resolution happens on its first
                // line), a line of its own, the text in pieces, then a line
                // that holds CR and LF as text.
                EXPECT_TRUE(way.Write(Data, "\nfirst\tline\r\nABC DEF\n", 22, true, false));
                EXPECT_TRUE(way.Write(Data, "GHI\tline", 8, false, true));
                for (const std::string& piece : Pieces(text, c.PieceSize))
                    EXPECT_TRUE(way.Write(Data, piece.data(), static_cast<uint32_t>(piece.size()), true, false));
                EXPECT_TRUE(way.Write(Data, "a\rb\nc\td", 7, false, false));
            }));
            // The first way's document is the yardstick and each later one is compared with it.
            // When the reference writer agrees with it too, all three are the same, so the
            // portable build needs no comparison of its own with the reference.
            if (documents.size() > 1) {
                ExpectSameBytes(documents.back(), documents.front());
            }
        }
    }
}

// The hex dump builds its lines in place (RowWriter): converted, wrapped
// and counted as the reference writer writes the same lines, the tables
// asked for once per read, and only the first line converted when resolving
// makes the tables equal.
TEST_F(PrintStreamTest, TheHexDumpPrintsItsLinesAsTheReferenceWriterDoes)
{
    std::string bytes;
    // 37 and 256 have no common factor, so each run of 256 bytes holds every byte value once; 700
    // bytes go through them all twice and a part of them a third time.
    for (int i = 0; i < 700; ++i)
        bytes += static_cast<char>(i * 37 % 256);
    // The dump's lines, printed plain at no width: each ends in CR LF.
    Data.Options.FormFeed = 0;
    std::vector<std::string> lines;
    {
        const std::string plain = PrintOne([&] {
            uint64_t offset = 0;
            EXPECT_TRUE(WriteHexDump(Data, offset, reinterpret_cast<const unsigned char*>(bytes.data()),
                                     static_cast<uint32_t>(bytes.size())));
            EXPECT_EQ(offset, bytes.size());
        });
        // Splits the document back into lines without their CR LF. Any bytes after the last line
        // end would trip the assertion inside, which is why the closing form feed was switched off
        // above.
        for (size_t at = 0; at < plain.size();) {
            const size_t end = plain.find("\r\n", at);
            ASSERT_NE(end, std::string::npos);
            lines.push_back(plain.substr(at, end - at));
            at = end + 2;
        }
        // 700 bytes at sixteen a line: 43 full lines and one of 12 bytes.
        ASSERT_EQ(lines.size(), 44u);
    }
    struct Case
    {
        const char* Name;
        int32_t CharsPerLine;
        int32_t LinesPerPage;
        TableIndex Source;
        TableIndex Printer;
        int32_t DetectAnswer;
        int32_t Queries;   // host tables asked for, over both reads
    };
    // Two host tables in each of two reads make 4 queries. With TableOem as the printer table only
    // the source is a host table, so 2. In the detected case both queries belong to the first
    // read, because from then on the tables are equal and the second read asks for none.
    const Case cases[] = {
        {"host tables, 80 columns, paged: each asked for once a read", 80, 7, TableUpper, TableDigits, -1, 4},
        {"wrapped at 40", 40, 0, TableUpper, TableOem, -1, 2},
        {"the printer detected equal to the source: the second read converts nothing", 0, 0, TableDigits,
         TableDetect, TableDigits, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string documents[2];
        for (int way = 0; way < 2; ++way) {
            TearDown();
            SetUp();
            g_host.DetectAnswer = c.DetectAnswer;
            // Starts both ways from the same options, so that neither the form feed switched off
            // for the plain print nor a table found by detection in the last run carries over.
            Data.Options = TDefaultOptions();
            Data.Options.CharsPerLine = c.CharsPerLine;
            Data.Options.LinesPerPage = c.LinesPerPage;
            Data.Options.ConvertData = 1;
            Data.Options.SourceTable = c.Source;
            Data.Options.PrinterTable = c.Printer;
            documents[way] = PrintOne([&] {
                if (way == 0) {
                    // Two reads, as the viewer makes them.
                    uint64_t offset = 0;
                    const unsigned char* data = reinterpret_cast<const unsigned char*>(bytes.data());
                    // 400 bytes are exactly 25 lines of sixteen, so the cut between the reads
                    // falls on a line boundary; the other 300 give 19 lines, together the 44
                    // collected above. A first read that is no multiple of sixteen would cut a
                    // line short and no longer match them. The offset runs on from one read to the
                    // next.
                    EXPECT_TRUE(WriteHexDump(Data, offset, data, 400));
                    EXPECT_TRUE(WriteHexDump(Data, offset, data + 400, 300));
                } else {
                    // Each line is written complete, with continues false, so the writer adds the
                    // CR LF that was taken off when the lines were collected.
                    for (const std::string& line : lines)
                        EXPECT_TRUE(ReferenceWriteText(Data, line.data(), static_cast<uint32_t>(line.size()), false));
                }
            });
            // Checked for the dump alone: the count per read is a property of how the dump works,
            // and the reference writer, which goes line by line, is not held to it.
            if (way == 0) {
                EXPECT_EQ(g_host.TableQueries, c.Queries);
            }
        }
        ExpectSameBytes(documents[0], documents[1]);
    }
}

TEST_F(PrintStreamTest, OneLineOfManyMegabytesIsPrintedWhole)
{
    struct Case
    {
        const char* Name;
        int32_t CharsPerLine;
        std::string Line;
    };
    std::string tabbed;
    // 100000 tabs and 200000 times "xy" are 500000 bytes that expand to 1200000. Every group of a
    // tab and two "xy" takes 12 columns; 133 is one more than a multiple of 12, so each wrap falls
    // one column further into the group and tabs are cut at every place.
    for (int i = 0; i < 300000; ++i)
        tabbed += i % 3 == 0 ? "\t" : "xy";
    const Case cases[] = {
        {"16 MB without line end, no limit", 0, std::string(16u << 20, 'q')},
        {"tabs expanded far beyond one chunk, no limit", 0, tabbed},
        {"tabs expanded far beyond one chunk, wrapped", 133, tabbed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        Data.Options.CharsPerLine = c.CharsPerLine;
        Data.Options.FormFeed = 1;
        // Straight through WriteText, as the editor prints a line, and
        // through WriteBuffer in pieces, as a file is printed.
        const std::string whole = PrintOne([&] {
            EXPECT_TRUE(WriteText(Data, c.Line.data(), static_cast<uint32_t>(c.Line.size()), false));
        });
        // WriteText with continues false ends the line itself, while the reference needs a line
        // end in its input, hence the added LF.
        const std::string expected =
            Reference({c.Line + "\n"}, static_cast<uint32_t>(c.CharsPerLine), 0, true);
        ExpectSameBytes(whole, expected);

        TearDown();
        SetUp();
        Data.Options.CharsPerLine = c.CharsPerLine;
        Data.Options.FormFeed = 1;
        const std::vector<std::string> pieces = Pieces(c.Line, 8192);
        const std::string pieced = PrintOne([&] {
            for (const std::string& piece : pieces)
                EXPECT_TRUE(WriteBuffer(Data, piece.data(), static_cast<uint32_t>(piece.size())));
        });
        // No LF is added here, as WriteBuffer leaves the last line open. Without a limit nothing
        // is counted and the document has neither line end nor form feed; at width 133 the 9022
        // wraps are counted, so one form feed follows the 74 columns left over.
        const std::string expectedPieced = Reference(pieces, static_cast<uint32_t>(c.CharsPerLine), 0, true);
        ExpectSameBytes(pieced, expectedPieced);
    }
}

// --- Raw writes --------------------------------------------------------------------

TEST_F(PrintStreamTest, WriteRawPassesBytesUntouchedAndCountsNothing)
{
    // Every option is set to something that would change these bytes if it were applied: wrapping
    // after two, a page per line, a closing form feed and a conversion to capitals. Since raw
    // bytes count no lines, not even the closing form feed is added.
    Data.Options.CharsPerLine = 2;
    Data.Options.LinesPerPage = 1;
    Data.Options.FormFeed = 1;
    Data.Options.ConvertData = 1;
    Data.Options.SourceTable = TableUpper;
    const std::string bytes("ab\tcd\r\n\f\x1B\x45\0z", 12);
    const std::string document = PrintOne([&] {
        EXPECT_TRUE(WriteRaw(Data, bytes.data(), static_cast<uint32_t>(bytes.size())));
        EXPECT_EQ(Data.LineCount, 0u);
        EXPECT_EQ(Data.Column, 0u);
    });
    ExpectSameBytes(document, bytes);
    EXPECT_EQ(g_host.TableQueries, 0);
}

// --- Code pages ------------------------------------------------------------------

TEST_F(PrintStreamTest, TextIsConvertedFromTheSourceToThePrinterTable)
{
    // The accented e is 82 in page 437 and E9 in page 1252, so the cases between the two pages
    // have a visible result in both directions.
    ASSERT_TRUE(PlatformSetCodePages(437, 1252));
    struct Case
    {
        const char* Name;
        int32_t ConvertData;
        TableIndex Source;
        TableIndex Printer;
        int32_t CharsPerLine;
        std::string Line;
        std::string Expected;
    };
    // TableUpper turns small letters into capitals and TableDigits turns A, B, C into 1, 2, 3,
    // leaving small letters alone. "abc" thus becomes "123" only when the source step runs first;
    // the other order would give "ABC". With equal tables "abc" stays as it is, which shows that
    // both steps are skipped and not just one.
    const Case cases[] = {
        {"conversion off", 0, TableUpper, TableDigits, 0, "abc", "abc\r\n"},
        {"host table to the console page", 1, TableUpper, TableOem, 0, "abc", "ABC\r\n"},
        {"console page to a host table", 1, TableOem, TableDigits, 0, "ABC abc", "123 abc\r\n"},
        {"both steps, source first", 1, TableUpper, TableDigits, 0, "abc", "123\r\n"},
        {"the -4 alias is the console page", 1, TableOemAlias, TableDigits, 0, "ABC", "123\r\n"},
        {"Windows page to the console page", 1, TableAnsi, TableOem, 0, "caf\xE9", "caf\x82\r\n"},
        {"console page to the Windows page", 1, TableOem, TableAnsi, 0, "caf\x82", "caf\xE9\r\n"},
        {"equal tables convert nothing", 1, TableUpper, TableUpper, 0, "abc", "abc\r\n"},
        {"tabs first, then conversion", 1, TableUpper, TableOem, 0, "a\tb", "A" + Spaces8 + "B\r\n"},
        {"wrapping after conversion", 1, TableUpper, TableDigits, 2, "abcd", "12\r\n34\r\n"},
        {"a table the host does not have passes the bytes", 1, 7, TableOem, 0, "abc", "abc\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        Data.Options.ConvertData = c.ConvertData;
        Data.Options.SourceTable = c.Source;
        Data.Options.PrinterTable = c.Printer;
        Data.Options.CharsPerLine = c.CharsPerLine;
        Data.Options.FormFeed = 0;
        const std::string document = PrintOne([&] {
            EXPECT_TRUE(WriteText(Data, c.Line.data(), static_cast<uint32_t>(c.Line.size()), false));
        });
        ExpectSameBytes(document, c.Expected);
        EXPECT_TRUE(g_host.DetectTexts.empty());
    }
}

TEST_F(PrintStreamTest, DetectionRunsOnceAndHoldsForTheRestOfTheRun)
{
    struct Case
    {
        const char* Name;
        TableIndex Source;
        TableIndex Printer;
        // The table the scripted detection returns; -1 stands for a detection that failed, after
        // which the console page is used.
        int32_t Answer;
        std::string FirstLine;
        // Empty means that detection must not be asked at all, not that it was asked about empty
        // text.
        std::string DetectText;       // what detection was given
        TableIndex SourceAfter;
        TableIndex PrinterAfter;
        std::string Expected;         // each of the two documents: the first line, then "abc"
    };
    std::string longLine(20000, 'a');
    // In the second case the failed detection makes TableOem the source, and TableDigits then
    // changes "ABC" but not the "abc" after it. In the fourth, a tab and 20000 letters expand to
    // 20008 bytes: detection gets the 8 spaces and 16376 letters, 16384 together, while the
    // document still holds the whole line.
    const Case cases[] = {
        {"source detected", TableDetect, TableOem, TableUpper, "abc", "abc", TableUpper, TableOem, "ABC\r\nABC\r\n"},
        {"failed detection means the console page", TableDetect, TableDigits, -1, "ABC", "ABC", TableOem,
         TableDigits, "123\r\nabc\r\n"},
        {"printer detected on the converted text", TableUpper, TableDetect, TableDigits, "abc", "ABC", TableUpper,
         TableDigits, "123\r\n123\r\n"},
        {"detection sees 16384 bytes of the expanded line", TableDetect, TableOem, -1, "\t" + longLine,
         Spaces8 + longLine.substr(0, 16376), TableOem, TableOem, Spaces8 + longLine + "\r\nabc\r\n"},
        {"both detect: equal, nothing asked", TableDetect, TableDetect, TableUpper, "abc", "", TableDetect,
         TableDetect, "abc\r\nabc\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        g_host.DetectAnswer = c.Answer;
        Data.Options.ConvertData = 1;
        Data.Options.SourceTable = c.Source;
        Data.Options.PrinterTable = c.Printer;
        Data.Options.FormFeed = 0;
        // Two documents of one run, as two copies of a file.
        for (int copy = 0; copy < 2; ++copy) {
            PrintDocument document(Data, "copy");
            ASSERT_TRUE(document.Started());
            EXPECT_TRUE(WriteText(Data, c.FirstLine.data(), static_cast<uint32_t>(c.FirstLine.size()), false));
            EXPECT_TRUE(WriteText(Data, "abc", 3, false));
        }
        // Detection writes its result into the options in place of TableDetect. That is what makes
        // the later line and the second copy use it without asking again; when both tables are
        // TableDetect they already count as equal and stay unresolved.
        EXPECT_EQ(Data.Options.SourceTable, c.SourceAfter);
        EXPECT_EQ(Data.Options.PrinterTable, c.PrinterAfter);
        if (c.DetectText.empty()) {
            EXPECT_TRUE(g_host.DetectTexts.empty());
        } else {
            // One entry for four lines in two documents: detection ran for the very first line and
            // not again.
            ASSERT_EQ(g_host.DetectTexts.size(), 1u);
            ExpectSameBytes(g_host.DetectTexts[0], c.DetectText, "detected text");
        }
        const std::vector<std::string> documents = Documents();
        ASSERT_EQ(documents.size(), 2u);
        ExpectSameBytes(documents[0], c.Expected);
        ExpectSameBytes(documents[1], c.Expected);
    }
}

// --- Failures ---------------------------------------------------------------------

TEST_F(PrintStreamTest, WritesReachTheSpoolerABufferAtATimeAndAFailedHandOverSticks)
{
    constexpr uint32_t Size = PrintOutput::BufferSize;
    // Lines of 98 letters: 100 bytes each once printed, more than two
    // buffers in all.
    std::string lines;
    std::string printed;
    // Each line is 99 bytes going in and 100 coming out. The loop stops once the output passes two
    // buffers by 500 bytes or more, so writing lines must hand over at least two full buffers and
    // still keep a rest.
    for (uint32_t i = 0; printed.size() < 2 * Size + 500; ++i) {
        lines += std::string(98, static_cast<char>('a' + i % 26)) + "\n";
        printed += std::string(98, static_cast<char>('a' + i % 26)) + "\r\n";
    }
    // One step: a write, or the flush a print source makes (no write).
    struct Step
    {
        // Empty stands for a call of FlushOutput.
        std::optional<Call> Write;
        bool Result;
    };
    auto flush = [](bool result) { return Step{std::nullopt, result}; };
    struct Case
    {
        const char* Name;
        DWORD FailWrite;        // the nth WritePrinter fails (0: none)
        DWORD ShortWrites;      // every WritePrinter takes at most this (0: off)
        std::vector<Step> Steps;
        bool Ended;             // what the end of the document answers
        std::string Expected;   // the whole document, final form feed included
    };
    // In the case of the filling line end, Size - 1 letters and CR LF are one byte more than the
    // buffer: the CR fills it, the hand-over fails, yet that write still answers true and the next
    // one reports the failure. At most 3 bytes a call, "abcdef" and its line end lose all but
    // "abc" and the document fails, while 8 bytes fit a limit of 16. The raw case ends without a
    // form feed, as it counted no line.
    const Case cases[] = {
        {"writes are gathered: the first call is the flush", 1, 0,
         {{Buffer("a\nb\n"), true}, {Raw("xyz"), true}, {Text("c"), true}, flush(false)}, false, ""},
        {"a failed flush sticks: later writes and flushes fail too", 1, 0,
         {{Text("a"), true}, flush(false), {Text("b"), false}, {Raw("c"), false}, flush(false)}, false, ""},
        {"the flush hands over what came before in one call, the next one is the end's", 2, 0,
         {{Buffer("a\nb\n"), true}, {Raw("xyz"), true}, flush(true), {Text("c"), true}}, false, "a\r\nb\r\nxyz"},
        {"a full buffer goes at once: the first fails, nothing arrives", 1, 0, {{Buffer(lines), false}}, false, ""},
        {"the second full buffer fails: the first arrived whole", 2, 0, {{Buffer(lines), false}}, false,
         printed.substr(0, Size)},
        {"a line end that fills the buffer fails: not passed on, the next write finds it", 1, 0,
         {{Text(std::string(Size - 1, 'x')), true}, {Text("y"), false}, flush(false)}, false, ""},
        {"a short hand-over keeps what the spooler took and fails the document", 0, 3,
         {{Text("abcdef"), true}, flush(false), {Text("g"), false}}, false, "abc"},
        {"hand-overs that fit a short writer are whole", 0, 16, {{Buffer("ab\ncd\n"), true}, flush(true)}, true,
         "ab\r\ncd\r\n\f"},
        {"buffers of text, a flush and the end: the document is whole", 0, 0,
         {{Buffer(lines), true}, flush(true), {Raw("raw"), true}}, true, printed + "raw\f"},
        {"raw bytes of a buffer's size and more go straight over", 0, 0, {{Raw(std::string(Size + 5, 'r')), true}},
         true, std::string(Size + 5, 'r')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        Data.Options.FormFeed = 1;
        bool ended = false;
        {
            PrintDocument document(Data, "test document");
            ASSERT_TRUE(document.Started()) << GetLastError();
            // Armed after the document has started, so the number counts hand-overs of this
            // document's own data.
            if (c.FailWrite)
                PlatformSpoolerFailCall("WritePrinter", c.FailWrite, ERROR_DISK_FULL);
            PlatformSpoolerSetShortWrites(c.ShortWrites);
            for (size_t i = 0; i < c.Steps.size(); ++i) {
                const Step& step = c.Steps[i];
                SCOPED_TRACE("step " + std::to_string(i));
                // Cleared before each step, so the error checked below was set by this very step.
                // A write that fails because of an earlier failure has to set the error again; a
                // leftover code would not pass.
                SetLastError(NO_ERROR);
                const bool result = step.Write ? Perform(Data, *step.Write) : FlushOutput(Data);
                EXPECT_EQ(result, step.Result);
                if (!result) {
                    // A call that took too few bytes has not failed for the spooler, so the stream
                    // supplies ERROR_WRITE_FAULT itself; a call that did fail keeps its own code.
                    // No case combines the two.
                    EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.ShortWrites ? ERROR_WRITE_FAULT : ERROR_DISK_FULL));
                }
            }
            // Called by hand while the failures are still armed, because the end hands over what
            // is left in the buffer and is part of what the case tests. Only then are they taken
            // back, before the queue is read.
            ended = document.End();
            PlatformSpoolerSetShortWrites(0);
            PlatformSpoolerFailCall(nullptr, 0, 0);
        }
        EXPECT_EQ(ended, c.Ended);
        ExpectSameBytes(OnlyDocument(), c.Expected);
        // The stream reports nothing itself: its callers do, under their names.
        EXPECT_TRUE(g_host.Boxes.empty());
    }
}

// Makes one spooler call fail at a time, at the start or at the end of a document, and checks the
// answers, the last error and what stays in the queue. A second document on the same handle then
// proves that the first left no job or page open.
TEST_F(PrintStreamTest, EveryStartedDocumentIsEndedOrAbortedAndTheHandleCanStartTheNext)
{
    struct Case
    {
        const char* Name;
        const char* FailAtStart;   // spooler call failing while the document starts
        const char* FailAtEnd;     // ... while it ends
        DWORD ShortWrites;         // while it ends (0: off)
        bool Started;
        bool Ended;
        DWORD Error;               // the last error after the failure
        const char* Document;      // what stays queued of it (null: no job)
    };
    // A failure to end the page still leaves the whole document queued although End answers false,
    // whereas a failure to end the document removes the job. With 2 bytes taken per call, the
    // final hand-over of "line", its line end and the form feed leaves "li".
    const Case cases[] = {
        {"no failure", nullptr, nullptr, 0, true, true, NO_ERROR, "line\r\n\f"},
        {"the document does not start", "StartDocPrinterA", nullptr, 0, false, false, ERROR_ACCESS_DENIED, nullptr},
        {"the page does not start: the document is aborted", "StartPagePrinter", nullptr, 0, false, false,
         ERROR_ACCESS_DENIED, nullptr},
        {"the page does not end: the document still ends", nullptr, "EndPagePrinter", 0, true, false,
         ERROR_ACCESS_DENIED, "line\r\n\f"},
        {"the document does not end: it is aborted", nullptr, "EndDocPrinter", 0, true, false, ERROR_ACCESS_DENIED,
         nullptr},
        {"the final hand-over fails: the document ends with nothing", nullptr, "WritePrinter", 0, true, false,
         ERROR_ACCESS_DENIED, ""},
        {"the final hand-over is short: the document ends with what was taken", nullptr, nullptr, 2, true, false,
         ERROR_WRITE_FAULT, "li"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        Data.Options.FormFeed = 1;
        bool started = false;
        bool ended = false;
        {
            // Armed before the constructor, since that is where the spooler calls of the start are
            // made.
            if (c.FailAtStart)
                PlatformSpoolerFailCall(c.FailAtStart, 1, ERROR_ACCESS_DENIED);
            PrintDocument document(Data, "doc");
            started = document.Started();
            // Read before any other call. When the page does not start, the document is aborted in
            // between, and that must not replace the error the caller wants to report.
            if (!started) {
                // Still the failed call's error, for the caller's report.
                EXPECT_EQ(GetLastError(), c.Error);
            } else {
                EXPECT_TRUE(WriteText(Data, "line", 4, false));
            }
            // Armed after the text was written. The write only fills the buffer, so the first
            // WritePrinter call comes from End, and it is that one which fails.
            if (c.FailAtEnd)
                PlatformSpoolerFailCall(c.FailAtEnd, 1, ERROR_ACCESS_DENIED);
            PlatformSpoolerSetShortWrites(c.ShortWrites);
            // Called even when the document never started; it must then answer false without the
            // test looking at the last error.
            ended = document.End();
            if (started && !ended) {
                EXPECT_EQ(GetLastError(), c.Error);
            }
            PlatformSpoolerSetShortWrites(0);
            PlatformSpoolerFailCall(nullptr, 0, 0);
            // With the failures taken back, a second call still answers false, even after a first
            // one that succeeded. The destructor, which runs next, therefore has nothing left to
            // end.
            EXPECT_FALSE(document.End()) << "a document ends once";
        }
        EXPECT_EQ(started, c.Started);
        EXPECT_EQ(ended, c.Ended);

        // Nothing is left open on the handle: the next document starts and
        // ends, and it is the only job besides what the first one left.
        {
            PrintDocument next(Data, "next");
            ASSERT_TRUE(next.Started()) << GetLastError();
            EXPECT_TRUE(WriteText(Data, "next", 4, false));
            EXPECT_TRUE(next.End()) << GetLastError();
        }
        std::vector<std::string> expected;
        // The pointer is tested and not the text, because the two differ: null means the job is
        // gone, an empty string means a job is still queued that holds no bytes.
        if (c.Document)
            expected.push_back(c.Document);
        expected.push_back("next\r\n\f");
        const std::vector<std::string> documents = Documents();
        ASSERT_EQ(documents.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            ExpectSameBytes(documents[i], expected[i], "document " + std::to_string(i));
    }
}

// Leaving the block by an exception destroys the PrintDocument, and its destructor has to do all
// that End does: hand over the gathered bytes, add the form feed for the counted line and end the
// job.
TEST_F(PrintStreamTest, AnExceptionWhilePrintingStillEndsTheDocument)
{
    Data.Options.FormFeed = 1;
    try {
        PrintDocument document(Data, "doc");
        ASSERT_TRUE(document.Started());
        WriteBuffer(Data, "partial\n", 8);
        // Thrown while the line is still only in the buffer, so its presence in the queue
        // afterwards shows that unwinding wrote it out.
        throw std::runtime_error("reading failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(OnlyDocument(), "partial\r\n\f");
}

} // namespace

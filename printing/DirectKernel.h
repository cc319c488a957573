// The direct writer's one pass, for a block type given by Ops: included by
// DirectKernelSse2.cpp (16-byte SSE2 registers, that file compiled for
// SSE2) and DirectKernelPortable.cpp (plain 16-byte copies, for every
// processor), so both are the same code. Everything here has internal
// linkage: each includer gets its own copy, compiled with its own flags,
// and neither can call into the other's.
//
// A file print spends its time here: a hundred megabytes of text are some
// two million lines, and going line by line costs a search for each line
// end, decisions per line and a copy per piece. The pass first lists where
// the line ends and tabs (the marks) of a window lie, 32 bytes at a time,
// then goes from mark to mark: the text before a mark is copied in whole
// 16-byte blocks straight into the output (bytes stored past its end are
// overwritten by what follows), and the mark adds its line end or spaces.
// Text has its line ends and tabs at random places, and branches that
// guess pay for every miss, so the loop decides as much as it can by
// arithmetic; what is rare (a long run, a tab across the width, a width
// at or beyond the width, the end of the buffer, an output short of room) goes to
// the steps, which take a block at a time and decide by branches.
//
// Converted text is mapped a segment at a time into a scratch copy (blocks
// without a byte of 128 or more copied whole when the map keeps the low
// half), from
// which the marks' runs are copied; the marks are found in the original
// bytes, so a table that maps a letter to a line end or a tab changes no
// line. Line ends and form feeds are not mapped; a tab's spaces are.
//
// The output is written in place while it has room for the most one mark or
// step writes; a step that finds less goes through a small spill buffer
// and PrintOutput::Append, which fills the buffer to the last byte and
// hands it over, exactly as appends of the same bytes would.
#pragma once

#include <cstdint>
#include <cstring>

#include "DirectWrite.h"

namespace {

constexpr uint32_t BlockSize = 16;

// The bytes a run of count bytes may take once wrapped at a width of 1:
// each byte, and a line end and form feed before it and after the last.
constexpr uint32_t Wrapped(uint32_t count)
{
    return count + 3 * (count + 1);
}

// The most one step writes, stores beyond its bytes included: the run
// before its mark (a block stored whole, or wrapped) and a tab's spaces
// wrapped.
constexpr uint32_t StepRoom = Wrapped(BlockSize) + Wrapped(TabExpansion) + BlockSize;

// The state of one pass, given back to the print context at its end.
struct DirectPass
{
    uint32_t Width;                // 0: no wrapping
    uint32_t PageLength;           // 0: no paging
    uint32_t Column;
    uint32_t LineCount;
    const unsigned char* Map;      // each text byte's printed byte; null: as it is
    const char* Spaces;            // 16 of a tab's printed spaces
};

// EndRow - CR LF at out, counted, and a form feed when the page is full.
// Returns the end of what it wrote.
__attribute__((always_inline)) inline char* EndRow(DirectPass& pass, char* out)
{
    std::memcpy(out, LineEndBytes, sizeof LineEndBytes);
    out += sizeof LineEndBytes;
    pass.Column = 0;
    if (++pass.LineCount == pass.PageLength && pass.PageLength != 0) {
        *out++ = PageBreakByte;
        pass.LineCount = 0;
    }
    return out;
}

// WrapRun - count bytes of text at source from the current column,
// wrapped at the width: a line end each time a row fills. A column already
// at the width (the options changed in mid-line) gets its line end before
// the first byte, so no text is dropped.
__attribute__((noinline)) char* WrapRun(DirectPass& pass, char* out, const char* source, uint32_t count)
{
    while (count > 0) {
        if (pass.Column >= pass.Width) {
            out = EndRow(pass, out);
            continue;
        }
        const uint32_t piece = count < pass.Width - pass.Column ? count : pass.Width - pass.Column;
        std::memcpy(out, source, piece);
        out += piece;
        source += piece;
        count -= piece;
        pass.Column += piece;
        if (pass.Column >= pass.Width)
            out = EndRow(pass, out);
    }
    return out;
}

// AppendSpill - a spilled step into the output; out of line, as it is rare.
__attribute__((noinline)) bool AppendSpill(PrintOutput& output, const char* bytes, uint32_t count)
{
    return output.Append(bytes, count);
}

// MapBytes - count bytes through map, four at a time.
inline void MapBytes(const unsigned char* map, const char* source, char* target, uint32_t count)
{
    const unsigned char* in = reinterpret_cast<const unsigned char*>(source);
    uint32_t at = 0;
    for (; at + 4 <= count; at += 4) {
        const char mapped[4] = {static_cast<char>(map[in[at]]), static_cast<char>(map[in[at + 1]]),
                                static_cast<char>(map[in[at + 2]]), static_cast<char>(map[in[at + 3]])};
        std::memcpy(target + at, mapped, 4);
    }
    for (; at < count; ++at)
        target[at] = static_cast<char>(map[in[at]]);
}

// The pass over one buffer, for the block type of Ops:
//   Ops::Block                       16 bytes in a register (or two words)
//   Ops::Load(p), Ops::Store(p, b)   unaligned load and store of a block
//   Ops::Marks(a, b, c)              the three bytes a mark is (one may repeat)
//   Ops::MarkBits(block, marks)      bit i set where byte i is a mark
//   Ops::HighBits(block)             bit i set where byte i is 128 or more
template <class Ops>
class DirectKernel
{
public:
    using Block = typename Ops::Block;
    using MarkSet = typename Ops::MarkSet;

    DirectKernel(TPrinterData& data, const char* bytes, uint32_t count, DirectUnit unit, const unsigned char* map)
        : m_data(data), m_output(data.Output), m_bytes(bytes), m_count(count),
          m_marks(unit == DirectUnit::Buffer ? Ops::Marks('\n', '\r', '\t') : Ops::Marks('\t', '\t', '\t'))
    {
        const char space = map ? static_cast<char>(map[static_cast<unsigned char>(' ')]) : ' ';
        std::memset(m_markTexts[1], space, BlockSize);
        std::memset(m_markTexts[0], 0, BlockSize);
        std::memcpy(m_markTexts[0], LineEndBytes, sizeof LineEndBytes);
        m_pass = DirectPass{static_cast<uint32_t>(data.Options.CharsPerLine),
                            static_cast<uint32_t>(data.Options.LinesPerPage), data.Column, data.LineCount, map,
                            m_markTexts[1]};
        // Most maps leave the bytes below 128 as they are (the system's
        // pages and most host tables): blocks of such bytes are then copied
        // whole rather than mapped.
        m_keepsLowHalf = map != nullptr;
        for (int byte = 0; map != nullptr && byte < 128; ++byte)
            m_keepsLowHalf = m_keepsLowHalf && map[byte] == byte;
    }

    bool Run();

private:
    // Marks are listed a window at a time; offsets in it fit 16 bits.
    static constexpr uint32_t MarkWindow = 4096;
    static constexpr uint32_t MarkWord = 32;
    // Text runs up to this long are copied in whole blocks without a loop
    // that guesses where the run ends; longer ones take the steps.
    static constexpr uint32_t RunCopy = 128;
    // Converted text is mapped this many bytes at a time (whole windows),
    // with RunCopy more on each side for the runs that cross its edges.
    static constexpr uint32_t Segment = 4 * MarkWindow;
    // The most one mark writes in place, stores past its bytes included:
    // the run's block copy, again after a line end when one wrap splits it
    // (or the run wrapped at any width), and the mark's own block store, or
    // a tab's spaces wrapped.
    static constexpr uint32_t MarkRoom = Wrapped(RunCopy) + RunCopy + Wrapped(TabExpansion) + BlockSize;

    uint32_t ListMarks(const char* bytes, uint32_t count, uint16_t* marks) const;
    char* Step(uint32_t& position, uint32_t& lineStart, char* out, Block block, uint32_t valid);
    bool RunSteps(uint32_t& position, uint32_t& lineStart, uint32_t until);
    void MapSegment(uint32_t window);

    // The text to copy for the buffer's byte at position: the byte itself,
    // or its mapped copy in the segment.
    const char* TextAt(uint32_t position) const { return m_text + (position - m_textStart); }

    static Block TailBlock(const char* bytes, uint32_t count)
    {
        char tail[BlockSize] = {};
        std::memcpy(tail, bytes, count);
        return Ops::Load(tail);
    }

    static void CopyRunBlocks(char* out, const char* source)
    {
#pragma GCC unroll 8
        for (uint32_t at = 0; at < RunCopy; at += BlockSize)
            Ops::Store(out + at, Ops::Load(source + at));
    }

    TPrinterData& m_data;
    PrintOutput& m_output;
    const char* const m_bytes;
    const uint32_t m_count;
    const MarkSet m_marks;
    DirectPass m_pass;
    bool m_keepsLowHalf = false;    // the map leaves every byte below 128 as it is
    const char* m_text = m_bytes;   // where TextAt reads
    uint32_t m_textStart = 0;       // the buffer's offset of m_text's first byte
    alignas(16) char m_markTexts[2][BlockSize];   // CR LF for a line end, spaces for a tab
    char m_segment[Segment + 2 * RunCopy];          // mapped text, when converted
};

// ListMarks - the offsets of the marks among the count bytes (at most
// MarkWindow) at bytes, in order; returns how many. Each word of 32 bytes
// writes four offsets whether it has them or not and counts only those it
// has, so text with a mark every few dozen bytes lists them without a
// branch that guesses; a word of more than four loops for the rest.
template <class Ops>
uint32_t DirectKernel<Ops>::ListMarks(const char* bytes, uint32_t count, uint16_t* marks) const
{
    uint32_t listed = 0;
    for (uint32_t word = 0; word < count; word += MarkWord) {
        uint32_t bits;
        if (count - word >= MarkWord) {
            bits = Ops::MarkBits(Ops::Load(bytes + word), m_marks) |
                   Ops::MarkBits(Ops::Load(bytes + word + BlockSize), m_marks) << 16;
        } else {
            char tail[MarkWord] = {};
            std::memcpy(tail, bytes + word, count - word);
            bits = Ops::MarkBits(Ops::Load(tail), m_marks) | Ops::MarkBits(Ops::Load(tail + BlockSize), m_marks)
                                                                 << 16;
        }
        for (int unrolled = 0; unrolled < 4; ++unrolled) {
            marks[listed] = static_cast<uint16_t>(word + static_cast<uint32_t>(__builtin_ctz(bits | 0x80000000u)));
            listed += bits != 0;
            bits &= bits - 1;
        }
        while (__builtin_expect(bits != 0, 0)) {
            marks[listed++] = static_cast<uint16_t>(word + static_cast<uint32_t>(__builtin_ctz(bits)));
            bits &= bits - 1;
        }
    }
    return listed;
}

// Step - the block at position, of valid bytes (BlockSize but at the end
// of the buffer): the text before its first mark, then that mark. Writes at
// out and returns the end of what it wrote.
template <class Ops>
char* DirectKernel<Ops>::Step(uint32_t& position, uint32_t& lineStart, char* out, Block block, uint32_t valid)
{
    DirectPass& pass = m_pass;
    const uint32_t marks = Ops::MarkBits(block, m_marks);
    const uint32_t run = marks == 0 ? valid : static_cast<uint32_t>(__builtin_ctz(marks));

    // The run's printed bytes: the block itself, or mapped.
    const char* text = m_bytes + position;
    char mapped[BlockSize] = {};
    if (pass.Map != nullptr) {
        MapBytes(pass.Map, text, mapped, valid);
        text = mapped;
        block = Ops::Load(mapped);
    }
    if (pass.Width == 0 || pass.Column + run < pass.Width) {
        Ops::Store(out, block);
        pass.Column += run;
        out += run;
    } else {
        out = WrapRun(pass, out, text, run);
    }
    position += run;
    if (marks == 0)
        return out;

    const char mark = m_bytes[position++];
    if (mark == '\t') {
        if (pass.Width == 0 || pass.Column + TabExpansion < pass.Width) {
            std::memcpy(out, pass.Spaces, TabExpansion);
            pass.Column += TabExpansion;
            return out + TabExpansion;
        }
        return WrapRun(pass, out, pass.Spaces, TabExpansion);
    }
    // A line end: an empty line gets one, and so does text that left the
    // column nonzero (text that filled the row got its own).
    if (position - 1 == lineStart || pass.Column != 0)
        out = EndRow(pass, out);
    if (position < m_count && m_bytes[position] == (mark == '\r' ? '\n' : '\r'))
        ++position;
    lineStart = position;
    return out;
}

// RunSteps - steps from position until it reaches until (or the buffer's
// end): in place while the output has room, through the spill buffer when
// it has not. False when a hand-over failed.
template <class Ops>
__attribute__((noinline)) bool DirectKernel<Ops>::RunSteps(uint32_t& position, uint32_t& lineStart, uint32_t until)
{
    while (position < until) {
        const uint32_t valid = m_count - position < BlockSize ? m_count - position : BlockSize;
        const Block block = valid == BlockSize ? Ops::Load(m_bytes + position) : TailBlock(m_bytes + position, valid);
        if (m_output.Room() >= StepRoom) {
            char* const start = m_output.Cursor();
            m_output.Advance(static_cast<uint32_t>(Step(position, lineStart, start, block, valid) - start));
        } else {
            char spill[StepRoom];
            const char* const end = Step(position, lineStart, spill, block, valid);
            if (!AppendSpill(m_output, spill, static_cast<uint32_t>(end - spill)))
                return false;
        }
    }
    return true;
}

// MapSegment - the mapped copy of the segment that starts at window, with
// RunCopy bytes more on each side where the buffer has them.
template <class Ops>
__attribute__((noinline)) void DirectKernel<Ops>::MapSegment(uint32_t window)
{
    static_assert(Segment % MarkWindow == 0, "segments hold whole windows");
    const uint32_t from = window < RunCopy ? 0 : window - RunCopy;
    const uint32_t to = m_count - window < Segment + RunCopy ? m_count : window + Segment + RunCopy;
    if (!m_keepsLowHalf) {
        MapBytes(m_pass.Map, m_bytes + from, m_segment, to - from);
    } else {
        uint32_t at = from;
        for (; to - at >= BlockSize; at += BlockSize) {
            const Block block = Ops::Load(m_bytes + at);
            if (Ops::HighBits(block) == 0)
                Ops::Store(m_segment + (at - from), block);
            else
                MapBytes(m_pass.Map, m_bytes + at, m_segment + (at - from), BlockSize);
        }
        MapBytes(m_pass.Map, m_bytes + at, m_segment + (at - from), to - at);
    }
    m_text = m_segment;
    m_textStart = from;
}

// Run - mark by mark through the listed marks of each window, in place; a
// mark whose run is long, lies near the buffer's end or finds the output
// short of room takes the steps, and so does the first one when the column
// starts at or beyond the width.
//
// The output's cursor and the column stay in locals between marks (the
// print context gets them back before anything out of line runs), and a
// mark is told a tab or a line end by arithmetic rather than a branch:
// text has both at random, which a guessing branch pays for.
template <class Ops>
bool DirectKernel<Ops>::Run()
{
    DirectPass& pass = m_pass;
    const uint32_t width = pass.Width;
    const uint32_t count = m_count;
    const char* const bytes = m_bytes;
    PrintOutput& output = m_output;
    uint32_t position = 0;    // next byte of the buffer: the start of the current run
    uint32_t lineStart = 0;   // first byte of the current line
    bool ok = true;
    uint16_t marks[MarkWindow + 4];   // four past the last for the unconditional writes
    // A column at or beyond the width (the options changed in mid-line)
    // gets its line end from the first step, before any text or tab; the
    // loop below assumes a column short of the width.
    if (width != 0 && pass.Column >= width && count > 0)
        ok = RunSteps(position, lineStart, 1);

    for (uint32_t window = 0; ok && window < count; window += MarkWindow) {
        const uint32_t length = count - window < MarkWindow ? count - window : MarkWindow;
        const uint32_t listed = ListMarks(bytes + window, length, marks);
        if (pass.Map != nullptr && window % Segment == 0)
            MapSegment(window);
        uint32_t index = 0;
        while (ok && index < listed) {
            // In place while the output has room for a mark; the rest of
            // the window's marks one by one through the steps otherwise.
            if (output.Room() < MarkRoom) {
                const uint32_t mark = window + marks[index++];
                if (mark >= position)
                    ok = RunSteps(position, lineStart, mark + 1);
                continue;
            }
            char* const start = output.Cursor();
            char* const last = start + (output.Room() - MarkRoom);   // the last place a mark may start
            char* out = start;
            uint32_t column = pass.Column;
            for (; index < listed && out <= last; ++index) {
                const uint32_t mark = window + marks[index];
                if (mark < position)   // the second of a pair, or taken by the steps
                    continue;
                const uint32_t run = mark - position;
                if (run > RunCopy || count - position < RunCopy)
                    break;

                const char* const text = TextAt(position);
                CopyRunBlocks(out, text);
                const uint32_t reach = column + run;   // the column the run reaches
                if (width == 0 || reach < width) {
                    out += run;
                    column = reach;
                } else {
                    pass.Column = column;
                    if (reach < 2 * width) {
                        // One wrap: the rest of the run again, after the line end.
                        const uint32_t first = width - column;
                        out = EndRow(pass, out + first);
                        if (count - position - first >= RunCopy)
                            CopyRunBlocks(out, text + first);
                        else
                            std::memcpy(out, text + first, run - first);
                        out += run - first;
                        column = run - first;
                    } else {
                        out = WrapRun(pass, out, text, run);
                        column = pass.Column;
                    }
                }

                const char byte = bytes[mark];
                const uint32_t tab = byte == '\t';
                const uint32_t tabWraps =
                    tab & static_cast<uint32_t>(width != 0) & static_cast<uint32_t>(column + TabExpansion >= width);
                if (__builtin_expect(tabWraps != 0, 0)) {
                    pass.Column = column;
                    out = WrapRun(pass, out, pass.Spaces, TabExpansion);
                    column = pass.Column;
                    position = mark + 1;
                    continue;
                }
                // An empty line gets a line end, and so does text that left
                // the column nonzero (text that filled the row got its own).
                const uint32_t endRow = (1 - tab) & ((mark == lineStart) | (column != 0));
                Ops::Store(out, Ops::Load(m_markTexts[tab]));
                out += tab * TabExpansion + endRow * sizeof LineEndBytes;
                column = tab * (column + TabExpansion);
                pass.LineCount += endRow;
                if (__builtin_expect(endRow & (pass.LineCount == pass.PageLength) & (pass.PageLength != 0), 0)) {
                    *out++ = PageBreakByte;
                    pass.LineCount = 0;
                }
                // The second of a CR LF or LF CR pair belongs to this line end.
                const char after = bytes[mark + 1 < count ? mark + 1 : mark];
                const uint32_t pair = (1 - tab) & static_cast<uint32_t>(after == (byte == '\r' ? '\n' : '\r'));
                position = mark + 1 + pair;
                lineStart = tab ? lineStart : position;
            }
            pass.Column = column;
            output.Advance(static_cast<uint32_t>(out - start));
            // A long run, or one near the buffer's end: the steps take its mark.
            if (index < listed && out <= last) {
                const uint32_t mark = window + marks[index++];
                ok = RunSteps(position, lineStart, mark + 1);
            }
        }
    }
    // The text after the last mark (a line that goes on in the next buffer),
    // or the whole buffer for the steps alone.
    if (ok)
        ok = RunSteps(position, lineStart, count);
    m_data.Column = pass.Column;
    m_data.LineCount = pass.LineCount;
    return ok;
}

} // namespace

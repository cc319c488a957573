// The direct way of writing a buffer of text lines.
//
// A file print spends its time here: a hundred megabytes of text are some
// two million lines, and going line by line costs a search for each line
// end, decisions per line and a copy per piece. The direct way first lists
// where the line ends and tabs (the marks) of a window lie, 32 bytes at a
// time, then goes from mark to mark: the text before a mark is copied in
// whole 16-byte blocks straight into the output (bytes stored past its end
// are overwritten by what follows), and the mark adds its line end or
// spaces. Text has its line ends and tabs at random places, and branches
// that guess pay for every miss, so the loop decides as much as it can by
// arithmetic; what is rare (a long run, a tab across the width, the end of
// the buffer, an output short of room) goes to the steps, which take a
// block at a time and decide by branches.
//
// The bytes are those of the way by lines (BufferWriters.h): the same line
// ends (CR LF, LF CR, CR and LF; pairs only inside the buffer), tabs as
// eight spaces, wrapping of the expanded text at the width, a line end for
// an empty line and after text that left the column nonzero, a form feed
// at every LinesPerPage line ends.
//
// The output is written in place while it has room for the most one mark or
// step writes; a step that finds less goes through a small spill buffer
// and PrintOutput::Append, which fills the buffer to the last byte and
// hands it over, exactly as the line writers' appends do.

#include "BufferWriters.h"

#include <cstring>

#include "LineScanner.h"

#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
#define QUILLET_DIRECT_SSE2 1
#include <emmintrin.h>
#endif

namespace {

#if QUILLET_DIRECT_SSE2

constexpr uint32_t BlockSize = 16;

// The most one step writes, stores beyond its bytes included: a block
// stored whole (16), or the run of a block split by a wrap (up to 15 bytes,
// CR LF and a form feed), or a tab's eight spaces around a wrap.
constexpr uint32_t StepRoom = 32;

// What a mark writes, stored whole and taken in part: CR LF for a line
// end, eight spaces for a tab.
alignas(16) const char MarkTexts[2][BlockSize] = {
    {'\r', '\n'},
    {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '},
};
const char* const Spaces = MarkTexts[1];

// The state of one pass, given back to the print context at its end.
struct DirectPass
{
    uint32_t Width;        // 0: no wrapping
    uint32_t PageLength;   // 0: no paging
    uint32_t Column;
    uint32_t LineCount;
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
// wrapped at the width: a line end each time a row fills.
__attribute__((noinline)) char* WrapRun(DirectPass& pass, char* out, const char* source, uint32_t count)
{
    while (count > 0) {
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

// The bits of the line ends and tabs among the 16 bytes of block.
__attribute__((target("sse2"), always_inline)) inline uint32_t MarkBits(__m128i block)
{
    const __m128i ends =
        _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(block, _mm_set1_epi8('\r')));
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(ends, _mm_cmpeq_epi8(block, _mm_set1_epi8('\t')))));
}

// PutRun - count bytes of text at source, which block holds from its start:
// the block stored whole when they stay short of the width, else wrapped.
__attribute__((target("sse2"), always_inline)) inline char* PutRun(DirectPass& pass, char* out, const char* source,
                                                                  __m128i block, uint32_t count)
{
    if (pass.Width == 0 || pass.Column + count < pass.Width) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
        pass.Column += count;
        return out + count;
    }
    return WrapRun(pass, out, source, count);
}

// Step - the block at position, of valid bytes (BlockSize but at the end
// of the buffer): the text before its first line end or tab, then that
// byte. Writes at out and returns the end of what it wrote.
//
// The block without a mark is the test that comes first and is taken most:
// its next position does not wait for the block's bits, so the processor
// runs ahead to the next blocks while this one is compared.
__attribute__((target("sse2"), always_inline)) inline char* Step(DirectPass& pass, const char* bytes, uint32_t count,
                                                                uint32_t& position, uint32_t& lineStart, char* out,
                                                                __m128i block, uint32_t valid)
{
    const char* const at = bytes + position;
    const uint32_t marks = MarkBits(block);
    if (__builtin_expect(marks == 0, 1)) {
        position += valid;
        return PutRun(pass, out, at, block, valid);
    }

    const uint32_t run = static_cast<uint32_t>(__builtin_ctz(marks));
    out = PutRun(pass, out, at, block, run);
    position += run;

    const char mark = bytes[position++];
    if (mark == '\t') {
        if (pass.Width == 0 || pass.Column + TabExpansion < pass.Width) {
            std::memcpy(out, Spaces, TabExpansion);
            pass.Column += TabExpansion;
            return out + TabExpansion;
        }
        return WrapRun(pass, out, Spaces, TabExpansion);
    }
    // A line end: an empty line gets one, and so does text that left the
    // column nonzero (text that filled the row got its own).
    if (position - 1 == lineStart || pass.Column != 0)
        out = EndRow(pass, out);
    if (position < count && bytes[position] == (mark == '\r' ? '\n' : '\r'))
        ++position;
    lineStart = position;
    return out;
}

// TailBlock - the last bytes of the buffer, fewer than a block, in a block
// of their own: nothing past the buffer is read, and zero bytes are no mark.
__attribute__((target("sse2"))) __m128i TailBlock(const char* bytes, uint32_t count)
{
    alignas(16) char tail[BlockSize] = {};
    std::memcpy(tail, bytes, count);
    return _mm_load_si128(reinterpret_cast<const __m128i*>(tail));
}

// AppendStep - a spilled step into the output; out of line, as it is rare.
__attribute__((noinline)) bool AppendStep(PrintOutput& output, const char* bytes, uint32_t count)
{
    return output.Append(bytes, count);
}

// RunSteps - steps from position until it reaches until (or the buffer's
// end): in place while the output has room, through the spill buffer when
// it has not. False when a hand-over failed.
__attribute__((target("sse2"), noinline)) bool RunSteps(DirectPass& pass, PrintOutput& output, const char* bytes,
                                                       uint32_t count, uint32_t& position, uint32_t& lineStart,
                                                       uint32_t until)
{
    while (position < until) {
        const uint32_t valid = count - position < BlockSize ? count - position : BlockSize;
        const __m128i block = valid == BlockSize ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + position))
                                                 : TailBlock(bytes + position, valid);
        if (output.Room() >= StepRoom) {
            char* const start = output.Cursor();
            output.Advance(static_cast<uint32_t>(
                Step(pass, bytes, count, position, lineStart, start, block, valid) - start));
        } else {
            char spill[StepRoom];
            const char* const end = Step(pass, bytes, count, position, lineStart, spill, block, valid);
            if (!AppendStep(output, spill, static_cast<uint32_t>(end - spill)))
                return false;
        }
    }
    return true;
}

// Marks are listed a window at a time; offsets in it fit 16 bits.
constexpr uint32_t MarkWindow = 4096;
constexpr uint32_t MarkWord = 32;

// ListMarks - the offsets of the line ends and tabs among the count bytes
// (at most MarkWindow) at bytes, in order; returns how many. Each word of
// 32 bytes writes four offsets whether it has them or not and counts only
// those it has, so text with a mark every few dozen bytes lists them
// without a branch that guesses; a word of more than four loops for the rest.
__attribute__((target("sse2"))) uint32_t ListMarks(const char* bytes, uint32_t count, uint16_t* marks)
{
    uint32_t listed = 0;
    for (uint32_t word = 0; word < count; word += MarkWord) {
        uint32_t bits;
        if (count - word >= MarkWord) {
            bits = MarkBits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + word))) |
                   MarkBits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + word + BlockSize))) << 16;
        } else {
            alignas(16) char tail[MarkWord] = {};
            std::memcpy(tail, bytes + word, count - word);
            bits = MarkBits(_mm_load_si128(reinterpret_cast<const __m128i*>(tail))) |
                   MarkBits(_mm_load_si128(reinterpret_cast<const __m128i*>(tail + BlockSize))) << 16;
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

// Text runs up to this long are copied in whole blocks without a loop
// that guesses where the run ends; longer ones take the steps.
constexpr uint32_t RunCopy = 128;

// The most one mark writes in place, stores past its bytes included: the
// run's block copy, again after the line end when one wrap splits it, the
// line ends of its wraps (a row is at least DirectMinWidth bytes), and the
// mark's own block store and form feed.
constexpr uint32_t MarkRoom = 2 * RunCopy + 3 * (RunCopy / DirectMinWidth + 2) + BlockSize + 1;

// CopyRunBlocks - RunCopy bytes from source to out, in blocks.
__attribute__((target("sse2"), always_inline)) inline void CopyRunBlocks(char* out, const char* source)
{
#pragma GCC unroll 8
    for (uint32_t at = 0; at < RunCopy; at += BlockSize)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + at)));
}

// WriteDirectSse2 - mark by mark through the listed marks of each window,
// in place; a mark whose run is long, lies near the buffer's end or finds
// the output short of room takes the steps.
//
// The output's cursor and the column stay in locals between marks (the
// print context gets them back before anything out of line runs), and a
// mark is told a tab or a line end by arithmetic rather than a branch:
// text has both at random, which a guessing branch pays for.
__attribute__((target("sse2"))) bool WriteDirectSse2(TPrinterData& data, const char* bytes, uint32_t count)
{
    DirectPass pass{static_cast<uint32_t>(data.Options.CharsPerLine),
                    static_cast<uint32_t>(data.Options.LinesPerPage), data.Column, data.LineCount};
    const uint32_t width = pass.Width;
    PrintOutput& output = data.Output;
    uint32_t position = 0;    // next byte of the buffer: the start of the current run
    uint32_t lineStart = 0;   // first byte of the current line
    bool ok = true;
    uint16_t marks[MarkWindow + 4];   // four past the last for the unconditional writes

    for (uint32_t window = 0; ok && window < count; window += MarkWindow) {
        const uint32_t length = count - window < MarkWindow ? count - window : MarkWindow;
        const uint32_t listed = ListMarks(bytes + window, length, marks);
        uint32_t index = 0;
        while (ok && index < listed) {
            // In place while the output has room for a mark; the rest of
            // the window's marks one by one through the steps otherwise.
            if (output.Room() < MarkRoom) {
                const uint32_t mark = window + marks[index++];
                if (mark >= position)
                    ok = RunSteps(pass, output, bytes, count, position, lineStart, mark + 1);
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

                CopyRunBlocks(out, bytes + position);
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
                            CopyRunBlocks(out, bytes + position + first);
                        else
                            std::memcpy(out, bytes + position + first, run - first);
                        out += run - first;
                        column = run - first;
                    } else {
                        out = WrapRun(pass, out, bytes + position, run);
                        column = pass.Column;
                    }
                }

                const char byte = bytes[mark];
                const uint32_t tab = byte == '\t';
                const uint32_t tabWraps =
                    tab & static_cast<uint32_t>(width != 0) & static_cast<uint32_t>(column + TabExpansion >= width);
                if (__builtin_expect(tabWraps != 0, 0)) {
                    pass.Column = column;
                    out = WrapRun(pass, out, Spaces, TabExpansion);
                    column = pass.Column;
                    position = mark + 1;
                    continue;
                }
                // An empty line gets a line end, and so does text that left
                // the column nonzero (text that filled the row got its own).
                const uint32_t endRow = (1 - tab) & ((mark == lineStart) | (column != 0));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                                 _mm_load_si128(reinterpret_cast<const __m128i*>(MarkTexts[tab])));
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
                ok = RunSteps(pass, output, bytes, count, position, lineStart, mark + 1);
            }
        }
    }
    // The text after the last mark: a line that goes on in the next buffer.
    if (ok)
        ok = RunSteps(pass, output, bytes, count, position, lineStart, count);
    data.Column = pass.Column;
    data.LineCount = pass.LineCount;
    return ok;
}

#endif

} // namespace

// DirectWriteApplies - the options and state the direct way covers.
bool DirectWriteApplies(const TPrinterData& data)
{
#if QUILLET_DIRECT_SSE2
    if (ConvertsText(data.Options))
        return false;
    const uint32_t width = static_cast<uint32_t>(data.Options.CharsPerLine);
    if (width != 0 && (width < DirectMinWidth || data.Column >= width))
        return false;
    return ProcessorHasSse2();
#else
    static_cast<void>(data);
    return false;
#endif
}

// WriteBufferDirect - the whole buffer in one pass.
bool WriteBufferDirect(TPrinterData& data, const char* bytes, uint32_t count)
{
#if QUILLET_DIRECT_SSE2
    return WriteDirectSse2(data, bytes, count);
#else
    return WriteBufferByLines(data, bytes, count);
#endif
}

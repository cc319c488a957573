// The line scanner of the reference writer (ReferenceWriter.h): finds the line ends (CR, LF) and
// tabs of a buffer in one pass over its bytes, so that a buffer of many
// short lines costs one scan rather than a search per line and per kind
// of byte.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "DirectWrite.h"   // ProcessorHasSse2

// Bits of one window of a buffer: bit i of word w stands for byte 32 w + i
// of the window. The bits of the last word beyond the window's end are 0;
// the words after it are left as they were and never read.
constexpr uint32_t ScanWindow = 8192;
constexpr uint32_t ScanWordBits = 32;

struct ScanBits
{
    uint32_t LineEnds[ScanWindow / ScanWordBits];   // CR (13) or LF (10)
    uint32_t Tabs[ScanWindow / ScanWordBits];       // tab (9)
};

// Fills bits for the count bytes (at most ScanWindow) at bytes, reading no
// byte beyond them. All classifiers give the same bits.
using ScanClassifier = void (*)(const char* bytes, uint32_t count, ScanBits& bits);

// The portable classifier, a byte at a time.
void ClassifyBytesPortable(const char* bytes, uint32_t count, ScanBits& bits);

// The SSE2 classifier, 16 bytes at a time; null where the processor has no
// SSE2 (or the target is not x86).
ScanClassifier Sse2Classifier();

// The fastest classifier this processor runs: SSE2 where it has it.
ScanClassifier BestClassifier();

// Scans one buffer front to back, a window of ScanWindow bytes at a time;
// the buffer must stay unchanged while the scanner reads it. Positions are
// offsets in the buffer.
class LineScanner
{
public:
    LineScanner(const char* bytes, uint32_t count, ScanClassifier classify = BestClassifier())
        : m_bytes(bytes), m_count(count), m_classify(classify)
    {
    }
    LineScanner(const LineScanner&) = delete;
    LineScanner& operator=(const LineScanner&) = delete;

    // The first CR or LF at or after from, or the buffer's count when there
    // is none; hasTab tells whether a tab lies between from and it. Calls
    // must come with from never going back (a line after the last one).
    inline uint32_t NextLineEnd(uint32_t from, bool& hasTab);

    // The first tab in [from, end), or end when there is none. end must not
    // lie beyond the line end that NextLineEnd returned last.
    inline uint32_t NextTab(uint32_t from, uint32_t end) const;

private:
    // Classifies the window that starts at start (a multiple of ScanWindow).
    void Load(uint32_t start);

    const char* m_bytes;
    uint32_t m_count;
    ScanClassifier m_classify;
    uint32_t m_window = 0;      // offset of the window whose bits are held
    uint32_t m_windowEnd = 0;   // its end; 0 until the first window is loaded
    uint32_t m_lastWord = 0;    // index of the window's last word of bits
    ScanBits m_bits;
};

// The two look-ups are made once per line, so they are inline; only a new
// window costs a call.

// NextLineEnd - walks the line-end bits from from, window after window,
// gathering the tab bits it passes.
inline uint32_t LineScanner::NextLineEnd(uint32_t from, bool& hasTab)
{
    uint32_t tabsPassed = 0;   // tab bits of the words passed, or-ed together
    while (from < m_count) {
        if (from >= m_windowEnd)
            Load(from - from % ScanWindow);
        const uint32_t offset = from - m_window;
        const uint32_t lastWord = m_lastWord;
        const uint32_t before = ~0u << (offset % ScanWordBits);   // drops the bits before from
        uint32_t word = offset / ScanWordBits;
        uint32_t ends = m_bits.LineEnds[word] & before;
        uint32_t tabs = m_bits.Tabs[word] & before;
        while (ends == 0 && word < lastWord) {
            tabsPassed |= tabs;
            ++word;
            ends = m_bits.LineEnds[word];
            tabs = m_bits.Tabs[word];
        }
        if (ends != 0) {
            // Only the tabs below the line end belong to the line.
            const uint32_t belowEnd = (ends & (0u - ends)) - 1;
            hasTab = (tabsPassed | (tabs & belowEnd)) != 0;
            return m_window + word * ScanWordBits + static_cast<uint32_t>(__builtin_ctz(ends));
        }
        tabsPassed |= tabs;
        from = m_windowEnd;
    }
    hasTab = tabsPassed != 0;
    return m_count;
}

// NextTab - the held bits answer for the current window; the part of a
// line that lies in windows already left is searched directly.
inline uint32_t LineScanner::NextTab(uint32_t from, uint32_t end) const
{
    if (from >= end)
        return end;
    if (from < m_window) {
        const uint32_t stop = std::min(end, m_window);
        if (const void* tab = std::memchr(m_bytes + from, '\t', stop - from))
            return static_cast<uint32_t>(static_cast<const char*>(tab) - m_bytes);
        if (stop == end)
            return end;
        from = stop;
    }
    const uint32_t offset = from - m_window;
    const uint32_t lastWord = (end - m_window - 1) / ScanWordBits;
    uint32_t word = offset / ScanWordBits;
    uint32_t tabs = m_bits.Tabs[word] & (~0u << (offset % ScanWordBits));
    while (tabs == 0) {
        if (word == lastWord)
            return end;
        tabs = m_bits.Tabs[++word];
    }
    return std::min(end, m_window + word * ScanWordBits + static_cast<uint32_t>(__builtin_ctz(tabs)));
}

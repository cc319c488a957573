// The line scanner of the reference writer.
//
// A window of the buffer is classified once into two bitmaps, line ends
// and tabs; finding the end of a line is then a look at a word or two of
// bits, however many lines the window holds. The classification is the
// only part that depends on the processor: 16 bytes at a time with SSE2,
// which the 32-bit targets are not compiled for (an i686 need not have
// it), so that code is compiled for SSE2 alone and chosen at run time, and
// a portable loop serves every other processor.

#include "LineScanner.h"

#include <algorithm>
#include <cstring>

#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
#define QUILLET_SCAN_SSE2 1
#include <emmintrin.h>
#endif

namespace {

#if QUILLET_SCAN_SSE2

// ClassifyBlockSse2 - the line-end and tab bits of the 32 bytes at bytes.
__attribute__((target("sse2"), always_inline)) inline void ClassifyBlockSse2(const char* bytes, uint32_t& ends,
                                                                            uint32_t& tabs)
{
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16));
    const uint32_t lowEnds = static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(low, cr), _mm_cmpeq_epi8(low, lf))));
    const uint32_t highEnds = static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(high, cr), _mm_cmpeq_epi8(high, lf))));
    const uint32_t lowTabs = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, tab)));
    const uint32_t highTabs = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, tab)));
    ends = lowEnds | highEnds << 16;
    tabs = lowTabs | highTabs << 16;
}

// ClassifyBytesSse2 - the SSE2 classifier. A last block shorter than 32
// bytes is classified from a zero-filled copy, as zero bytes belong to no
// class and nothing past the window may be read.
__attribute__((target("sse2"))) void ClassifyBytesSse2(const char* bytes, uint32_t count, ScanBits& bits)
{
    uint32_t word = 0;   // of the bitmaps
    uint32_t at = 0;     // first byte of that word
    for (; count - at >= ScanWordBits; at += ScanWordBits, ++word)
        ClassifyBlockSse2(bytes + at, bits.LineEnds[word], bits.Tabs[word]);
    if (at < count) {
        char tail[ScanWordBits] = {};
        std::memcpy(tail, bytes + at, count - at);
        ClassifyBlockSse2(tail, bits.LineEnds[word], bits.Tabs[word]);
    }
}

#endif

} // namespace

// ClassifyBytesPortable - a byte at a time; each word is assembled from
// its bytes' bits without branches.
void ClassifyBytesPortable(const char* bytes, uint32_t count, ScanBits& bits)
{
    for (uint32_t at = 0, word = 0; at < count; at += ScanWordBits, ++word) {
        const uint32_t length = std::min(ScanWordBits, count - at);
        uint32_t ends = 0;
        uint32_t tabs = 0;
        for (uint32_t i = 0; i < length; ++i) {
            const char byte = bytes[at + i];
            ends |= static_cast<uint32_t>(byte == '\r' || byte == '\n') << i;
            tabs |= static_cast<uint32_t>(byte == '\t') << i;
        }
        bits.LineEnds[word] = ends;
        bits.Tabs[word] = tabs;
    }
}

// Sse2Classifier - the SSE2 classifier when the processor runs it.
ScanClassifier Sse2Classifier()
{
#if QUILLET_SCAN_SSE2
    if (ProcessorHasSse2())
        return ClassifyBytesSse2;
#endif
    return nullptr;
}

// BestClassifier - SSE2 where there is SSE2, else the portable loop.
ScanClassifier BestClassifier()
{
    const ScanClassifier sse2 = Sse2Classifier();
    return sse2 ? sse2 : ClassifyBytesPortable;
}

// Load - classifies the window at start.
void LineScanner::Load(uint32_t start)
{
    m_window = start;
    m_windowEnd = start + std::min(ScanWindow, m_count - start);
    m_lastWord = (m_windowEnd - start - 1) / ScanWordBits;
    m_classify(m_bytes + start, m_windowEnd - start, m_bits);
}

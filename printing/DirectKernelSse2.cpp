// The direct writer's pass in SSE2 registers. The 32-bit targets are not
// compiled for SSE2 (an i686 need not have it), so this file alone is
// (CMakeLists.txt), and WriteDirect runs it only where the processor has
// SSE2; elsewhere the portable build serves.

#include "DirectKernel.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace {

struct Sse2Ops
{
    using Block = __m128i;
    struct MarkSet
    {
        __m128i A, B, C;
    };

    static MarkSet Marks(char a, char b, char c) { return {_mm_set1_epi8(a), _mm_set1_epi8(b), _mm_set1_epi8(c)}; }

    static Block Load(const char* bytes) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)); }

    static void Store(char* bytes, Block block) { _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), block); }

    static uint32_t MarkBits(Block block, const MarkSet& marks)
    {
        const __m128i found = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, marks.A), _mm_cmpeq_epi8(block, marks.B)),
                                           _mm_cmpeq_epi8(block, marks.C));
        return static_cast<uint32_t>(_mm_movemask_epi8(found));
    }

    static uint32_t HighBits(Block block) { return static_cast<uint32_t>(_mm_movemask_epi8(block)); }
};

} // namespace

// RunSse2Kernel - the pass in SSE2 registers.
bool RunSse2Kernel(TPrinterData& data, const char* bytes, uint32_t count, DirectUnit unit, const unsigned char* map)
{
    DirectKernel<Sse2Ops> kernel(data, bytes, count, unit, map);
    return kernel.Run();
}

#else

// RunSse2Kernel - a target without SSE2 has the portable build only.
bool RunSse2Kernel(TPrinterData& data, const char* bytes, uint32_t count, DirectUnit unit, const unsigned char* map)
{
    return RunPortableKernel(data, bytes, count, unit, map);
}

#endif

// The direct writer's pass in plain 16-byte copies, for processors
// without SSE2 (and the tests, which hold it to the same bytes).

#include <cstring>

#include "DirectKernel.h"

namespace {

struct PortableOps
{
    struct Block
    {
        char Bytes[BlockSize];
    };
    struct MarkSet
    {
        char A, B, C;
    };

    static MarkSet Marks(char a, char b, char c) { return {a, b, c}; }

    static Block Load(const char* bytes)
    {
        Block block;
        std::memcpy(block.Bytes, bytes, BlockSize);
        return block;
    }

    static void Store(char* bytes, const Block& block) { std::memcpy(bytes, block.Bytes, BlockSize); }

    // A byte at a time, each bit set without a branch.
    static uint32_t MarkBits(const Block& block, const MarkSet& marks)
    {
        uint32_t bits = 0;
        for (uint32_t i = 0; i < BlockSize; ++i) {
            const char byte = block.Bytes[i];
            bits |= static_cast<uint32_t>((byte == marks.A) | (byte == marks.B) | (byte == marks.C)) << i;
        }
        return bits;
    }

    static uint32_t HighBits(const Block& block)
    {
        uint32_t bits = 0;
        for (uint32_t i = 0; i < BlockSize; ++i)
            bits |= static_cast<uint32_t>(static_cast<unsigned char>(block.Bytes[i]) >> 7) << i;
        return bits;
    }
};

} // namespace

// RunPortableKernel - the pass with plain copies.
bool RunPortableKernel(TPrinterData& data, const char* bytes, uint32_t count, DirectUnit unit,
                       const unsigned char* map)
{
    DirectKernel<PortableOps> kernel(data, bytes, count, unit, map);
    return kernel.Run();
}

// Zero-filled memory blocks on the plug-in's private heap.
#include "MemoryBlocks.h"

#include <cstring>

#include "Exceptions.h"

namespace {

// Blocks grow and shrink in steps of this size, so that arrays growing by
// one element per call are reallocated only once every step.
constexpr size_t BlockStep = 0x10000;

// The heap's initial size; it grows as needed and has no maximum.
constexpr SIZE_T InitialHeapSize = 0x20000;

// Text buffers carry their size in a 32-bit word before the characters.
constexpr size_t SizeWordBytes = 4;

HANDLE g_privateHeap = nullptr;

} // namespace

// CreatePrivateHeap - creates the growable private heap every block comes
// from (no option flags, so the system serialises access). A heap that
// exists already is kept. Raises SystemError when the heap cannot be made.
void CreatePrivateHeap()
{
    if (g_privateHeap != nullptr)
        return;
    g_privateHeap = HeapCreate(0, InitialHeapSize, 0);
    if (g_privateHeap == nullptr)
        throw SystemError::FromLastError();
}

// DestroyPrivateHeap - destroys the private heap with every block still in
// it; nothing happens when there is none. Never fails: at unload there is
// no one left to tell.
void DestroyPrivateHeap()
{
    if (g_privateHeap == nullptr)
        return;
    HeapDestroy(g_privateHeap);
    g_privateHeap = nullptr;
}

// PrivateHeap - the private heap, or null outside its life.
HANDLE PrivateHeap()
{
    return g_privateHeap;
}

// AllocBlock - stores a new zero-filled block of exactly size bytes in the
// holder (whatever the holder held before is not freed). On failure the
// holder becomes null and SystemError is raised with the last error.
void AllocBlock(void*& holder, size_t size)
{
    // HeapAlloc is not bound to set the last error when it fails; an
    // older, unrelated code must not be reported in its place.
    SetLastError(NO_ERROR);
    holder = HeapAlloc(g_privateHeap, HEAP_ZERO_MEMORY, size);
    if (holder == nullptr)
        throw SystemError::FromLastError();
}

// FreeBlock - frees the holder's block and sets the holder to null; a null
// holder does nothing. On failure the holder keeps its value and
// SystemError is raised.
void FreeBlock(void*& holder)
{
    if (holder == nullptr)
        return;
    if (!HeapFree(g_privateHeap, 0, holder))
        throw SystemError::FromLastError();
    holder = nullptr;
}

// ResizeBlock - makes the holder's block hold at least size bytes.
//
// Size 0 frees the block (FreeBlock); a null holder gets a block of exactly
// size bytes (AllocBlock). Otherwise the wanted size is rounded up to a
// multiple of 64 KB and the block is left alone when its size is that or
// up to 65535 bytes more; else it is reallocated to the rounded size, the
// contents surviving up to the smaller size and grown bytes zero. So a
// block reaches whole 64 KB steps at its first resize and shrinks only when
// it is at least 64 KB too large.
//
// On failure the block and the holder stay as they were and SystemError is
// raised. A size so large that it cannot be rounded fails with
// ERROR_NOT_ENOUGH_MEMORY.
void ResizeBlock(void*& holder, size_t size)
{
    if (size == 0) {
        FreeBlock(holder);
        return;
    }
    if (holder == nullptr) {
        AllocBlock(holder, size);
        return;
    }

    // Rounding would wrap to a small size and keep a block far smaller
    // than asked for.
    if (size > static_cast<size_t>(-1) - (BlockStep - 1)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        throw SystemError::FromLastError();
    }
    const size_t rounded = (size + BlockStep - 1) / BlockStep * BlockStep;

    const SIZE_T current = HeapSize(g_privateHeap, 0, holder);
    if (current == static_cast<SIZE_T>(-1))
        throw SystemError::FromLastError();
    if (current >= rounded && current - rounded < BlockStep)
        return;

    SetLastError(NO_ERROR);
    void* moved = HeapReAlloc(g_privateHeap, HEAP_ZERO_MEMORY, holder, rounded);
    if (moved == nullptr)
        throw SystemError::FromLastError();
    holder = moved;
}

// AllocText - a zero-filled text buffer of count characters: a block of
// count + 4 bytes whose first 32 bits hold count + 4, handed out 4 bytes
// in. Raises SystemError when the block cannot be had.
char* AllocText(size_t count)
{
    void* block = nullptr;
    AllocBlock(block, count + SizeWordBytes);
    const uint32_t sizeWord = static_cast<uint32_t>(count + SizeWordBytes);
    std::memcpy(block, &sizeWord, sizeof sizeWord);
    return static_cast<char*>(block) + SizeWordBytes;
}

// DuplicateText - a new text buffer holding the text and its NUL, or null
// for a null text. Raises SystemError when the block cannot be had.
char* DuplicateText(const char* text)
{
    if (text == nullptr)
        return nullptr;
    const size_t count = std::strlen(text) + 1;
    char* copy = AllocText(count);
    std::memcpy(copy, text, count);
    return copy;
}

// FreeText - frees a buffer made by AllocText or DuplicateText (the block
// starts 4 bytes before it); null does nothing. Raises SystemError when the
// heap refuses.
void FreeText(char* text)
{
    if (text == nullptr)
        return;
    void* block = text - SizeWordBytes;
    FreeBlock(block);
}

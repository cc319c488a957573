// Zero-filled memory blocks on the plug-in's private heap.
#pragma once

#include <cstddef>
#include <utility>

#include "Win32.h"

// The private heap: created when the library loads, destroyed when it
// unloads.
void CreatePrivateHeap();
void DestroyPrivateHeap();
HANDLE PrivateHeap();

// Block operations; the holder is kept current. Failures raise SystemError.
void AllocBlock(void*& holder, size_t size);
void FreeBlock(void*& holder);
void ResizeBlock(void*& holder, size_t size);

template <typename T>
void AllocBlock(T*& holder, size_t size)
{
    void* raw = holder;
    AllocBlock(raw, size);
    holder = static_cast<T*>(raw);
}

template <typename T>
void FreeBlock(T*& holder)
{
    void* raw = holder;
    try {
        FreeBlock(raw);
    } catch (...) {
        holder = static_cast<T*>(raw);
        throw;
    }
    holder = static_cast<T*>(raw);
}

template <typename T>
void ResizeBlock(T*& holder, size_t size)
{
    void* raw = holder;
    ResizeBlock(raw, size);
    holder = static_cast<T*>(raw);
}

// Text buffers: a 32-bit size word (count + 4) before the characters.
char* AllocText(size_t count);
char* DuplicateText(const char* text);
void FreeText(char* text);

// Owns one block and frees it on every way out unless released.
template <typename T>
class BlockHolder
{
public:
    BlockHolder() = default;
    explicit BlockHolder(size_t size) { AllocBlock(m_block, size); }
    ~BlockHolder()
    {
        try {
            FreeBlock(m_block);
        } catch (...) {
        }
    }
    BlockHolder(const BlockHolder&) = delete;
    BlockHolder& operator=(const BlockHolder&) = delete;

    T*& Holder() { return m_block; }
    T* Get() const { return m_block; }
    T& operator[](size_t index) const { return m_block[index]; }
    // Hands the block over to the caller, who frees it from now on.
    T* Release() { return std::exchange(m_block, nullptr); }

private:
    T* m_block = nullptr;
};

// Owns one text buffer made by AllocText or DuplicateText.
class TextHolder
{
public:
    TextHolder() = default;
    explicit TextHolder(char* text) : m_text(text) { }
    ~TextHolder() { FreeText(m_text); }
    TextHolder(const TextHolder&) = delete;
    TextHolder& operator=(const TextHolder&) = delete;

    char* Get() const { return m_text; }
    char* Release() { return std::exchange(m_text, nullptr); }

private:
    char* m_text = nullptr;
};

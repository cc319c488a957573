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

// Typed forms: the typed holder is kept current on every way out, failures
// included (a failed allocation leaves it null, a failed free or resize
// leaves it as it was).
template <typename T>
class TypedHolderView
{
public:
    explicit TypedHolderView(T*& holder) : m_holder(holder), m_raw(holder) { }
    ~TypedHolderView() { m_holder = static_cast<T*>(m_raw); }
    TypedHolderView(const TypedHolderView&) = delete;
    TypedHolderView& operator=(const TypedHolderView&) = delete;
    void*& Raw() { return m_raw; }

private:
    T*& m_holder;
    void* m_raw;
};

template <typename T>
void AllocBlock(T*& holder, size_t size)
{
    TypedHolderView<T> view(holder);
    AllocBlock(view.Raw(), size);
}

template <typename T>
void FreeBlock(T*& holder)
{
    TypedHolderView<T> view(holder);
    FreeBlock(view.Raw());
}

template <typename T>
void ResizeBlock(T*& holder, size_t size)
{
    TypedHolderView<T> view(holder);
    ResizeBlock(view.Raw(), size);
}

// Text buffers: a 32-bit size word (count + 4) before the characters.
char* AllocText(size_t count);
char* DuplicateText(const char* text);
void FreeText(char* text);

// Owns one block and frees it on every way out unless released. A failed
// free in the destructor is swallowed: it can only mean a damaged heap, and
// a destructor that throws would end the host's process.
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
    ~TextHolder()
    {
        try {
            FreeText(m_text);
        } catch (...) {
        }
    }
    TextHolder(const TextHolder&) = delete;
    TextHolder& operator=(const TextHolder&) = delete;

    char* Get() const { return m_text; }
    char* Release() { return std::exchange(m_text, nullptr); }

private:
    char* m_text = nullptr;
};

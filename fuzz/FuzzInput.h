// Takes a fuzzer's input apart: bytes, small numbers and zero-ended texts
// from the front, the rest as one block. Reading past the end gives zeros
// and empty texts, so every input is a valid one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

class FuzzInput
{
public:
    FuzzInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) { }

    uint8_t Byte()
    {
        return m_used < m_size ? m_data[m_used++] : 0;
    }

    uint32_t Word()
    {
        uint32_t value = 0;
        for (int shift = 0; shift < 32; shift += 8)
            value |= static_cast<uint32_t>(Byte()) << shift;
        return value;
    }

    bool Flag() { return (Byte() & 1) != 0; }

    // The bytes up to the next zero byte (which is used up) or the end.
    std::string Text()
    {
        const size_t start = m_used;
        while (m_used < m_size && m_data[m_used] != 0)
            ++m_used;
        std::string text(reinterpret_cast<const char*>(m_data + start), m_used - start);
        if (m_used < m_size)
            ++m_used;
        return text;
    }

    // Everything not yet used.
    std::string Rest()
    {
        std::string rest(reinterpret_cast<const char*>(m_data + m_used), m_size - m_used);
        m_used = m_size;
        return rest;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_used = 0;
};

// Stops the run with a message the fuzzer shows beside the input that
// broke the rule.
#define FUZZ_CHECK(condition)                                                                          \
    do {                                                                                               \
        if (!(condition)) {                                                                            \
            std::fprintf(stderr, "%s:%d: broken: %s\n", __FILE__, __LINE__, #condition);               \
            std::abort();                                                                              \
        }                                                                                              \
    } while (0)

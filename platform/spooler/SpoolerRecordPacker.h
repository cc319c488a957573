// Copies Win32 records with their texts into a caller's buffer, as the
// spooler and the network provider hand them out: the records first, one
// after another, then every text they point at with its NUL, the copied
// records pointing at the copied texts. A null text stays null and takes
// no room. (Linux layer only.)
#pragma once

#include "Win32.h"

#ifndef _WIN32

#include <cstdint>
#include <cstring>

// A record type as the packer sees it: its size and where its text
// pointers lie. Each record type lists its text fields once, here.
struct RecordLayout
{
    size_t Size;
    const size_t* TextOffsets;
    size_t TextCount;
};

// The text pointer at offset of a record (records may sit unaligned in a
// caller's buffer, hence the copies).
inline const char* RecordText(const void* record, size_t offset)
{
    const char* text;
    std::memcpy(&text, static_cast<const BYTE*>(record) + offset, sizeof text);
    return text;
}

// Bytes one record takes with its texts.
inline uint64_t MeasureRecord(const RecordLayout& layout, const void* record)
{
    uint64_t total = layout.Size;
    for (size_t field = 0; field < layout.TextCount; ++field) {
        const char* text = RecordText(record, layout.TextOffsets[field]);
        if (text)
            total += std::strlen(text) + 1;
    }
    return total;
}

// Bytes count records take with their texts.
inline uint64_t MeasureRecords(const RecordLayout& layout, const void* records, size_t count)
{
    uint64_t total = 0;
    const BYTE* record = static_cast<const BYTE*>(records);
    for (size_t index = 0; index < count; ++index, record += layout.Size)
        total += MeasureRecord(layout, record);
    return total;
}

// Writes one record at target and its texts at texts, which moves past
// them.
inline void PackRecord(const RecordLayout& layout, const void* record, BYTE* target, BYTE*& texts)
{
    std::memcpy(target, record, layout.Size);
    for (size_t field = 0; field < layout.TextCount; ++field) {
        const char* text = RecordText(record, layout.TextOffsets[field]);
        char* copy = nullptr;
        if (text) {
            size_t length = std::strlen(text) + 1;
            std::memcpy(texts, text, length);
            copy = reinterpret_cast<char*>(texts);
            texts += length;
        }
        std::memcpy(target + layout.TextOffsets[field], &copy, sizeof copy);
    }
}

// Writes count records at buffer and their texts after the last record.
// The buffer must hold MeasureRecords bytes; nothing beyond is touched.
inline void PackRecords(const RecordLayout& layout, const void* records, size_t count, BYTE* buffer)
{
    BYTE* texts = buffer + layout.Size * count;
    const BYTE* source = static_cast<const BYTE*>(records);
    for (size_t index = 0; index < count; ++index, source += layout.Size)
        PackRecord(layout, source, buffer + layout.Size * index, texts);
}

// The Win32 protocol of the enumerations and Get calls: needed gets the
// bytes all records take; when they fit, they are packed and returned
// (when not null) gets their count, otherwise the call fails with
// ERROR_INSUFFICIENT_BUFFER, returned 0 and the buffer untouched. A result
// too large for 32 bits fails with ERROR_NOT_ENOUGH_MEMORY.
inline DWORD CopyRecords(const RecordLayout& layout, const void* records, size_t count, LPBYTE buffer,
                         DWORD size, LPDWORD needed, LPDWORD returned)
{
    uint64_t total = MeasureRecords(layout, records, count);
    if (returned)
        *returned = 0;
    if (total > 0xFFFFFFFFu) {
        *needed = 0;
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    *needed = static_cast<DWORD>(total);
    if (total > size)
        return ERROR_INSUFFICIENT_BUFFER;
    if (count > 0)
        PackRecords(layout, records, count, buffer);
    if (returned)
        *returned = static_cast<DWORD>(count);
    return ERROR_SUCCESS;
}

#endif // !_WIN32

// A file the viewer shows, read in pieces as they come into view: any size
// (64-bit offsets, files over 4 GB included), opened at once, one block in
// memory whatever the file's size. Its text rows end at a line feed; a line
// longer than a row may be is broken at block-aligned offsets, so that the
// rows before and after any place are found by reading a few blocks only.
#pragma once

#include <cstdint>
#include <string>

class ViewedFile
{
public:
    // rowLimit: the offsets (multiples of it) where a long line is broken.
    explicit ViewedFile(uint64_t rowLimit = DefaultRowLimit);
    ~ViewedFile();
    ViewedFile(const ViewedFile&) = delete;
    ViewedFile& operator=(const ViewedFile&) = delete;

    static constexpr uint64_t DefaultRowLimit = 4096;

    // Opens the file by name; false (errno set) when it cannot be read.
    bool Open(const std::string& name);
    uint64_t Size() const { return m_size; }

    // Up to length bytes from offset (fewer at the end, or where the file
    // shrank under the viewer).
    std::string Read(uint64_t offset, size_t length);

    // The start of the row after the one at offset (Size() after the last
    // row), and of the row before it (0 for the first). A row starts at 0,
    // after every line feed, and at a multiple of the row limit that has no
    // line feed in the row limit's bytes before it; the end of the file
    // starts no row.
    uint64_t NextRowStart(uint64_t offset);
    uint64_t PreviousRowStart(uint64_t offset);
    // The start of the row that holds offset.
    uint64_t RowStartAt(uint64_t offset) { return offset >= m_size ? PreviousRowStart(m_size) : PreviousRowStart(offset + 1); }
    // The text of the row at start, without its line end (LF or CR LF).
    std::string RowText(uint64_t start);

private:
    // The byte at offset (-1 past the end), through the block kept.
    int ByteAt(uint64_t offset);
    bool IsLineBreakAt(uint64_t offset) { return ByteAt(offset) == '\n'; }
    // Whether the multiple of the row limit at offset starts a row.
    bool IsLimitBreak(uint64_t offset);

    uint64_t m_rowLimit;
    int m_descriptor = -1;
    uint64_t m_size = 0;
    std::string m_block;
    uint64_t m_blockOffset = 0;
};

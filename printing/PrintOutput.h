// The bytes of one document on their way to the spooler: gathered in a
// buffer and handed over in large pieces.
//
// A spooler call per line piece and line end would make the calls the
// largest cost of a print (on Windows each one goes to the spooler's
// process), so the stream appends here and the spooler gets a call per full
// buffer, plus one at the end of every unit whose result a print source
// checks (Flush). A failed or short hand-over loses bytes from the middle of
// the document, so it sticks: nothing more is taken for that document, and
// every later append and flush fails with the same error, up to the flush
// that the print source checks and reports.
#pragma once

#include <cstdint>
#include <cstring>

#include "CopyRun.h"

#include "MemoryBlocks.h"
#include "Win32.h"

class PrintOutput
{
public:
    // Bytes gathered before a hand-over. Above 16 KB the size hardly
    // matters, since the print sources flush every read of 8192 or 1600
    // bytes anyway (bench/README.md); 64 KB holds the largest read a file
    // print makes (8192 tabs expand to 65536 bytes) in one call.
    static constexpr uint32_t BufferSize = 65536;

    PrintOutput() = default;
    PrintOutput(const PrintOutput&) = delete;
    PrintOutput& operator=(const PrintOutput&) = delete;

    // Starts the output of a new document on printer: empty, not failed.
    // The buffer is made for the first document and kept for the run's
    // others; raises SystemError when no memory is left for it.
    void Start(HANDLE printer);

    // Appends count bytes, handing every full buffer to the spooler. False
    // when this or an earlier hand-over of the document failed or was
    // short; the last error is then that hand-over's.
    bool Append(const char* bytes, uint32_t count)
    {
        if (__builtin_expect(count < m_room, 1)) {
            CopyBytes(m_buffer.Get() + m_filled, bytes, count);
            m_filled += count;
            m_room -= count;
            return true;
        }
        return AppendBeyondRoom(bytes, count);
    }

    // Hands what is gathered to the spooler now (nothing to hand over is
    // no call). Same result as Append.
    bool Flush();

    // Whether a hand-over of this document failed.
    bool Failed() const { return m_failed; }

    // Writing in place, for the stream's hot path: up to Room() bytes may
    // be written at Cursor(), and Advance(count) takes count of them. Room()
    // is 0 outside a document and once the document failed, so a writer
    // that finds too little room goes through Append, which answers for
    // both; one look at the room per line then replaces one per piece.
    uint32_t Room() const { return m_room; }
    char* Cursor() { return m_buffer.Get() + m_filled; }
    void Advance(uint32_t count)
    {
        m_filled += count;
        m_room -= count;
    }

private:
    bool AppendBeyondRoom(const char* bytes, uint32_t count);
    bool HandOver(const char* bytes, uint32_t count);
    bool Fail();

    // CopyBytes - copies a piece of a line: long pieces through memcpy,
    // the usual few dozen bytes through CopyRun.
    static void CopyBytes(char* target, const char* source, uint32_t count)
    {
        if (count > 256)
            std::memcpy(target, source, count);
        else
            CopyRun(target, source, count);
    }

    HANDLE m_printer = nullptr;
    BlockHolder<char> m_buffer;   // BufferSize bytes, made by the first Start
    uint32_t m_filled = 0;        // bytes gathered
    uint32_t m_room = 0;          // bytes the buffer still takes; 0 once failed
    bool m_failed = false;        // a hand-over of this document failed or was short
    DWORD m_error = NO_ERROR;     // the last error it left
};

// The gathered output of one document.

#include "PrintOutput.h"

#include <algorithm>

// Start - a new document: empty, not failed.
void PrintOutput::Start(HANDLE printer)
{
    if (m_buffer.Get() == nullptr)
        AllocBlock(m_buffer.Holder(), BufferSize);
    m_printer = printer;
    m_filled = 0;
    m_room = BufferSize;
    m_failed = false;
    m_error = NO_ERROR;
}

// Flush - hands the gathered bytes over.
bool PrintOutput::Flush()
{
    if (m_failed)
        return Fail();
    if (m_filled == 0)
        return true;
    const uint32_t count = m_filled;
    m_filled = 0;
    m_room = BufferSize;
    return HandOver(m_buffer.Get(), count);
}

// AppendBeyondRoom - Append for bytes that fill the buffer (or a failed
// document): what fits goes in and the full buffer is handed over, until
// the rest fits. Bytes of a buffer's size or more that find it empty are
// handed over straight from the caller's memory, in one call.
bool PrintOutput::AppendBeyondRoom(const char* bytes, uint32_t count)
{
    if (m_failed)
        return Fail();
    // Outside a document (no buffer yet) the spooler answers for itself.
    if (m_buffer.Get() == nullptr)
        return HandOver(bytes, count);
    while (count > 0) {
        if (m_filled == 0 && count >= BufferSize)
            return HandOver(bytes, count);
        const uint32_t piece = std::min(count, m_room);
        std::memcpy(m_buffer.Get() + m_filled, bytes, piece);
        m_filled += piece;
        m_room -= piece;
        bytes += piece;
        count -= piece;
        if (m_room == 0 && !Flush())
            return false;
    }
    return true;
}

// HandOver - one WritePrinter of count bytes; a failed or short call fails
// the document.
bool PrintOutput::HandOver(const char* bytes, uint32_t count)
{
    DWORD written = 0;   // bytes the spooler reports
    const BOOL succeeded = WritePrinter(m_printer, const_cast<char*>(bytes), count, &written);
    if (succeeded && written == count)
        return true;
    // A failed call's error is what the print source reports; a short call
    // succeeded and leaves none of its own (the last error is older than
    // it), so it is reported as the device's refusal to write.
    m_error = succeeded ? static_cast<DWORD>(ERROR_WRITE_FAULT) : GetLastError();
    m_failed = true;
    m_filled = 0;
    m_room = 0;
    return Fail();
}

// Fail - the answer of a failed document: false, with its error as the
// last error again (calls since may have changed it).
bool PrintOutput::Fail()
{
    SetLastError(m_error);
    return false;
}

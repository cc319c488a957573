// The file a print reads: opened for reading beside whoever else has it open.
#pragma once

#include "Win32.h"

// Owns a file opened for reading, sharing reading and writing with others
// (an editor or viewer may hold it, or a program may still be writing it),
// and only if it exists. Closes it on every way out.
class PrintInputFile
{
public:
    // Opens the file by name. Check IsOpen at once: on failure the thread's
    // last error is that of the open (missing file, directory, no access).
    explicit PrintInputFile(const char* name)
        : m_file(CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr))
    {
    }
    ~PrintInputFile()
    {
        if (m_file != INVALID_HANDLE_VALUE)
            CloseHandle(m_file);
    }
    PrintInputFile(const PrintInputFile&) = delete;
    PrintInputFile& operator=(const PrintInputFile&) = delete;

    bool IsOpen() const { return m_file != INVALID_HANDLE_VALUE; }

    // Goes back to the first byte. False (last error set) when the position
    // cannot be set.
    bool Rewind()
    {
        // The start lies below 4 GB, so the low part alone tells success.
        return SetFilePointer(m_file, 0, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER;
    }

    // Reads up to size bytes into buffer; read gets the count, 0 at the end
    // of the file. False (last error set) on a read error.
    bool Read(void* buffer, DWORD size, DWORD& read)
    {
        read = 0;
        return ReadFile(m_file, buffer, size, &read, nullptr) != FALSE;
    }

private:
    HANDLE m_file;
};

/*
 * Reads the spooler's job list and stored documents, and turns document bytes into printable
 * ASCII. Both readers clear their output first, so a false return never leaves old data in it, and
 * the reason is then in GetLastError. Where they reach the spooler, they ask once without a buffer
 * to learn the size and again with one that large.
 */
#include "StoredDocuments.h"

#include "spooler/SpoolerControl.h"

bool ListQueuedJobs(HANDLE printer, std::vector<QueuedJob>& jobs)
{
    jobs.clear();
    DWORD needed = 0;
    DWORD count = 0;
    // Success without a buffer means the queue has nothing to list.
    if (EnumJobsA(printer, 0, 0x7FFFFFFF, 2, nullptr, 0, &needed, &count))
        return true;
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return false;
    // A job added between the two calls would need more room: ask again
    // with what the spooler says it needs now.
    std::vector<BYTE> buffer;
    for (;;) {
        buffer.resize(needed);
        if (EnumJobsA(printer, 0, 0x7FFFFFFF, 2, buffer.data(), needed, &needed, &count))
            break;
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            return false;
    }
    // The names the records point at lie in buffer too, so each is copied into a string before
    // buffer goes.
    const JOB_INFO_2A* records = reinterpret_cast<const JOB_INFO_2A*>(buffer.data());
    for (DWORD i = 0; i < count; ++i)
        jobs.push_back({records[i].JobId, records[i].Status, records[i].pDocument ? records[i].pDocument : ""});
    return true;
}

std::string EscapedBytes(const std::string& bytes, bool lineBreaks)
{
    static const char* const Hex = "0123456789ABCDEF";
    std::string shown;
    for (const char byte : bytes) {
        // Where char is signed, a byte such as 0xE9 would be negative and index Hex out of range.
        const unsigned char c = static_cast<unsigned char>(byte);
        if (c == '\n')
            shown += lineBreaks ? "\\n\n" : "\\n";
        else if (c == '\r')
            shown += "\\r";
        else if (c == '\f')
            shown += "\\f";
        else if (c == '\\')
            shown += "\\\\";
        else if (c >= 32 && c < 127)
            shown += static_cast<char>(c);
        else {
            // Two digits each time: 0x1B gives 1 and 11, so \x1B.
            shown += "\\x";
            shown += Hex[c >> 4];
            shown += Hex[c & 15];
        }
    }
    return shown;
}

bool ReadStoredDocument(DWORD jobId, std::string& bytes)
{
    bytes.clear();
#ifdef _WIN32
    // Windows keeps no document for a caller to read back.
    (void)jobId;
    SetLastError(ERROR_NOT_SUPPORTED);
    return false;
#else
    DWORD needed = 0;
    // Success here means a document of no bytes.
    if (PlatformSpoolerReadDocument(jobId, nullptr, 0, &needed))
        return true;
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return false;
    bytes.resize(needed);
    if (!PlatformSpoolerReadDocument(jobId, reinterpret_cast<BYTE*>(&bytes[0]), needed, &needed)) {
        bytes.clear();
        return false;
    }
    bytes.resize(needed);
    return true;
#endif
}

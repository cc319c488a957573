// The records of the winspool calls as the caller receives them: their
// layouts, a job's level-1 summary, the checks of a caller's buffer and
// the copy into it (SpoolerRecordPacker.h). Shared by the winspool files
// of this folder. (Linux layer only.)
#pragma once

#include "SpoolerBackend.h"
#include "SpoolerRecordPacker.h"

#ifndef _WIN32

#include <cstddef>

namespace Winspool {

// The layouts of PRINTER_INFO_2A, JOB_INFO_2A, JOB_INFO_1A and the
// level-1 name records (SpoolerRecords.cpp).
extern const RecordLayout PrinterLayout;
extern const RecordLayout JobLayout;
extern const RecordLayout JobSummaryLayout;
extern const RecordLayout NameLayout;

// A job's summary, the checks of a caller's buffer and the job sink of a
// Get or Enum call (SpoolerRecords.cpp).
JOB_INFO_1A JobSummary(const JOB_INFO_2A& job);
DWORD CheckOutputBuffer(LPBYTE buffer, DWORD size, LPDWORD needed);
DWORD CheckListBuffer(LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned);
JobRecordSink CopyJobsToCaller(DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned);

// A record sink (SpoolerBackend.h) that copies the records the back-end
// hands over into the caller's buffer, the Win32 way (CopyRecords);
// returned may be null for the Get calls.
inline auto CopyToCaller(const RecordLayout& layout, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned)
{
    return [&layout, buffer, size, needed, returned](const auto* records, size_t count) {
        return CopyRecords(layout, records, count, buffer, size, needed, returned);
    };
}

} // namespace Winspool

#endif // !_WIN32

// The records of the winspool calls as the caller receives them
// (SpoolerRecords.h).

#include "SpoolerRecords.h"

#include <iterator>
#include <vector>

namespace Winspool {

const size_t PrinterTextOffsets[] = {
    offsetof(PRINTER_INFO_2A, pServerName),     offsetof(PRINTER_INFO_2A, pPrinterName),
    offsetof(PRINTER_INFO_2A, pShareName),      offsetof(PRINTER_INFO_2A, pPortName),
    offsetof(PRINTER_INFO_2A, pDriverName),     offsetof(PRINTER_INFO_2A, pComment),
    offsetof(PRINTER_INFO_2A, pLocation),       offsetof(PRINTER_INFO_2A, pSepFile),
    offsetof(PRINTER_INFO_2A, pPrintProcessor), offsetof(PRINTER_INFO_2A, pDatatype),
    offsetof(PRINTER_INFO_2A, pParameters),
};
const RecordLayout PrinterLayout = {sizeof(PRINTER_INFO_2A), PrinterTextOffsets, std::size(PrinterTextOffsets)};

const size_t JobTextOffsets[] = {
    offsetof(JOB_INFO_2A, pPrinterName), offsetof(JOB_INFO_2A, pMachineName),
    offsetof(JOB_INFO_2A, pUserName),    offsetof(JOB_INFO_2A, pDocument),
    offsetof(JOB_INFO_2A, pNotifyName),  offsetof(JOB_INFO_2A, pDatatype),
    offsetof(JOB_INFO_2A, pPrintProcessor), offsetof(JOB_INFO_2A, pParameters),
    offsetof(JOB_INFO_2A, pDriverName),  offsetof(JOB_INFO_2A, pStatus),
};
const RecordLayout JobLayout = {sizeof(JOB_INFO_2A), JobTextOffsets, std::size(JobTextOffsets)};

const size_t JobSummaryTextOffsets[] = {
    offsetof(JOB_INFO_1A, pPrinterName), offsetof(JOB_INFO_1A, pMachineName), offsetof(JOB_INFO_1A, pUserName),
    offsetof(JOB_INFO_1A, pDocument),    offsetof(JOB_INFO_1A, pDatatype),    offsetof(JOB_INFO_1A, pStatus),
};
const RecordLayout JobSummaryLayout = {sizeof(JOB_INFO_1A), JobSummaryTextOffsets, std::size(JobSummaryTextOffsets)};

// A job's level-1 record: the part of its level-2 one that level 1 has,
// texts pointing where the level-2 record's do.
JOB_INFO_1A JobSummary(const JOB_INFO_2A& job)
{
    JOB_INFO_1A summary = {};
    summary.JobId = job.JobId;
    summary.pPrinterName = job.pPrinterName;
    summary.pMachineName = job.pMachineName;
    summary.pUserName = job.pUserName;
    summary.pDocument = job.pDocument;
    summary.pDatatype = job.pDatatype;
    summary.pStatus = job.pStatus;
    summary.Status = job.Status;
    summary.Priority = job.Priority;
    summary.Position = job.Position;
    summary.TotalPages = job.TotalPages;
    summary.PagesPrinted = job.PagesPrinted;
    summary.Submitted = job.Submitted;
    return summary;
}

// DRIVER_INFO_1A and PRINTPROCESSOR_INFO_1A are both one name pointer.
const size_t NameTextOffsets[] = {0};
const RecordLayout NameLayout = {sizeof(DRIVER_INFO_1A), NameTextOffsets, 1};
static_assert(sizeof(DRIVER_INFO_1A) == sizeof(PRINTPROCESSOR_INFO_1A), "level-1 name records");

// The common checks of a call that fills a caller's buffer.
DWORD CheckOutputBuffer(LPBYTE buffer, DWORD size, LPDWORD needed)
{
    if (needed == nullptr)
        return RPC_X_NULL_REF_POINTER;
    if (buffer == nullptr && size != 0)
        return ERROR_INVALID_USER_BUFFER;
    return ERROR_SUCCESS;
}

// The same for a call that lists records, which also counts them in
// returned: that is set to 0 first, so that it is 0 whenever the call fails
// after these checks.
DWORD CheckListBuffer(LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned)
{
    if (DWORD error = CheckOutputBuffer(buffer, size, needed))
        return error;
    if (returned == nullptr)
        return RPC_X_NULL_REF_POINTER;
    *returned = 0;
    return ERROR_SUCCESS;
}

// The job sink of a Get or Enum call at level 1 or 2: level 1 hands over
// each job's summary (JobSummary) instead of its level-2 record.
JobRecordSink CopyJobsToCaller(DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned)
{
    if (level == 2)
        return CopyToCaller(JobLayout, buffer, size, needed, returned);
    return [buffer, size, needed, returned](const JOB_INFO_2A* records, size_t count) {
        std::vector<JOB_INFO_1A> summaries;
        summaries.reserve(count);
        for (size_t index = 0; index < count; ++index)
            summaries.push_back(JobSummary(records[index]));
        return CopyRecords(JobSummaryLayout, summaries.data(), count, buffer, size, needed, returned);
    };
}

} // namespace Winspool

// Printer and job states of CUPS as Windows status bits (CupsStatus.h).

#include "CupsStatus.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// The printer-state-reasons keywords (RFC 8011, PWG 5100.9 and what CUPS
// back-ends report) that mean what a PRINTER_STATUS_* bit means. The first
// keyword of a bit is the one CupsReasonsOfStatus sends for it.
struct ReasonBit
{
    const char* Keyword;
    DWORD Bit;
};
const ReasonBit PrinterReasonBits[] = {
    {"paused", PRINTER_STATUS_PAUSED},
    {"other", PRINTER_STATUS_ERROR},
    {"media-jam", PRINTER_STATUS_PAPER_JAM},
    {"media-empty", PRINTER_STATUS_PAPER_OUT},
    {"media-needed", PRINTER_STATUS_PAPER_OUT},
    {"input-tray-missing", PRINTER_STATUS_PAPER_PROBLEM},
    {"offline", PRINTER_STATUS_OFFLINE},
    {"offline-report", PRINTER_STATUS_OFFLINE},
    {"shutdown", PRINTER_STATUS_OFFLINE},
    {"output-area-full", PRINTER_STATUS_OUTPUT_BIN_FULL},
    {"deactivated", PRINTER_STATUS_NOT_AVAILABLE},
    {"toner-low", PRINTER_STATUS_TONER_LOW},
    {"marker-supply-low", PRINTER_STATUS_TONER_LOW},
    {"toner-empty", PRINTER_STATUS_NO_TONER},
    {"marker-supply-empty", PRINTER_STATUS_NO_TONER},
    {"door-open", PRINTER_STATUS_DOOR_OPEN},
    {"cover-open", PRINTER_STATUS_DOOR_OPEN},
    {"interlock-open", PRINTER_STATUS_DOOR_OPEN},
};

// The job-state-reasons that add a bit to what the job-state says.
const ReasonBit JobReasonBits[] = {
    {"job-canceled-by-user", JOB_STATUS_DELETING},
    {"job-canceled-by-operator", JOB_STATUS_DELETING},
    {"processing-to-stop-point", JOB_STATUS_DELETING},
    {"document-format-error", JOB_STATUS_ERROR},
    {"document-unprintable-error", JOB_STATUS_ERROR},
};

// A job still receiving its document: spooling rather than held.
const char* const IncomingReason = "job-incoming";

const char* const SeveritySuffixes[] = {"-report", "-warning", "-error"};
const char* const ErrorSuffix = "-error";

bool EndsWith(const std::string& text, const char* suffix)
{
    const size_t length = std::strlen(suffix);
    return text.size() > length && text.compare(text.size() - length, length, suffix) == 0;
}

// The keyword without its severity suffix.
std::string BareKeyword(const std::string& reason)
{
    for (const char* suffix : SeveritySuffixes)
        if (EndsWith(reason, suffix))
            return reason.substr(0, reason.size() - std::strlen(suffix));
    return reason;
}

template <size_t N>
DWORD BitOf(const std::string& keyword, const ReasonBit (&table)[N])
{
    for (const ReasonBit& entry : table)
        if (keyword == entry.Keyword)
            return entry.Bit;
    return 0;
}

bool HasReason(const std::vector<std::string>& reasons, const char* keyword)
{
    return std::find(reasons.begin(), reasons.end(), keyword) != reasons.end();
}

} // namespace

DWORD CupsPrinterStatus(int state, const std::vector<std::string>& reasons)
{
    DWORD status = 0;
    if (state == static_cast<int>(CupsPrinterState::Processing))
        status |= PRINTER_STATUS_PRINTING;
    // A stopped printer takes no job, whatever its reasons say.
    if (state == static_cast<int>(CupsPrinterState::Stopped))
        status |= PRINTER_STATUS_PAUSED;
    for (const std::string& reason : reasons) {
        const std::string keyword = BareKeyword(reason);
        // "paused" is the server's own and means a stopped printer, which
        // the state already says; a printer resumed meanwhile is not paused.
        if (keyword == "paused")
            continue;
        status |= BitOf(keyword, PrinterReasonBits);
        if (EndsWith(reason, ErrorSuffix))
            status |= PRINTER_STATUS_ERROR;
    }
    return status;
}

std::vector<std::string> CupsReasonsOfStatus(DWORD status)
{
    std::vector<std::string> reasons;
    for (DWORD bit = 1; bit != 0; bit <<= 1) {
        if (!(status & bit))
            continue;
        auto entry = std::find_if(std::begin(PrinterReasonBits), std::end(PrinterReasonBits),
                                  [bit](const ReasonBit& candidate) { return candidate.Bit == bit; });
        if (entry != std::end(PrinterReasonBits))
            reasons.push_back(entry->Keyword);
    }
    if (reasons.empty())
        reasons.push_back("none");
    return reasons;
}

DWORD CupsJobStatus(int state, const std::vector<std::string>& reasons)
{
    DWORD status = 0;
    switch (static_cast<CupsJobState>(state)) {
    case CupsJobState::Pending:
        break;
    case CupsJobState::Held:
        status = HasReason(reasons, IncomingReason) ? JOB_STATUS_SPOOLING : JOB_STATUS_PAUSED;
        break;
    case CupsJobState::Processing:
        status = HasReason(reasons, IncomingReason) ? JOB_STATUS_SPOOLING : JOB_STATUS_PRINTING;
        break;
    case CupsJobState::ProcessingStopped:
    case CupsJobState::Aborted:
        status = JOB_STATUS_ERROR;
        break;
    case CupsJobState::Canceled:
        status = JOB_STATUS_DELETED;
        break;
    case CupsJobState::Completed:
        status = JOB_STATUS_PRINTED;
        break;
    }
    for (const std::string& reason : reasons)
        status |= BitOf(reason, JobReasonBits);
    return status;
}

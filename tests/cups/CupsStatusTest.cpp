// The job states of CUPS as JOB_STATUS_* bits, and the status bits a port
// monitor would set as the printer-state-reasons that tell the server the
// same; the printer's reasons are tried against a real server in
// CupsSpoolerTest.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "spooler/cups/CupsStatus.h"

namespace {

using Reasons = std::vector<std::string>;

TEST(CupsStatus, JobStatesAndReasonsBecomeJobStatusBits)
{
    struct Case
    {
        CupsJobState State;
        Reasons JobReasons;
        DWORD Status;
    };
    const Case cases[] = {
        {CupsJobState::Pending, {"none"}, 0},
        {CupsJobState::Held, {"job-hold-until-specified"}, JOB_STATUS_PAUSED},
        {CupsJobState::Held, {"job-incoming"}, JOB_STATUS_SPOOLING},   // its document still coming
        {CupsJobState::Processing, {"job-printing"}, JOB_STATUS_PRINTING},
        {CupsJobState::Processing, {"job-canceled-by-user"}, JOB_STATUS_PRINTING | JOB_STATUS_DELETING},
        {CupsJobState::ProcessingStopped, {"printer-stopped"}, JOB_STATUS_ERROR},
        {CupsJobState::Canceled, {"job-canceled-by-user"}, JOB_STATUS_DELETED | JOB_STATUS_DELETING},
        {CupsJobState::Aborted, {"document-format-error"}, JOB_STATUS_ERROR},
        {CupsJobState::Completed, {"job-completed-successfully"}, JOB_STATUS_PRINTED},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(static_cast<int>(test.State));
        EXPECT_EQ(CupsJobStatus(static_cast<int>(test.State), test.JobReasons), test.Status);
    }
}

TEST(CupsStatus, PrinterStateSaysPrintingAndPausedWhateverTheReasons)
{
    struct Case
    {
        CupsPrinterState State;
        Reasons PrinterReasons;
        DWORD Status;
    };
    const Case cases[] = {
        {CupsPrinterState::Idle, {"none"}, 0},
        {CupsPrinterState::Processing, {"none"}, PRINTER_STATUS_PRINTING},
        {CupsPrinterState::Stopped, {"paused"}, PRINTER_STATUS_PAUSED},
        {CupsPrinterState::Stopped, {}, PRINTER_STATUS_PAUSED},
        // "paused" left over on a printer resumed meanwhile means nothing.
        {CupsPrinterState::Idle, {"paused"}, 0},
        {CupsPrinterState::Processing, {"media-low-report", "interpreter-resource-unavailable-error"},
         PRINTER_STATUS_PRINTING | PRINTER_STATUS_ERROR},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(static_cast<int>(test.State));
        EXPECT_EQ(CupsPrinterStatus(static_cast<int>(test.State), test.PrinterReasons), test.Status);
    }
}

TEST(CupsStatus, StatusBitsBecomeReasonsThatReadBackTheSame)
{
    struct Case
    {
        DWORD Status;
        Reasons Expected;
    };
    const Case cases[] = {
        {0, {"none"}},
        {PRINTER_STATUS_PAUSED | PRINTER_STATUS_PAPER_OUT, {"paused", "media-empty"}},
        {PRINTER_STATUS_ERROR | PRINTER_STATUS_DOOR_OPEN | PRINTER_STATUS_TONER_LOW,
         {"other", "toner-low", "door-open"}},
        // Bits only the server sets, or that have no reason, send none.
        {PRINTER_STATUS_PRINTING | PRINTER_STATUS_BUSY, {"none"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Status);
        EXPECT_EQ(CupsReasonsOfStatus(test.Status), test.Expected);
        const int state = static_cast<int>((test.Status & PRINTER_STATUS_PAUSED) ? CupsPrinterState::Stopped
                                                                                 : CupsPrinterState::Idle);
        EXPECT_EQ(CupsPrinterStatus(state, test.Expected), test.Status & ~DWORD(PRINTER_STATUS_PRINTING | PRINTER_STATUS_BUSY));
    }
}

} // namespace

// What the states and state reasons of CUPS printers and jobs mean as the
// status words of PRINTER_INFO_2A and JOB_INFO_2A, and back (Linux layer
// only). Plain values in, plain values out: the CUPS back-end reads them
// from the server's answers, and tests can try every case without one.
#pragma once

#include "Win32.h"

#ifndef _WIN32

#include <string>
#include <vector>

// printer-state and job-state, as IPP numbers them.
enum class CupsPrinterState { Idle = 3, Processing = 4, Stopped = 5 };
enum class CupsJobState
{
    Pending = 3,
    Held = 4,
    Processing = 5,
    ProcessingStopped = 6,
    Canceled = 7,
    Aborted = 8,
    Completed = 9,
};

// The PRINTER_STATUS_* bits of a printer in that state with those
// printer-state-reasons. A reason may carry a severity suffix (-report,
// -warning, -error); an -error one also sets PRINTER_STATUS_ERROR. Reasons
// without an equivalent bit are left out.
DWORD CupsPrinterStatus(int state, const std::vector<std::string>& reasons);

// The printer-state-reasons that tell the server the status bits given, as
// PRINTER_CONTROL_SET_STATUS sets them: one keyword per bit that has one
// ("none" when no bit has), in the order of the bits.
std::vector<std::string> CupsReasonsOfStatus(DWORD status);

// The JOB_STATUS_* bits of a job in that state with those job-state-reasons.
DWORD CupsJobStatus(int state, const std::vector<std::string>& reasons);

#endif // !_WIN32

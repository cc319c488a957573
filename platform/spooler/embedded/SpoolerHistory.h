// The finished jobs a printer keeps, as Windows keeps them for a printer
// with PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS ("keep printed documents"): a job
// that printed, failed or was cancelled stays in its queue with its
// document, JOB_STATUS_RETAINED and JOB_STATUS_COMPLETE set beside its
// outcome (JOB_STATUS_PRINTED, _ERROR or _DELETED), and never prints
// again unless restarted. Past the limits (HistoryLimits) the oldest
// finished jobs leave first, with their documents. (Linux layer only.)
#pragma once

#include "SpoolerState.h"
#include "spooler/HistoryLimits.h"

#ifndef _WIN32

#include <cstdint>
#include <vector>

// The status bits every finished job carries.
constexpr DWORD FinishedStatus = JOB_STATUS_RETAINED | JOB_STATUS_COMPLETE;

// The outcomes a finished job has, one of them.
constexpr DWORD FinishedOutcomes = JOB_STATUS_PRINTED | JOB_STATUS_ERROR | JOB_STATUS_DELETED;

bool KeepsPrintedJobs(const SpoolPrinter& printer);
bool IsFinished(const SpoolJob& job);

// Makes a job finished with one of FinishedOutcomes at the time given:
// its run and spooling are over, its other states cleared.
void FinishJob(SpoolJob& job, DWORD outcome, uint64_t at);

// Makes a finished job a waiting one that prints from its beginning.
void ReviveJob(SpoolJob& job);

// The ids of the finished jobs that leave so that the rest stay within
// the limits: of finished, a printer's finished jobs oldest first (by when
// they finished, then by id), the first ones.
std::vector<DWORD> JobsPastLimits(const std::vector<SpoolJob>& finished, const HistoryLimits& limits);

#endif // !_WIN32

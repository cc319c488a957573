// A job's sidecar, jobs/<id>.job beside its document: the printer's name
// and the job's fields as text, written before the job is acknowledged
// (when its document starts and when it ends), so that a job whose record
// the store lost (its log gone or damaged) comes back as a job rather than
// as a document of nobody's. (Linux layer only.)
#pragma once

#include "SpoolerState.h"

#ifndef _WIN32

#include <string>

// The sidecar's text of a job queued on the printer of that name.
std::string SidecarText(const std::string& printerName, const SpoolJob& job);

// Reads a sidecar's text; false when it is not one (cut short by a crash,
// or something else), and then nothing is taken from it.
bool ReadSidecar(const std::string& text, std::string& printerName, SpoolJob& job);

#endif // !_WIN32

// The embedded spooler's whole state as text, for people and tests to read
// (PlatformSpoolerFormatState, quillet-host --dump-spooler). Nothing reads
// it back: the state is the job store's (SpoolerStore.h).
//
// "[Spooler]", "[Printer]" and "[Job]" sections of "Key=value" lines; a
// job belongs to the printer above it. A text field whose line is missing
// is null, "Key=" is an empty text. Bytes below 32, 127 and "%" are written
// as "%" and two hex digits, so every value stays on its line and every
// byte can be told. "[End]" closes the text, so one cut short shows.
// (Linux layer only.)
#pragma once

#include "SpoolerState.h"

#ifndef _WIN32

#include <functional>
#include <string>
#include <vector>

// queueOf gives a printer's queue, in order.
std::string FormatSpoolState(const SpoolState& state,
                             const std::function<std::vector<SpoolJob>(const SpoolPrinter&)>& queueOf);

#endif // !_WIN32

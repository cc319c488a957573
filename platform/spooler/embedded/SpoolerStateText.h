// The text form of the embedded spooler's whole state: what a person or a
// test reads (PlatformSpoolerFormatState), and the state.txt of the
// earlier spooler, which the store takes in once.
//
// "[Spooler]", "[Printer]" and "[Job]" sections of "Key=value" lines; a
// job belongs to the printer above it. A text field whose line is missing
// is null, "Key=" is an empty text. Bytes below 32, 127 and "%" are written
// as "%" and two hex digits, so every value stays on its line and every
// byte comes back as it was. Unknown keys are skipped, so a newer
// spooler's file still loads; "[End]" closes the file, so a file cut short
// is never taken for a state. (Linux layer only.)
#pragma once

#include "SpoolerState.h"

#ifndef _WIN32

#include <cstddef>
#include <string>
#include <string_view>

std::string FormatSpoolState(const SpoolState& state);

// Reads the text form; false (state untouched) when it is not one. The
// line of the first fault goes into faultLine.
bool ParseSpoolState(std::string_view text, SpoolState& result, size_t& faultLine);

// A job's submission time as the text form writes it,
// "YYYY-MM-DD hh:mm:ss.mmm"; false when value is not one.
bool ParseSubmitted(std::string_view value, SYSTEMTIME& time);

#endif // !_WIN32

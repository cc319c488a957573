// The reference writer the print stream's direct writer is held to, byte
// for byte (tests and fuzz target only).
#pragma once

#include <cstdint>

#include "PrintStream.h"

// WriteText as a line writer does it: the line expanded into a copy (in
// chunks of 64 KB), converted, wrapped, then its line end.
bool ReferenceWriteText(TPrinterData& data, const char* bytes, uint32_t count, bool continues);

// WriteBuffer as a line writer does it: the buffer split into lines, each
// written as ReferenceWriteText writes it.
bool ReferenceWriteBuffer(TPrinterData& data, const char* bytes, uint32_t count);

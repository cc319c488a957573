// Reading the spooler's variable-size records into blocks: one read into a
// block of the customary size, and when the spooler says the records need
// more room, one more read into a block of the size it reported.
#pragma once

#include "MemoryBlocks.h"
#include "Win32.h"

// The customary first sizes: the printer enumeration buffer and the buffer
// of one printer's or one job's information.
constexpr DWORD PrinterEnumerationSize = 43092;
constexpr DWORD SpoolerInfoSize = 8193;

// Enumerates the printers of one kind (PRINTER_ENUM_LOCAL or
// PRINTER_ENUM_CONNECTIONS) at level 2 into buffer, which may already hold
// a block of size bytes from an earlier enumeration (it is reused, or
// replaced by a larger one, and size kept current). returned is the record
// count, 0 on failure. Returns false when the enumeration failed, also on
// its second try; raises SystemError when no block can be had.
bool EnumeratePrinters(DWORD kind, BlockHolder<BYTE>& buffer, DWORD& size, DWORD& returned);

// Reads a printer's level-2 information into a new block in buffer (which
// must be empty). Returns false, with no block kept, when it cannot be
// read; raises SystemError when no block can be had.
bool ReadPrinterInfo(HANDLE printer, BlockHolder<BYTE>& buffer);

// Reads a job's information at level (1, JOB_INFO_1A, or 2, JOB_INFO_2A)
// into a new block in buffer (which must be empty), as ReadPrinterInfo
// does.
bool ReadJobInfo(HANDLE printer, DWORD jobId, DWORD level, BlockHolder<BYTE>& buffer);

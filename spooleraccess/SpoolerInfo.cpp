// Reading the spooler's variable-size records into blocks.
#include "SpoolerInfo.h"

namespace {

// ReplaceBlock - buffer holds a new zero-filled block of exactly size
// bytes instead of the old one. Raises SystemError.
void ReplaceBlock(BlockHolder<BYTE>& buffer, DWORD size)
{
    FreeBlock(buffer.Holder());
    AllocBlock(buffer.Holder(), size);
}

// NeedsMoreRoom - whether a failed call failed only for want of room, with
// a size the spooler reported that is larger than what it had.
bool NeedsMoreRoom(DWORD needed, DWORD had)
{
    return GetLastError() == ERROR_INSUFFICIENT_BUFFER && needed > had;
}

} // namespace

// EnumeratePrinters - a print server with a few hundred queues needs more
// than the customary buffer; the spooler says how much, and one more call
// with that size lists them all. A second failure (printers added between
// the calls) lists nothing, as any failed enumeration does.
bool EnumeratePrinters(DWORD kind, BlockHolder<BYTE>& buffer, DWORD& size, DWORD& returned)
{
    if (!buffer.Get()) {
        AllocBlock(buffer.Holder(), PrinterEnumerationSize);
        size = PrinterEnumerationSize;
    }
    DWORD needed = 0;
    returned = 0;
    if (EnumPrintersA(kind, nullptr, 2, buffer.Get(), size, &needed, &returned))
        return true;
    returned = 0;
    if (!NeedsMoreRoom(needed, size))
        return false;
    ReplaceBlock(buffer, needed);
    size = needed;
    if (EnumPrintersA(kind, nullptr, 2, buffer.Get(), size, &needed, &returned))
        return true;
    returned = 0;
    return false;
}

// ReadPrinterInfo - long comments, locations or parameters can make one
// printer's record larger than the customary buffer; one more read with the
// reported size then gives it whole.
bool ReadPrinterInfo(HANDLE printer, BlockHolder<BYTE>& buffer)
{
    AllocBlock(buffer.Holder(), SpoolerInfoSize);
    DWORD needed = 0;
    if (GetPrinterA(printer, 2, buffer.Get(), SpoolerInfoSize, &needed))
        return true;
    if (NeedsMoreRoom(needed, SpoolerInfoSize)) {
        ReplaceBlock(buffer, needed);
        if (GetPrinterA(printer, 2, buffer.Get(), needed, &needed))
            return true;
    }
    FreeBlock(buffer.Holder());
    return false;
}

// ReadJobInfo - as ReadPrinterInfo, for one job of the printer.
bool ReadJobInfo(HANDLE printer, DWORD jobId, DWORD level, BlockHolder<BYTE>& buffer)
{
    AllocBlock(buffer.Holder(), SpoolerInfoSize);
    DWORD needed = 0;
    if (GetJobA(printer, jobId, level, buffer.Get(), SpoolerInfoSize, &needed))
        return true;
    if (NeedsMoreRoom(needed, SpoolerInfoSize)) {
        ReplaceBlock(buffer, needed);
        if (GetJobA(printer, jobId, level, buffer.Get(), needed, &needed))
            return true;
    }
    FreeBlock(buffer.Holder());
    return false;
}

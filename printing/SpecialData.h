// Printer-specific data around each document (prologue and epilogue) and
// the banner before its content.
#pragma once

#include <cstdint>
#include <string>

#include "PrintStream.h"

// Which part of the special data PrintSpecialData sends.
enum SpecialDataPart : int32_t
{
    SpecialDataBefore = 1,   // prologue data, then the banner
    SpecialDataAfter = 2,    // epilogue data
};

// The escape character of every data text.
constexpr char DataEscape = '%';

// The banner's frame line: 48 asterisks.
extern const char* const BannerFrame;

// Sends the prologue data and the banner (SpecialDataBefore) or the
// epilogue data (SpecialDataAfter) as the printer's options ask. A data
// text is sent raw after escape decoding, or, when it begins with "@", the
// whole file it names; the banner goes through WriteText like content. A
// data file that does not open gets the Win32 error report
// "PrintSpecialData"; nothing else is reported, and the print goes on
// whatever happens here.
void PrintSpecialData(TPrinterData& data, int32_t which);

// Writes the five banner lines: frame, file name, local date and time,
// frame, and an empty line.
void PrintBanner(TPrinterData& data);

// Decodes escapes: the escape character and one or two hexadecimal digits
// after it (one only when it ends the text) become the byte of that value;
// an escape character followed by anything else is dropped and the next
// character is kept as it is. A decoded byte is never decoded again.
std::string DecodeEscapes(const std::string& text, char escape);

// The system's default printer.
#pragma once

#include <string>

// The system's default printer name in the console code page ("device" of
// WIN.INI up to its first comma); empty when there is none.
std::string DefaultPrinterName();

// The printer menu: which printer a print or a printer's defaults are for.
#pragma once

#include <cstdint>
#include <string>

// Lets the user choose one of the machine's printers: the local printers
// and, on the Windows NT family, the printer connections, in the spooler's
// order, under the given title (Msg::PrintToMenuTitle for a print,
// Msg::EditDefaultsMenuTitle for a printer's defaults). The menu opens on the printer chosen last
// ("Last printer" below the settings root's "DEFAULT" key), or without one
// on the system's default printer, or on the first entry. A single printer
// is taken without a menu. Returns the chosen printer's whole name in the
// console code page (a menu entry shows at most 127 characters of it) and
// remembers it as "Last printer"; returns an empty text, remembering
// nothing, when the user cancelled or there is no printer (a warning then
// says so). An enumeration that fails lists nothing and is reported as
// "EnumPrinters" instead of that warning. Raises
// SystemError when the menu cannot grow; its block is freed.
std::string ChoosePrinter(const char* title);

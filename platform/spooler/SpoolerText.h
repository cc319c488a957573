// Texts as the spooler and the network provider hold them: a text may be
// absent (a null pointer in the Win32 records), and printer, share and
// user names compare without regard to ASCII case. (Linux layer only.)
#pragma once

#ifndef _WIN32

#include <optional>
#include <string>
#include <string_view>

// A text that may be absent.
using SpoolerText = std::optional<std::string>;

// The form in which a name compares: ASCII letters upper-cased, every other
// byte as it is.
std::string FoldName(std::string_view name);

// Whether two names are the same by that rule.
bool SameName(std::string_view first, std::string_view second);

#endif // !_WIN32

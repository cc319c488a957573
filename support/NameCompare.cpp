// Comparison of console-code-page names by the user's locale.
#include "NameCompare.h"

#include <cstring>

#include "MemoryBlocks.h"

namespace {

// A private-heap copy of a console-code-page name in the Windows code
// page. The buffer holds at least length characters when a length is
// given, so that the comparison never reads past it for a shorter name
// (the bytes after the name are zero).
char* ConvertedName(const char* name, int length)
{
    size_t count = std::strlen(name);
    if (length > 0 && static_cast<size_t>(length) > count)
        count = static_cast<size_t>(length);
    char* buffer = AllocText(count + 1);
    OemToCharA(name, buffer);
    return buffer;
}

} // namespace

// CompareNames - compares two console-code-page names after converting
// both to the Windows code page, by the rules of the user's default locale
// with the given comparison flags; length characters of each are compared
// (-1: up to the NUL).
//
// Returns -1, 0 or 1 as the first sorts before, equal to or after the
// second, and -2 when the comparison itself fails. Raises SystemError when
// the conversion buffers cannot be had; they are freed on every way out.
int CompareNames(const char* first, const char* second, DWORD flags, int length)
{
    TextHolder firstConverted(ConvertedName(first, length));
    TextHolder secondConverted(ConvertedName(second, length));
    const int result =
        CompareStringA(LOCALE_USER_DEFAULT, flags, firstConverted.Get(), length, secondConverted.Get(), length);
    if (result == 0)
        return -2;
    return result - 2;
}

// CompareNamesNoCase - CompareNames ignoring letter case over the whole
// names; 0 means the same name. Fails as CompareNames.
int CompareNamesNoCase(const char* first, const char* second)
{
    return CompareNames(first, second, NORM_IGNORECASE, -1);
}

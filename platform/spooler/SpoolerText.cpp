/*
 * Both functions fold through FoldLetter, so SameName agrees with comparing two FoldName results
 * but builds no strings.
 */
#include "SpoolerText.h"

#ifndef _WIN32

namespace {

char FoldLetter(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

std::string FoldName(std::string_view name)
{
    std::string folded(name);
    for (char& c : folded)
        c = FoldLetter(c);
    return folded;
}

bool SameName(std::string_view first, std::string_view second)
{
    // Folding keeps the length, so unequal sizes cannot match and one index serves both.
    if (first.size() != second.size())
        return false;
    for (size_t index = 0; index < first.size(); ++index)
        if (FoldLetter(first[index]) != FoldLetter(second[index]))
            return false;
    return true;
}

#endif // !_WIN32

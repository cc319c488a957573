// Small text routines: command-line quoting, path joining, replacing,
// hexadecimal digits.
#include "TextRoutines.h"

#include <cstring>

// QuotedPart - what lies strictly between the first and the last quote
// character of the text; the whole text, quotes and all, when the quote
// character occurs less than twice. Never fails.
std::string QuotedPart(std::string_view text, char quote)
{
    const size_t first = text.find(quote);
    const size_t last = text.rfind(quote);
    if (first == std::string_view::npos || last == first)
        return std::string(text);
    return std::string(text.substr(first + 1, last - first - 1));
}

// WithTrailingSeparator - the path with the separator appended, unless it
// is empty or already ends in the separator or in ":" (a bare drive stays
// relative to that drive's current folder). Never fails.
std::string WithTrailingSeparator(std::string_view path, char separator)
{
    std::string result(path);
    if (!result.empty() && result.back() != separator && result.back() != ':')
        result += separator;
    return result;
}

// JoinPath - the relative path joined onto the base path, always ending in
// the separator (unless both are empty or the result ends in ":").
//
// A relative path that begins with the separator replaces the base; so
// does one whose component is a drive ("D:"), from that component on.
// "." components vanish, ".." goes up one level (see ParentPath), so the
// result may begin with ".." when the base runs out. Runs of separators
// count as one. Never fails.
std::string JoinPath(std::string_view base, std::string_view relative, char separator)
{
    std::string result = WithTrailingSeparator(base, separator);
    if (relative.empty())
        return result;
    if (base.empty() || relative.front() == separator)
        return WithTrailingSeparator(relative, separator);

    size_t position = 0;
    while (position < relative.size()) {
        size_t end = relative.find(separator, position);
        if (end == std::string_view::npos)
            end = relative.size();
        const std::string_view component = relative.substr(position, end - position);
        if (!component.empty() && component.back() == ':')
            return WithTrailingSeparator(relative.substr(position), separator);
        if (component == "..") {
            ParentPath(result, separator);
        } else if (component != ".") {
            result.append(component);
            result += separator;
        }
        position = end;
        while (position < relative.size() && relative[position] == separator)
            ++position;
    }
    return result;
}

// ParentPath - takes the path one level up, keeping any drive prefix (up to
// the first ":").
//
// The root stays the root ("C:\" stays "C:\"); a path whose last component
// is ".." or that has no components gets one more "..". The path normally
// ends with the separator and always does afterwards, except when going
// up from a single relative component leaves only the drive prefix ("C:a\"
// becomes "C:") or nothing ("a\" becomes ""). Never fails.
void ParentPath(std::string& path, char separator)
{
    const size_t colon = path.find(':');
    const size_t restStart = colon == std::string::npos ? 0 : colon + 1;
    const std::string prefix = path.substr(0, restStart);
    std::string rest = path.substr(restStart);
    if (rest.empty()) {
        path = prefix + ".." + separator;
        return;
    }

    while (!rest.empty() && rest.back() == separator)
        rest.pop_back();
    if (rest.empty()) {
        path = prefix + separator;
        return;
    }

    const size_t lastSeparator = rest.rfind(separator);
    const std::string lastComponent =
        lastSeparator == std::string::npos ? rest : rest.substr(lastSeparator + 1);
    if (lastComponent == "..")
        path = prefix + rest + separator + ".." + separator;
    else if (lastSeparator == std::string::npos)
        path = prefix;
    else
        path = prefix + rest.substr(0, lastSeparator + 1);
}

// ReplaceChar - a copy of the text with every oldChar replaced by newChar.
// Never fails.
std::string ReplaceChar(std::string_view text, char oldChar, char newChar)
{
    std::string result(text);
    if (oldChar == newChar)
        return result;
    for (char& c : result) {
        if (c == oldChar)
            c = newChar;
    }
    return result;
}

// CopyToField - copies the text into a fixed field of size bytes: at most
// size - 1 characters, then a NUL. A field of size 0 is left untouched.
// Returns the number of characters copied. Never fails.
size_t CopyToField(char* field, size_t size, std::string_view text)
{
    if (field == nullptr || size == 0)
        return 0;
    const size_t count = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(field, text.data(), count);
    field[count] = '\0';
    return count;
}

// HexDigitValue - the value of a hexadecimal digit, 0 to 15, in either
// case; -1 for any other character. Never fails.
int HexDigitValue(char character)
{
    if (character >= '0' && character <= '9')
        return character - '0';
    if (character >= 'a' && character <= 'f')
        return character - 'a' + 10;
    if (character >= 'A' && character <= 'F')
        return character - 'A' + 10;
    return -1;
}

// Texts in the host's records: fixed-size character fields and texts the
// plug-in may leave out.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>

// The text of a field that need not end in a NUL.
inline std::string FieldText(const char* field, size_t size)
{
    return std::string(field, strnlen(field, size));
}

// Puts text into a field, cut to fit with its NUL.
inline void CopyField(char* field, size_t size, const std::string& text)
{
    const size_t length = std::min(text.size(), size - 1);
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
}

// A text the plug-in may leave out (null).
inline std::optional<std::string> OptionalText(const char* text)
{
    if (text == nullptr)
        return std::nullopt;
    return std::string(text);
}

// The one format engine of the plug-in, and the date and time texts.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "Win32.h"

// One argument of FormatText: a kind and a 32-bit value.
struct FormatArg
{
    enum class Kind
    {
        Integer,
        Pointer,
        Character,
        CountedText,   // length byte, then at most 255 characters
        Text,          // zero-terminated
        String,        // owned string
    };

    Kind ArgKind;
    union
    {
        int32_t Integer;
        uint32_t Pointer;
        char Character;
        const unsigned char* CountedText;
        const char* Text;
        const std::string* String;
    };

    FormatArg(int32_t value) : ArgKind(Kind::Integer), Integer(value) { }
    FormatArg(uint32_t value) : ArgKind(Kind::Integer), Integer(static_cast<int32_t>(value)) { }
    FormatArg(bool value) : ArgKind(Kind::Integer), Integer(value ? 1 : 0) { }
    FormatArg(char value) : ArgKind(Kind::Character), Character(value) { }
    FormatArg(const char* value) : ArgKind(Kind::Text), Text(value) { }
    FormatArg(const std::string& value) : ArgKind(Kind::String), String(&value) { }
    static FormatArg FromPointer(const void* value);
    static FormatArg FromCountedText(const unsigned char* value);

    // The 32-bit value whatever the kind, as the numeric conversions use it.
    uint32_t RawValue() const;
};

// Formats text: %[-][width|*](D|d|x|p|s|%), see the conversion rules at
// the definition. A negative "*" width left-justifies with its magnitude; a
// format that ends inside a conversion ends the output there.
std::string FormatText(const char* format, const FormatArg* args, int count);
std::string FormatText(const char* format, std::initializer_list<FormatArg> args = {});

// Reads the date separator and short date format from the thread locale;
// called when the library loads, and again whenever the locale may have
// changed.
void LoadDateLocale();

// The date part of a time in the locale's short date order, numbers of two
// digits (years all digits).
std::string DateText(const SYSTEMTIME& time);
// The time of day as HH:MM:SS.
std::string TimeText(const SYSTEMTIME& time);

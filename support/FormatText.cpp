// The one format engine of the plug-in.
#include "FormatText.h"


namespace {

// True when the byte opens a double-byte character in the Windows code
// page, so that its second byte, which may equal "%", is copied with it.
// The code pages of the Linux platform are all single-byte.
bool IsLeadByte(char c)
{
#ifdef _WIN32
    return IsDBCSLeadByte(static_cast<BYTE>(c)) != FALSE;
#else
    (void)c;
    return false;
#endif
}

// The position just after the character that starts at text (one byte, or
// two for a double-byte character whose second byte is present).
const char* NextCharacter(const char* text)
{
    if (IsLeadByte(*text) && text[1] != '\0')
        return text + 2;
    return text + 1;
}

std::string DecimalText(int32_t value)
{
    // Through 64 bits so that the most negative value has a magnitude.
    int64_t wide = value;
    const bool negative = wide < 0;
    if (negative)
        wide = -wide;
    char digits[12];
    int used = 0;
    do {
        digits[used++] = static_cast<char>('0' + wide % 10);
        wide /= 10;
    } while (wide != 0);
    std::string text;
    if (negative)
        text += '-';
    while (used > 0)
        text += digits[--used];
    return text;
}

std::string HexadecimalText(uint32_t value)
{
    static const char Digits[] = "0123456789ABCDEF";
    char digits[8];
    int first = 8;
    do {
        digits[--first] = Digits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    return std::string(digits + first, digits + 8);
}

// The text of an argument for "s": text kinds give their text, any other
// kind gives nothing. A null text pointer counts as an empty text.
std::string ArgumentText(const FormatArg& arg)
{
    switch (arg.ArgKind) {
    case FormatArg::Kind::Character:
        return std::string(1, arg.Character);
    case FormatArg::Kind::CountedText:
        if (arg.CountedText == nullptr)
            return std::string();
        return std::string(reinterpret_cast<const char*>(arg.CountedText + 1), arg.CountedText[0]);
    case FormatArg::Kind::Text:
        return arg.Text ? std::string(arg.Text) : std::string();
    case FormatArg::Kind::String:
        return arg.String ? *arg.String : std::string();
    case FormatArg::Kind::Integer:
    case FormatArg::Kind::Pointer:
        break;
    }
    return std::string();
}

// Fits a produced text to the width: 0 leaves it, a longer text keeps its
// rightmost characters, a shorter one is padded in front (or behind when
// left-justified).
void AppendFitted(std::string& output, const std::string& text, uint32_t width, bool leftJustified, char pad)
{
    if (width == 0) {
        output += text;
    } else if (text.size() > width) {
        output.append(text, text.size() - width, width);
    } else if (leftJustified) {
        output += text;
        output.append(width - text.size(), pad);
    } else {
        output.append(width - text.size(), pad);
        output += text;
    }
}

} // namespace

// FormatArg::FromPointer - an address argument, formatted as an unsigned
// number (the plug-in is 32-bit, so the whole address fits).
FormatArg FormatArg::FromPointer(const void* value)
{
    FormatArg arg(int32_t(0));
    arg.ArgKind = Kind::Pointer;
    arg.Pointer = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value));
    return arg;
}

// FormatArg::FromCountedText - a length-prefixed text (length byte, then at
// most 255 characters).
FormatArg FormatArg::FromCountedText(const unsigned char* value)
{
    FormatArg arg(int32_t(0));
    arg.ArgKind = Kind::CountedText;
    arg.CountedText = value;
    return arg;
}

// FormatArg::RawValue - the argument's 32-bit value whatever its kind: the
// number, the character's byte value, or the text's address.
uint32_t FormatArg::RawValue() const
{
    switch (ArgKind) {
    case Kind::Integer:
        return static_cast<uint32_t>(Integer);
    case Kind::Pointer:
        return Pointer;
    case Kind::Character:
        return static_cast<unsigned char>(Character);
    case Kind::CountedText:
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(CountedText));
    case Kind::Text:
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(Text));
    case Kind::String:
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(String));
    }
    return 0;
}

// FormatText - copies the format and replaces each conversion
// %[-][width|*]C by the next argument.
//
// C is "D" (signed decimal, padded with "0"), "d" (signed decimal, padded
// with blanks), "x" (upper-case hexadecimal, "0"), "p" (as "x", width 8
// when none is given), "s" (a text argument, blanks; other kinds give empty
// text) or "%" (a "%", no argument used). Any other C produces nothing but
// uses an argument. A width of 0 leaves the text as it is; a longer text
// keeps its rightmost width characters; a shorter one is padded in front,
// or behind with "-" (the pad character stays the conversion's own, so
// "%4D" of -7 is "00-7"). "*" takes the width from the next argument.
// A conversion with no argument left produces nothing.
//
// Choices for texts the callers never pass:
// - A negative "*" width means left-justified with the width's magnitude,
//   as in the C library's printf.
// - A format that ends inside a conversion (after "%", "-", "*" or width
//   digits) ends the output there: the unfinished conversion produces
//   nothing.
//
// The scan steps over double-byte characters of the Windows code page
// whole, so that a second byte equal to "%" is copied as it is.
// Never fails (beyond running out of memory); a null format gives empty text.
std::string FormatText(const char* format, const FormatArg* args, int count)
{
    std::string output;
    if (format == nullptr)
        return output;
    int position = 0;
    const char* cursor = format;
    while (*cursor != '\0') {
        // Copy up to the next "%" of the format.
        const char* start = cursor;
        while (*cursor != '\0' && *cursor != '%')
            cursor = NextCharacter(cursor);
        output.append(start, cursor);
        if (*cursor == '\0')
            break;
        ++cursor;

        bool leftJustified = false;
        if (*cursor == '-') {
            leftJustified = true;
            ++cursor;
        }

        // Width: from an argument or from the digits. Digits accumulate
        // modulo 2^32; no caller writes widths anywhere near that.
        uint32_t width = 0;
        if (*cursor == '*') {
            if (position < count) {
                const int32_t value = static_cast<int32_t>(args[position].RawValue());
                if (value < 0) {
                    leftJustified = true;
                    width = 0u - static_cast<uint32_t>(value);
                } else {
                    width = static_cast<uint32_t>(value);
                }
            }
            ++position;
            ++cursor;
        } else {
            while (*cursor >= '0' && *cursor <= '9') {
                width = width * 10 + static_cast<uint32_t>(*cursor - '0');
                ++cursor;
            }
        }

        const char conversion = *cursor;
        if (conversion == '\0')
            break;
        cursor = NextCharacter(cursor);
        if (conversion == '%') {
            output += '%';
            continue;
        }
        if (conversion == 'p' && width == 0)
            width = 8;

        if (position < count) {
            const FormatArg& arg = args[position];
            switch (conversion) {
            case 'D':
                AppendFitted(output, DecimalText(static_cast<int32_t>(arg.RawValue())), width, leftJustified, '0');
                break;
            case 'd':
                AppendFitted(output, DecimalText(static_cast<int32_t>(arg.RawValue())), width, leftJustified, ' ');
                break;
            case 'x':
            case 'p':
                AppendFitted(output, HexadecimalText(arg.RawValue()), width, leftJustified, '0');
                break;
            case 's':
                AppendFitted(output, ArgumentText(arg), width, leftJustified, ' ');
                break;
            default:
                break;
            }
        }
        ++position;
    }
    return output;
}

// FormatText - the same with the arguments given in place.
std::string FormatText(const char* format, std::initializer_list<FormatArg> args)
{
    return FormatText(format, args.begin(), static_cast<int>(args.size()));
}

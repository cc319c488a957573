// FormatText: conversions, widths, padding, argument use.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "FormatText.h"

namespace {

// The leading 3 is the length and there is no terminating zero. The 'z' behind the counted
// characters shows up in the output if the formatter reads past the count.
const unsigned char CountedAbc[] = {3, 'a', 'b', 'c', 'z'};
const std::string OwnedText = "owned";
// Only its address matters: it gives %s a pointer argument that is not a text, which must print
// nothing.
int g_object = 0;

// One row of the table. Args becomes the argument array and its count, so an empty list means a
// count of 0, and Name appears only in the failure message.
struct FormatCase
{
    const char* Name;
    const char* Format;
    std::vector<FormatArg> Args;
    std::string Expected;
};

TEST(FormatText, ProducesTheTextOfEachCase)
{
    // Arguments are used strictly from left to right, also by conversions that print nothing. In
    // "%q%d" with {1, 2}, %q uses up the 1, so %d prints 2. In "a%*db" with {4}, the star takes
    // the 4 as width and d finds nothing left, so not even four blanks appear. Padding and cutting
    // work on the finished text: -7 becomes "-7", and width 4 puts two zeros before the sign,
    // giving "00-7".
    const FormatCase cases[] = {
        // Padding: zeros for D, x and p, blanks for d and s; "-" pads behind.
        {"D zero-padded", "%5D", {42}, "00042"},
        {"D left-justified pads zeros behind", "%-3D", {7}, "700"},
        {"d blank-padded", "%5d", {42}, "   42"},
        {"d left-justified", "%-5d", {42}, "42   "},
        {"s left-justified", "[%-4s]", {"ab"}, "[ab  ]"},
        {"s right-justified", "[%4s]", {"ab"}, "[  ab]"},
        {"zero width leaves the text", "%0D", {42}, "42"},
        {"no width leaves the text", "%d", {123456}, "123456"},
        // A text longer than the width keeps its rightmost characters.
        {"D cut to the right", "%2D", {345}, "45"},
        {"s cut to the right", "%3s", {"abcdef"}, "def"},
        {"negative D zero-padded before the sign", "%4D", {-7}, "00-7"},
        {"negative d", "%d", {-42}, "-42"},
        {"most negative number", "%d", {INT32_MIN}, "-2147483648"},
        {"zero", "%D", {0}, "0"},
        // Hexadecimal: upper case, no leading zeros, p has width 8.
        {"x", "%x", {255}, "FF"},
        {"x of zero", "%x", {0}, "0"},
        {"x of minus one", "%x", {-1}, "FFFFFFFF"},
        {"x with width", "%2x", {10}, "0A"},
        {"p default width", "%p", {255}, "000000FF"},
        {"p own width", "%3p", {255}, "0FF"},
        {"p left-justified", "%-p", {255}, "FF000000"},
        {"p of a pointer", "%p", {FormatArg::FromPointer(reinterpret_cast<void*>(0x1234))}, "00001234"},
        {"hex dump address", "%8x:", {0x1A2B}, "00001A2B:"},
        {"hex dump byte", " %2x", {7}, " 07"},
        // Width from an argument.
        {"star width then value", "%*d", {4, 7}, "   7"},
        {"star width with D", "%*D|%d", {3, 5, 6}, "005|6"},
        {"star without arguments", "a%*db", {}, "ab"},
        {"star takes the only argument", "a%*db", {4}, "ab"},
        {"negative star width left-justifies", "[%*d]", {-4, 7}, "[7   ]"},
        // "%%" uses no argument.
        {"percent", "100%%", {}, "100%"},
        {"percent uses no argument", "%%%D", {5}, "%5"},
        {"percent ignores width", "%5%", {}, "%"},
        // Arguments run out or do not fit.
        {"no argument left", "a%Db", {}, "ab"},
        {"second conversion without argument", "%d,%d.", {1}, "1,."},
        {"unknown conversion uses an argument", "%q%d", {1, 2}, "2"},
        {"s of an integer", "[%s]", {12}, "[]"},
        {"s of a pointer", "[%s]", {FormatArg::FromPointer(&g_object)}, "[]"},
        {"d of a character", "%d", {'A'}, "65"},
        // Every text kind for s.
        {"s of a character", "%s", {'c'}, "c"},
        {"s of a counted text", "%s", {FormatArg::FromCountedText(CountedAbc)}, "abc"},
        {"s of a zero-terminated text", "%s", {"text"}, "text"},
        {"s of an owned string", "%s", {OwnedText}, "owned"},
        {"s of a null text", "[%s]", {static_cast<const char*>(nullptr)}, "[]"},
        {"booleans as numbers", "%d%d", {true, false}, "10"},
        {"unsigned as its 32 bits", "%d", {0xFFFFFFFFu}, "-1"},
        // Formats of the callers.
        {"banner name", "* Filename:  %s", {"a.txt"}, "* Filename:  a.txt"},
        {"error report", "Win32 Error.  Code: %d.\n%s", {5, "Access is denied"},
         "Win32 Error.  Code: 5.\nAccess is denied"},
        // A format that ends inside a conversion ends the output there.
        {"final percent", "ab%", {}, "ab"},
        {"final minus", "ab%-", {1}, "ab"},
        {"final digits", "ab%12", {1}, "ab"},
        {"final star", "ab%*", {1}, "ab"},
        {"empty format", "", {1}, ""},
        {"no conversions", "plain text", {1}, "plain text"},
    };

    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch.
    for (const FormatCase& c : cases) {
        EXPECT_EQ(FormatText(c.Format, c.Args.data(), static_cast<int>(c.Args.size())), c.Expected)
            << "case: " << c.Name;
    }
}

// The array holds three values, but the count decides. With 2 the third %d prints nothing instead
// of reading the 3, and with 0 nothing is printed at all.
TEST(FormatText, UsesOnlyTheCountedArguments)
{
    const FormatArg args[] = {1, 2, 3};
    EXPECT_EQ(FormatText("%d%d%d", args, 2), "12");
    EXPECT_EQ(FormatText("%d%d%d", args, 0), "");
}

// Covers the call form that takes a braced list, where no separate count is passed, and the form
// with a format alone.
TEST(FormatText, InPlaceArgumentsAreTheSame)
{
    EXPECT_EQ(FormatText("%s=%5D", {"n", 42}), "n=00042");
    EXPECT_EQ(FormatText("no arguments"), "no arguments");
}

TEST(FormatText, NullFormatGivesEmptyText)
{
    // An argument is supplied, so the empty result can come only from the null format.
    EXPECT_EQ(FormatText(nullptr, {1}), "");
}

} // namespace

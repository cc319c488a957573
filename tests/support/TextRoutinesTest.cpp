// QuotedPart, path joining, ReplaceChar, CopyToField and HexDigitValue.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "TextRoutines.h"

namespace {

// Base and Relative are the inputs, and Expected is the complete joined path, including the
// separator it ends in.
struct JoinCase
{
    const char* Base;
    const char* Relative;
    char Separator;
    const char* Expected;
};

TEST(JoinPath, ResolvesEachCase)
{
    // Relative is applied part by part to the base. "C:\a\b" with "..\c" drops b and then adds c,
    // giving "C:\a\c\". From "a", the first ".." empties the path and the second has nothing to
    // remove, so it is kept: "..\b\". A leading separator or a drive part discards everything
    // before it. A ".." already in the base is not resolved, so another one is added behind it.
    const JoinCase cases[] = {
        {"A\\B", "Quillet", '\\', "A\\B\\Quillet\\"},
        {"", "x", '\\', "x\\"},
        {"C:\\a\\b", "..\\c", '\\', "C:\\a\\c\\"},
        {"C:\\a", ".\\b\\.\\c", '\\', "C:\\a\\b\\c\\"},
        {"C:\\a", "D:\\x\\y", '\\', "D:\\x\\y\\"},
        {"C:\\", "..", '\\', "C:\\"},
        {"a", "..\\..\\b", '\\', "..\\b\\"},
        {"C:", "x", '\\', "C:x\\"},
        {"C:\\a", "\\b", '\\', "\\b\\"},
        // The settings root: the host's key joined with the program's.
        {"Software\\Host", "Quillet", '\\', "Software\\Host\\Quillet\\"},
        {"", "Quillet", '\\', "Quillet\\"},
        // Base already ending in the separator, empty parts, separator runs.
        {"A\\B\\", "Quillet", '\\', "A\\B\\Quillet\\"},
        {"C:\\a", "", '\\', "C:\\a\\"},
        {"", "", '\\', ""},
        {"a", "b\\\\\\c\\\\", '\\', "a\\b\\c\\"},
        {"a", "b\\c:\\d", '\\', "c:\\d\\"},
        {"C:\\a\\..", "..", '\\', "C:\\a\\..\\..\\"},
        {"/usr/lib", "../share", '/', "/usr/share/"},
    };
    for (const JoinCase& c : cases) {
        EXPECT_EQ(JoinPath(c.Base, c.Relative, c.Separator), c.Expected)
            << "base \"" << c.Base << "\", relative \"" << c.Relative << "\"";
    }
}

TEST(ParentPath, GoesOneLevelUp)
{
    struct ParentCase
    {
        const char* Path;
        const char* Expected;
    };
    // A root stays as it is, since nothing lies above it. Where no named part is left to remove,
    // "..\" is added: "" becomes "..\" and "C:" becomes "C:..\". In "C:a\" only the folder goes
    // and the drive remains.
    const ParentCase cases[] = {
        {"C:\\a\\b\\", "C:\\a\\"},
        {"C:\\a\\", "C:\\"},
        {"C:\\", "C:\\"},
        {"\\", "\\"},
        {"C:", "C:..\\"},
        {"", "..\\"},
        {"..\\", "..\\..\\"},
        {"a\\..\\", "a\\..\\..\\"},
        {"a\\", ""},
        {"C:a\\", "C:"},
        {"a\\b\\\\", "a\\"},
        {"\\a\\", "\\"},
    };
    for (const ParentCase& c : cases) {
        // ParentPath changes its argument in place, so each row needs its own string.
        std::string path = c.Path;
        ParentPath(path, '\\');
        EXPECT_EQ(path, c.Expected) << "path \"" << c.Path << "\"";
    }
}

// An empty path and a bare drive stay unchanged, because a separator would turn them into a root.
// Only the given separator counts, so "a/" still gets a backslash.
TEST(WithTrailingSeparator, AppendsOnlyWhereNeeded)
{
    EXPECT_EQ(WithTrailingSeparator("", '\\'), "");
    EXPECT_EQ(WithTrailingSeparator("a", '\\'), "a\\");
    EXPECT_EQ(WithTrailingSeparator("a\\", '\\'), "a\\");
    EXPECT_EQ(WithTrailingSeparator("C:", '\\'), "C:");
    EXPECT_EQ(WithTrailingSeparator("a/", '\\'), "a/\\");
}

// At least two quotes are needed; with a single one the text comes back whole. Inner quotes are
// kept, so a"b"c"d gives b"c, while two adjacent quotes give an empty text.
TEST(QuotedPart, TakesWhatLiesBetweenFirstAndLastQuote)
{
    struct QuoteCase
    {
        const char* Text;
        const char* Expected;
    };
    const QuoteCase cases[] = {
        {"\"C:\\My file.txt\"", "C:\\My file.txt"},
        {"C:\\file.txt", "C:\\file.txt"},
        {"a\"b\"c\"d", "b\"c"},
        {"ab\"c", "ab\"c"},
        {"\"\"", ""},
        {"x \"name\" y", "name"},
        {"", ""},
    };
    for (const QuoteCase& c : cases)
        EXPECT_EQ(QuotedPart(c.Text, '"'), c.Expected) << "text [" << c.Text << "]";
}

TEST(ReplaceChar, ReplacesEveryOccurrence)
{
    EXPECT_EQ(ReplaceChar("\\\\server\\laser", '\\', '_'), "__server_laser");
    EXPECT_EQ(ReplaceChar("Laser Jet", '\\', '_'), "Laser Jet");
    // Replacing a character by itself must end and leave the text unchanged.
    EXPECT_EQ(ReplaceChar("a\\b", '\\', '\\'), "a\\b");
    EXPECT_EQ(ReplaceChar("", '\\', '_'), "");
}

// Size includes the terminator but the returned count does not: a field of 5 takes 4 characters of
// "abcdef", and a field of 1 takes none and holds just the terminator.
TEST(CopyToField, CutsToFitAndTerminates)
{
    struct FieldCase
    {
        size_t Size;
        const char* Text;
        size_t Copied;
    };
    const FieldCase cases[] = {
        {5, "abcdef", 4},
        {5, "abcd", 4},
        {5, "ab", 2},
        {1, "abc", 0},
        {5, "", 0},
    };
    for (const FieldCase& c : cases) {
        // The byte after the field must survive: a poison byte catches a
        // write one past the end.
        char buffer[8];
        std::memset(buffer, 0x5A, sizeof buffer);
        EXPECT_EQ(CopyToField(buffer, c.Size, c.Text), c.Copied) << "text " << c.Text;
        // Building a string from the buffer stops at the first zero byte, so a missing terminator
        // would bring poison bytes into the comparison.
        EXPECT_EQ(std::string(buffer), std::string(c.Text, c.Copied)) << "text " << c.Text;
        EXPECT_EQ(buffer[c.Size], 0x5A) << "text " << c.Text;
    }

    // With size 0 there is no room even for the terminator, so the byte must keep its value.
    char untouched = 0x5A;
    EXPECT_EQ(CopyToField(&untouched, 0, "abc"), 0u);
    EXPECT_EQ(untouched, 0x5A);
}

// '\0' and '\xC0' cover both ends of the char range; the latter is negative where char is signed
// and must still give -1.
TEST(HexDigitValue, KnowsBothCasesAndNothingNextToThem)
{
    struct DigitCase
    {
        char Character;
        int Expected;
    };
    // The neighbours of each digit range, which a wrong bound would take.
    const DigitCase cases[] = {
        {'0', 0}, {'9', 9}, {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15},
        {'/', -1}, {':', -1}, {'`', -1}, {'g', -1}, {'@', -1}, {'G', -1},
        {'\0', -1}, {'\xC0', -1},
    };
    // The cast prints the character's number, since some of these characters are not readable in a
    // message.
    for (const DigitCase& c : cases)
        EXPECT_EQ(HexDigitValue(c.Character), c.Expected) << "character " << int(c.Character);
}

} // namespace

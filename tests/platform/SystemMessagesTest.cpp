// System message texts: one for every error code the layer can set.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Conformance.h"
#include "PlatformControl.h"

namespace {

// Holds FormatMessageA to its contract for system error texts: which codes have a text, what shape
// it takes, how the buffer limit works and which error a refusal sets. MessageFor supplies the
// reference text that the width, language and buffer tests compare against. Tests that watch the
// last error first call ArmLastError, so finding LastErrorMarker afterwards shows that a
// successful call left it alone.
constexpr DWORD FromSystem = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
constexpr DWORD Neutral = MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT);

// A failed call returns length 0 and so yields an empty string; the uninitialised buffer is never
// read past the length reported.
std::string MessageFor(DWORD code, DWORD flags = FromSystem)
{
    char buffer[512];
    const DWORD length = FormatMessageA(flags, nullptr, code, Neutral, buffer, sizeof buffer, nullptr);
    return std::string(buffer, length);
}

#ifndef _WIN32
struct ErrorDefinition
{
    std::string Name;
    DWORD Code;
};

// Every error code Win32.h defines ("#define ERROR_X 123L"), read from the
// header itself so that a code added later without a text fails here.
std::vector<ErrorDefinition> DefinedErrorCodes()
{
    std::ifstream header(QUILLET_WIN32_HEADER);
    std::vector<ErrorDefinition> codes;
    std::string line;
    while (std::getline(header, line)) {
        std::istringstream words(line);
        std::string directive, name, value;
        // Extraction fails on lines of fewer than three words, such as an include guard's #define,
        // so those drop out here along with everything that is not a definition.
        if (!(words >> directive >> name >> value) || directive != "#define")
            continue;
        // rfind with position 0 can match only at the start, which makes it a prefix test.
        if (name.rfind("ERROR_", 0) != 0 && name.rfind("RPC_S_", 0) != 0 && name.rfind("RPC_X_", 0) != 0)
            continue;
        if (!value.empty() && value.back() == 'L')
            value.pop_back();
        // Only plain decimal numbers pass: "5L" has become "5", while an alias for another name or
        // an expression is skipped. It also keeps stoul from throwing on text that is no number.
        if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos)
            continue;
        codes.push_back({name, static_cast<DWORD>(std::stoul(value))});
    }
    return codes;
}

// Our own table: on Windows the texts are the system's.
TEST(SystemMessages, EveryDefinedErrorCodeHasAWindowsStyleText)
{
    const std::vector<ErrorDefinition> codes = DefinedErrorCodes();
    // Without this floor an unreadable header would give an empty list, and the loop would pass
    // with nothing checked.
    ASSERT_GT(codes.size(), 40u) << "could not read " << QUILLET_WIN32_HEADER;
    for (const ErrorDefinition& error : codes) {
        ArmLastError();
        const std::string text = MessageFor(error.Code);
        ASSERT_FALSE(text.empty()) << error.Name << " (" << error.Code << ") has no text, last error "
                                   << GetLastError();
        EXPECT_EQ(GetLastError(), LastErrorMarker) << error.Name;
        // Must stop the test before the next line: for a text shorter than three characters size()
        // - 3 would wrap round and substr would throw. Four is one character plus ".\r\n".
        ASSERT_GE(text.size(), 4u) << error.Name;
        EXPECT_EQ(text.substr(text.size() - 3), ".\r\n") << error.Name;
        // The first line break must be the closing one: "Denied.\r\n" has 9 characters and its
        // first break at 7.
        EXPECT_EQ(text.find_first_of("\r\n"), text.size() - 2) << error.Name << ": one line only";
        EXPECT_EQ(text.find('%'), std::string::npos) << error.Name << ": no inserts";
        EXPECT_LT(text.size(), 256u) << error.Name << ": fits the error report's buffer";
    }
}
#endif

TEST(SystemMessages, FlagsThatDoNotApplyChangeNothing)
{
    const std::string plain = MessageFor(ERROR_ACCESS_DENIED);
    // Leaving out IGNORE_INSERTS makes no difference to a text that has no inserts.
    EXPECT_EQ(MessageFor(ERROR_ACCESS_DENIED, FORMAT_MESSAGE_FROM_SYSTEM), plain);
    // The largest width turns the closing line break into a blank.
    EXPECT_EQ(MessageFor(ERROR_ACCESS_DENIED, FromSystem | FORMAT_MESSAGE_MAX_WIDTH_MASK),
              plain.substr(0, plain.size() - 2) + " ");
    char buffer[256];
    // Neutral is 0x0400, because SUBLANG_DEFAULT is 1, so a language of 0 is a different argument.
    // Only the length is compared.
    EXPECT_EQ(FormatMessageA(FromSystem, nullptr, ERROR_ACCESS_DENIED, 0, buffer, sizeof buffer, nullptr),
              plain.size())
        << "language 0 finds the same text";
}

TEST(SystemMessages, BufferMustHoldTextAndNul)
{
    const std::string text = MessageFor(ERROR_FILE_NOT_FOUND);
    const DWORD length = static_cast<DWORD>(text.size());

    // Room for the text but not for its NUL, the largest size that must still fail. The check
    // below starts at length, so it says nothing about the bytes before it.
    PoisonedBuffer small(length);
    ArmLastError();
    EXPECT_EQ(FormatMessageA(FromSystem, nullptr, ERROR_FILE_NOT_FOUND, Neutral, small.Data(), length, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_TRUE(small.UntouchedFrom(length));

    // One byte more is the smallest size that succeeds; the value returned leaves the NUL out.
    PoisonedBuffer exact(length + 1);
    ArmLastError();
    EXPECT_EQ(FormatMessageA(FromSystem, nullptr, ERROR_FILE_NOT_FOUND, Neutral, exact.Data(), length + 1, nullptr),
              length);
    EXPECT_EQ(GetLastError(), LastErrorMarker);
    EXPECT_EQ(exact.Text(), text);
    EXPECT_TRUE(exact.UntouchedFrom(length + 1));
}

TEST(SystemMessages, RefusedRequests)
{
    struct Case
    {
        const char* Name;
        DWORD Flags;
        DWORD Code;
        DWORD Language;
        DWORD Error;
        bool WineDiffers = false;
    };
    // Each row departs in one point from a call that succeeds, so the error can be put down to
    // that point. The last row keeps its comma inside the macro, so that it goes when the row
    // does.
    const Case cases[] = {
        {"unknown code", FromSystem, 0xDEAD, Neutral, ERROR_MR_MID_NOT_FOUND},
        // Wine 8 falls back to English.
        {"another language", FromSystem, ERROR_ACCESS_DENIED, 0x0407, ERROR_RESOURCE_LANG_NOT_FOUND, true},
        {"not from the system", FORMAT_MESSAGE_IGNORE_INSERTS, ERROR_ACCESS_DENIED, Neutral, ERROR_INVALID_PARAMETER},
        LINUX_ONLY({"allocated buffer", FromSystem | FORMAT_MESSAGE_ALLOCATE_BUFFER, ERROR_ACCESS_DENIED, Neutral,
                    ERROR_NOT_SUPPORTED},)
    };
    for (const Case& c : cases) {
        // WineGap is asked only for rows marked as differing; the others are checked everywhere.
        if (c.WineDiffers && WineGap(std::string("FormatMessageA, ") + c.Name + ": falls back to English"))
            continue;
        char buffer[256];
        ArmLastError();
        EXPECT_EQ(FormatMessageA(c.Flags, nullptr, c.Code, c.Language, buffer, sizeof buffer, nullptr), 0u) << c.Name;
        EXPECT_EQ(GetLastError(), c.Error) << c.Name;
    }
}

} // namespace

// GetProfileStringA, built for both targets: the "device" entry of
// "windows" names the default printer and its port; everything missing
// gives the default text, the keys of a missing section too; and the
// buffer rules Windows documents
// (at most size - 1 characters and the count copied; a list of names ends
// with two NULs, and one cut short returns size - 2). Under Wine the
// default printer is the one its spooler took from the CUPS server; with
// none, the cases that need one are skipped. The cases without a default
// printer set one aside, which needs our layer's controls: Linux only.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#ifdef _WIN32
#include "Conformance.h"
#else
#include "SpoolerTestSupport.h"
#endif

namespace {

#ifdef _WIN32
using ProfileBase = testing::Test;
#else
using ProfileBase = PrivateSpooler;
#endif

// A section no profile has.
const char MissingSection[] = "Quillet Profile Test";

class Profile : public ProfileBase
{
protected:
    void SetUp() override
    {
        ProfileBase::SetUp();
#ifndef _WIN32
        PRINTER_INFO_2A printer = PrinterRecord("Laser 4");
        printer.pPortName = Writable("LPT1");
        ASSERT_TRUE(PlatformSpoolerAddPrinters(&printer, 1));
        ASSERT_TRUE(PlatformSpoolerSetDefaultPrinter("Laser 4"));
#endif
    }

    // The device entry the default printer should have: "name,winspool,port"
    // with the port its level-2 record gives (as Windows NT writes it; Wine
    // writes its driver's name for "winspool"); empty when there is no
    // default printer.
    static std::string ExpectedDeviceEntry()
    {
#ifdef _WIN32
        char name[512];
        DWORD size = sizeof name;
        if (!GetDefaultPrinterA(name, &size))
            return "";
#else
        // Our layer has no GetDefaultPrinterA: the fixture's printer.
        char name[] = "Laser 4";
#endif
        HANDLE printer = nullptr;
        if (!OpenPrinterA(name, &printer, nullptr))
            return "";
        DWORD needed = 0;
        GetPrinterA(printer, 2, nullptr, 0, &needed);
        std::vector<BYTE> record(needed ? needed : 1);
        const bool read = GetPrinterA(printer, 2, record.data(), needed, &needed);
        ClosePrinter(printer);
        if (!read)
            return "";
        const auto* info = reinterpret_cast<const PRINTER_INFO_2A*>(record.data());
        const std::string port = info->pPortName ? info->pPortName : "";
        if (WineGap("the device entry names Wine's driver, wineps.drv, where Windows NT writes winspool"))
            return std::string(name) + ",wineps.drv," + port;
        return std::string(name) + ",winspool," + port;
    }
};

struct TextCase
{
    const char* Name;
    const char* Section;
    const char* Key;
    const char* DefaultText;
    DWORD Size;
    DWORD Result;
    std::string Text;
};

// CheckText: GetProfileStringA gives result and text, and writes nothing
// past the size given.
void CheckText(int line, const TextCase& test)
{
    testing::ScopedTrace trace(__FILE__, line, test.Name);
    PoisonedBuffer buffer(test.Size);
    const DWORD result = GetProfileStringA(test.Section, test.Key, test.DefaultText, buffer.Data(), test.Size);
    EXPECT_EQ(result, test.Result);
    EXPECT_EQ(buffer.Text(), test.Text);
    EXPECT_TRUE(buffer.UntouchedFrom(test.Size));
}

TEST_F(Profile, TheDeviceEntryNamesTheDefaultPrinter)
{
    const std::string entry = ExpectedDeviceEntry();
    if (entry.empty())
        GTEST_SKIP() << "no default printer";
    const DWORD length = static_cast<DWORD>(entry.size());
    const TextCase cases[] = {
        {"the entry", "windows", "device", "", 2048, length, entry},
        {"names in another case", "WINDOWS", "Device", "", 2048, length, entry},
        {"exactly enough", "windows", "device", "", length + 1, length, entry},
        {"one short", "windows", "device", "", length, length - 1, entry.substr(0, length - 1)},
        {"room for the NUL only", "windows", "device", "", 1, 0, ""},
    };
    for (const TextCase& test : cases)
        CheckText(__LINE__, test);

    char untouched = 'u';
    EXPECT_EQ(GetProfileStringA("windows", "device", "", &untouched, 0), 0u);
    EXPECT_EQ(untouched, 'u');
}

TEST_F(Profile, WhatIsMissingGivesTheDefaultText)
{
    const TextCase cases[] = {
        {"a missing section", MissingSection, "device", "none", 2048, 4, "none"},
        {"no default text", MissingSection, "device", nullptr, 2048, 0, ""},
        {"a missing key", "windows", "Quillet missing key", "yes", 2048, 3, "yes"},
        {"trailing blanks of the default go", MissingSection, "LPT1", "value  ", 2048, 5, "value"},
        {"a long default cut short", MissingSection, "COM1", "abcdefgh", 4, 3, "abc"},
    };
    for (const TextCase& test : cases)
        CheckText(__LINE__, test);
}

#ifndef _WIN32
TEST_F(Profile, WithoutADefaultPrinterTheDeviceEntryIsTheDefaultText)
{
    ASSERT_TRUE(PlatformSpoolerSetDefaultPrinter(nullptr));
    CheckText(__LINE__, {"a default text", "windows", "device", "none", 2048, 4, "none"});
    CheckText(__LINE__, {"no default text", "windows", "device", nullptr, 2048, 0, ""});
}
#endif

// SameName: the names match, but for the case of ASCII letters.
bool SameName(const std::string& left, const std::string& right)
{
    if (left.size() != right.size())
        return false;
    for (size_t index = 0; index < left.size(); ++index)
        if (std::tolower(static_cast<unsigned char>(left[index])) != std::tolower(static_cast<unsigned char>(right[index])))
            return false;
    return true;
}

// The names a list holds, up to the NUL that ends it.
std::vector<std::string> NamesOf(const char* list)
{
    std::vector<std::string> names;
    for (const char* name = list; *name; name += names.back().size() + 1)
        names.emplace_back(name);
    return names;
}

TEST_F(Profile, WithoutAKeyTheSectionsKeysComeAsAList)
{
    if (ExpectedDeviceEntry().empty())
        GTEST_SKIP() << "no default printer";

    // The keys of "windows" hold our entry (ours holds nothing else); the
    // sections are a list too (Wine keeps "windows" in the registry and
    // lists only the file's sections).
    for (const char* section : {"windows", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(section ? section : "the sections");
        PoisonedBuffer buffer(4096);
        const DWORD result = GetProfileStringA(section, nullptr, "default", buffer.Data(), 4096);
        ASSERT_GT(result, 0u);
        ASSERT_LT(result, 4094u);
        EXPECT_EQ(buffer.Data()[result], '\0');
        EXPECT_EQ(buffer.Data()[result - 1], '\0') << "the result counts the NUL of the last name";
        const std::vector<std::string> names = NamesOf(buffer.Data());
        if (section) {
            bool found = false;
            for (const std::string& name : names)
                found = found || SameName(name, "device");
            EXPECT_TRUE(found) << "device is not listed";
        }
        LINUX_ONLY(EXPECT_EQ(names, std::vector<std::string>{section ? "device" : "windows"}));
    }

    // A list cut short: the last name cut, two NULs, size - 2 returned.
    for (const char* section : {"windows", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(section ? section : "the sections");
        PoisonedBuffer shortBuffer(5);
        const DWORD cut = WineGap("a list cut short returns size - 1, where Windows documents size - 2") ? 4 : 3;
        EXPECT_EQ(GetProfileStringA(section, nullptr, "default", shortBuffer.Data(), 5), cut);
        EXPECT_EQ(shortBuffer.Data()[3], '\0');
        EXPECT_EQ(shortBuffer.Data()[4], '\0');
        EXPECT_TRUE(shortBuffer.UntouchedFrom(5));
    }
}

// The keys of a section that is not there: the default text, as it is.
TEST_F(Profile, TheKeysOfAMissingSectionAreTheDefaultText)
{
    const TextCase cases[] = {
        {"a default text", MissingSection, nullptr, "default", 100, 7, "default"},
        {"blanks kept", MissingSection, nullptr, "default  ", 100, 9, "default  "},
        {"cut short", MissingSection, nullptr, "default", 4, 3, "def"},
        {"no default text", MissingSection, nullptr, nullptr, 100, 0, ""},
    };
    for (const TextCase& test : cases)
        CheckText(__LINE__, test);
}

} // namespace

// The settings store against the platform registry: layout, text forms,
// defaults, long values and the settings root. Every test works below a
// scratch root that is deleted before and after it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Host.h"
#include "MemoryBlocks.h"
#include "SettingsStore.h"

namespace {

constexpr const char* ScratchRoot = "Software\\QuilletStoreTest";
// Two levels deep, so saving below it also needs the parent key A, which cleanup then removes
// again.
constexpr const char* NestedRoot = "A\\B";

// Every printer whose options a test stores, so that cleanup finds them.
const char* const TestPrinters[] = {"Laser", "\\\\server\\laser", "Office"};

// Host tables for the table names: a host from 1.70 with two tables.
const char* const Captions[] = {"koi8-r", "Iso-8859-5"};

// Accepts commands 0 and 1 and returns the same number, so a caption's position in Captions serves
// as the table's selector: 0 is "koi8-r", 1 is "Iso-8859-5". Any other command gives -1 and leaves
// the buffer alone. Only the caption is written; the record's other bytes stay as the caller
// passed them.
int32_t HOSTAPI FakeCodeTableQuery(int32_t command, void* buffer, int32_t size)
{
    if (command < 0 || command >= 2)
        return -1;
    std::strcpy(static_cast<CodeTableRecord*>(buffer)->TableCaption, Captions[command]);
    return command;
}

// Gives the version both through parameter and as the result, so a caller may use either; a null
// parameter is allowed. The command number is not looked at, so every command gets this answer.
intptr_t HOSTAPI FakeVersionCommand(int32_t module, int32_t command, void* parameter)
{
    // The high word holds 1069, and the two low bytes 1 and 70 are the 1.70 named beside Captions.
    const uint32_t version = 1069u << 16 | 1u << 8 | 70u;
    if (parameter)
        std::memcpy(parameter, &version, sizeof version);
    return static_cast<intptr_t>(version);
}

// Zeroes the whole table first, so every service other than the two set here is null. A test that
// makes the store use a further host service must have it added here.
void InstallHost()
{
    std::memset(&HostInfo, 0, sizeof HostInfo);
    HostInfo.StructSize = sizeof HostInfo;
    HostInfo.CodeTableQuery = FakeCodeTableQuery;
    HostInfo.AdvancedCommand = FakeVersionCommand;
}

// Deletes the settings below a host root and the root's own keys, deepest
// first, since a key with subkeys cannot be deleted.
void DeleteSettingsTree(const std::string& hostRoot)
{
    const std::string quillet = hostRoot + "\\Quillet\\";
    // A printer missing from TestPrinters would leave its subkey behind; DEFAULT could then not be
    // deleted, nor any key above it, and later tests would find old settings. Results are ignored
    // because a test need not have created any of these keys.
    for (const char* printer : TestPrinters)
        RegDeleteKeyA(HKEY_CURRENT_USER, (quillet + "DEFAULT\\" + PrinterKeyName(printer)).c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, (quillet + "DEFAULT").c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, (quillet + "INTERFACE").c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, (hostRoot + "\\Quillet").c_str());
    // Cuts one path part per round: A\B is deleted first, then A, where no backslash is left, so
    // the string becomes empty and the loop ends.
    for (std::string key = hostRoot; !key.empty();) {
        RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
        const size_t last = key.rfind('\\');
        key.resize(last == std::string::npos ? 0 : last);
    }
}

// Opens the key for reading and never creates it, so the check does not disturb tests that expect
// no key. Any failure to open counts as absent.
bool KeyExists(const std::string& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// A value as the registry holds it, read without the store's routines.
struct StoredValue
{
    // Becomes true only after both queries in ReadStoredValue succeed; until then Bytes is empty,
    // so a missing value and an empty one differ only here.
    bool Found = false;
    DWORD Type = REG_NONE;
    // The exact data, with any terminating zeros that were stored.
    std::string Bytes;
};

StoredValue ReadStoredValue(const std::string& path, const char* name)
{
    StoredValue value;
    HKEY raw = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &raw) != ERROR_SUCCESS)
        return value;
    RegistryKey key(raw);
    DWORD size = 0;
    // This first query passes no buffer and asks only for type and size; the second one fetches
    // the data.
    if (RegQueryValueExA(key.Get(), name, nullptr, &value.Type, nullptr, &size) != ERROR_SUCCESS)
        return value;
    // The extra byte keeps the buffer non-empty for a value of size 0, and the nonzero filler
    // cannot pass for a terminating zero.
    std::vector<char> buffer(size + 1u, '\x5A');
    if (RegQueryValueExA(key.Get(), name, nullptr, &value.Type, reinterpret_cast<BYTE*>(buffer.data()), &size) !=
        ERROR_SUCCESS)
        return value;
    value.Found = true;
    // Takes exactly size bytes, so zeros inside the data are kept and the extra byte stays out.
    value.Bytes.assign(buffer.data(), size);
    return value;
}

// Stores exactly the given bytes under any type and adds no terminating zero, so each case decides
// that itself. A failed ASSERT leaves only this helper, and the calling test runs on.
void WriteRawValue(const std::string& path, const char* name, DWORD type, const std::string& bytes)
{
    RegistryKey key = CreateSettingsKey(HKEY_CURRENT_USER, path);
    ASSERT_TRUE(key) << path;
    ASSERT_EQ(RegSetValueExA(key.Get(), name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                             static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
}

// SettingsRoot already ends in a backslash. With the scratch root, "Office" gives
// Software\QuilletStoreTest\Quillet\DEFAULT\Office.
std::string PrinterPath(const char* printer)
{
    return SettingsRoot + "DEFAULT\\" + PrinterKeyName(printer);
}

// A text of the given length in the console code page, high bytes and
// prologue escapes included.
std::string LongText(size_t length)
{
    std::string text;
    // Every seventh character lies in 0x80 to 0xFE and the others run from '%' to '~', so no zero
    // byte occurs: index 0 gives '%', 1 gives '&', 6 gives 0x86. The text depends only on the
    // index, so a shorter text is the beginning of a longer one.
    for (size_t i = 0; i < length; ++i)
        text += (i % 7 == 6) ? static_cast<char>(0x80 + i % 0x7F) : static_cast<char>('%' + i % 90);
    return text;
}

// Gives each test a private heap, the fake host and an empty scratch root. SettingsRoot,
// InterfaceSettings and HostInfo are globals shared by the whole test program, so the first two
// are saved and put back, and HostInfo is zeroed at the end.
class SettingsStoreTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CreatePrivateHeap();
        InstallHost();
        // Both globals must be saved before FormSettingsRoot and the test itself overwrite them.
        m_savedRoot = SettingsRoot;
        m_savedSettings = InterfaceSettings;
        DeleteSettingsTree(ScratchRoot);
        DeleteSettingsTree(NestedRoot);
        FormSettingsRoot(ScratchRoot);
    }
    void TearDown() override
    {
        // The trees are deleted by fixed root names, not through SettingsRoot, so cleanup also
        // works after a test has formed another root.
        DeleteSettingsTree(ScratchRoot);
        DeleteSettingsTree(NestedRoot);
        SettingsRoot = m_savedRoot;
        InterfaceSettings = m_savedSettings;
        std::memset(&HostInfo, 0, sizeof HostInfo);
        DestroyPrivateHeap();
    }

private:
    std::string m_savedRoot;
    TInterfaceSettings m_savedSettings;
};

struct RootCase
{
    const char* HostRoot;
    const char* Expected;
};

// The formed root always ends in one backslash, because key names are appended to it directly. A
// host root that already ends in one does not get a second, and null counts as the empty root.
TEST_F(SettingsStoreTest, FormsTheRootBelowTheHostKey)
{
    const RootCase cases[] = {
        {"A\\B", "A\\B\\Quillet\\"},
        {"Software\\Orvel\\Plugins\\", "Software\\Orvel\\Plugins\\Quillet\\"},
        {"", "Quillet\\"},
        {nullptr, "Quillet\\"},
    };
    for (const RootCase& c : cases) {
        FormSettingsRoot(c.HostRoot);
        EXPECT_EQ(SettingsRoot, c.Expected) << (c.HostRoot ? c.HostRoot : "(null)");
    }
}

TEST_F(SettingsStoreTest, NestedHostRootHoldsBothKeys)
{
    // Replaces the root that SetUp formed; the fixture clears this tree too.
    FormSettingsRoot(NestedRoot);
    SaveInterfaceSettings();
    SavePrinterOptions("Laser", TDefaultOptions{});

    // The paths are spelled out instead of built from SettingsRoot, so a wrongly formed root
    // cannot hide by being wrong on both sides.
    EXPECT_TRUE(ReadStoredValue("A\\B\\Quillet\\INTERFACE", "Show dialog").Found);
    EXPECT_TRUE(ReadStoredValue("A\\B\\Quillet\\DEFAULT\\Laser", "Copies").Found);
}

TEST_F(SettingsStoreTest, DefaultsApplyWithNoKeys)
{
    ASSERT_FALSE(KeyExists(SettingsRoot + "INTERFACE"));
    // No default is 7, so a field that loading leaves untouched shows up. The options below are
    // filled with 9, TableAnsi and "stale" for the same reason.
    InterfaceSettings = {7, 7, 7, 7, 7, 7};
    LoadInterfaceSettings();
    EXPECT_EQ(InterfaceSettings.AddToDisksMenu, 0);
    EXPECT_EQ(InterfaceSettings.DisksMenuNumber, 0);
    EXPECT_EQ(InterfaceSettings.ViewMode, 0);
    EXPECT_EQ(InterfaceSettings.OpenAfterCmdPrint, 0);
    EXPECT_EQ(InterfaceSettings.Monitor, 0);
    EXPECT_EQ(InterfaceSettings.ShowDialog, 1);

    TDefaultOptions options;
    options.FormFeed = options.ConvertData = options.PrintBefore = options.PrintAfter = 9;
    options.LinesPerPage = options.CharsPerLine = options.Copies = 9;
    options.SourceTable = options.PrinterTable = TableAnsi;
    options.PrintBeforeData = options.PrintAfterData = "stale";
    // The one field that must keep its value, since loading has nothing to read it from.
    options.PrintHeader = 5;
    LoadPrinterOptions("Laser", options);
    EXPECT_EQ(options.FormFeed, 1);
    EXPECT_EQ(options.ConvertData, 0);
    EXPECT_EQ(options.SourceTable, TableOem);
    EXPECT_EQ(options.PrinterTable, TableOem);
    EXPECT_EQ(options.CharsPerLine, 0);
    EXPECT_EQ(options.LinesPerPage, 0);
    EXPECT_EQ(options.Copies, 1);
    EXPECT_EQ(options.PrintBefore, 0);
    EXPECT_EQ(options.PrintAfter, 0);
    EXPECT_EQ(options.PrintBeforeData, "");
    EXPECT_EQ(options.PrintAfterData, "");
    EXPECT_EQ(options.PrintHeader, 5) << "PrintHeader is not stored";

    // Reading creates nothing.
    EXPECT_FALSE(KeyExists(SettingsRoot + "DEFAULT"));
}

struct StoredText
{
    const char* Name;
    const char* Text;
};

TEST_F(SettingsStoreTest, InterfaceSettingsAreStoredAsDecimalTexts)
{
    InterfaceSettings = {1, 5, 3, 1, 1, 0};
    // A negative value shows that the sign is written to the text and read back.
    InterfaceSettings.ViewMode = -3;
    SaveInterfaceSettings();

    const StoredText expected[] = {
        {"Add to disks menu", "1"}, {"Disks menu number", "5"}, {"View mode", "-3"},
        {"Open after cmd print", "1"}, {"Monitor", "1"}, {"Show dialog", "0"},
    };
    for (const StoredText& e : expected) {
        const StoredValue value = ReadStoredValue(SettingsRoot + "INTERFACE", e.Name);
        EXPECT_TRUE(value.Found) << e.Name;
        EXPECT_EQ(value.Type, static_cast<DWORD>(REG_SZ)) << e.Name;
        // Compares the whole data, so "5" must be stored as a single byte; a terminating zero
        // would make it two and fail.
        EXPECT_EQ(value.Bytes, e.Text) << e.Name << ": stored without a terminating zero";
    }

    // Drops the saved values from memory, so those checked below must come from the registry.
    // ShowDialog is expected as 0 although its default is 1, which shows that it was really read.
    InterfaceSettings = {};
    LoadInterfaceSettings();
    EXPECT_EQ(InterfaceSettings.AddToDisksMenu, 1);
    EXPECT_EQ(InterfaceSettings.DisksMenuNumber, 5);
    EXPECT_EQ(InterfaceSettings.ViewMode, -3);
    EXPECT_EQ(InterfaceSettings.OpenAfterCmdPrint, 1);
    EXPECT_EQ(InterfaceSettings.Monitor, 1);
    EXPECT_EQ(InterfaceSettings.ShowDialog, 0);
}

TEST_F(SettingsStoreTest, PrinterOptionsRoundTrip)
{
    TDefaultOptions saved;
    saved.FormFeed = 0;
    saved.ConvertData = 1;
    // A host table is stored by its caption, not its number: selector 1 becomes "Iso-8859-5". The
    // caption comes from FakeCodeTableQuery, so the order of Captions matters here.
    saved.SourceTable = 1;
    saved.PrinterTable = TableAnsi;
    saved.PrintBefore = 1;
    // The escape %27 and the high byte must reach the registry as typed; the store neither decodes
    // nor converts them.
    saved.PrintBeforeData = "%27E\x8E";
    saved.PrintAfter = 2;
    saved.PrintAfterData = "@C:\\reset.prn";
    saved.LinesPerPage = 60;
    saved.CharsPerLine = 132;
    saved.Copies = 3;
    saved.PrintHeader = 1;
    SavePrinterOptions("Office", saved);

    const StoredText expected[] = {
        {"Form feed", "0"}, {"Convert data", "1"}, {"Source table", "Iso-8859-5"},
        {"Printer table", ".windows (ANSI)"}, {"Chars per line", "132"}, {"Lines per page", "60"},
        {"Copies", "3"}, {"Print before", "1"}, {"Print before data", "%27E\x8E"},
        {"Print after", "2"}, {"Print after data", "@C:\\reset.prn"},
    };
    for (const StoredText& e : expected) {
        // Found needs no check of its own: a missing value has type REG_NONE and fails the next
        // line.
        const StoredValue value = ReadStoredValue(PrinterPath("Office"), e.Name);
        EXPECT_EQ(value.Type, static_cast<DWORD>(REG_SZ)) << e.Name;
        EXPECT_EQ(value.Bytes, e.Text) << e.Name;
    }

    TDefaultOptions loaded;
    // Differs from the 1 that was saved, so a stored PrintHeader would be noticed.
    loaded.PrintHeader = 0;
    LoadPrinterOptions("Office", loaded);
    EXPECT_EQ(loaded.FormFeed, 0);
    EXPECT_EQ(loaded.ConvertData, 1);
    EXPECT_EQ(loaded.SourceTable, 1);
    EXPECT_EQ(loaded.PrinterTable, TableAnsi);
    EXPECT_EQ(loaded.PrintBefore, 1);
    EXPECT_EQ(loaded.PrintBeforeData, saved.PrintBeforeData);
    EXPECT_EQ(loaded.PrintAfter, 2);
    EXPECT_EQ(loaded.PrintAfterData, saved.PrintAfterData);
    EXPECT_EQ(loaded.LinesPerPage, 60);
    EXPECT_EQ(loaded.CharsPerLine, 132);
    EXPECT_EQ(loaded.Copies, 3);
    EXPECT_EQ(loaded.PrintHeader, 0) << "PrintHeader is not stored";
}

struct NumberCase
{
    const char* Text;
    int32_t Expected;
};

// A number is optional leading spaces, at most one sign, then decimal digits or hexadecimal ones
// after $ or 0x, with nothing behind them. Whatever breaks this form or leaves the 32-bit signed
// range gives the default.
TEST_F(SettingsStoreTest, TextToNumberFallsBackOnAnythingElse)
{
    // Must differ from every number the valid cases expect, or a fallback could pass for a parsed
    // value.
    constexpr int32_t Default = 42;
    // The sign counts in the range check: $80000000 is 2147483648, one too many, and falls back
    // instead of wrapping to a negative number, while -0x80000000 is exactly the minimum and is
    // accepted.
    const NumberCase cases[] = {
        {"60", 60},
        {" 60", 60},
        {"   -60", -60},
        {"+7", 7},
        {"$3C", 60},
        {"$3c", 60},
        {"0x3C", 60},
        {"-$10", -16},
        {"-2", -2},
        {"0", 0},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"$7FFFFFFF", 2147483647},
        {"-0x80000000", INT32_MIN},
        {"2147483648", Default},
        {"-2147483649", Default},
        {"$80000000", Default},
        {"99999999999999999999", Default},
        {"abc", Default},
        {"", Default},
        {"   ", Default},
        {"-", Default},
        {"$", Default},
        {"0x", Default},
        {"60 ", Default},
        {"6 0", Default},
        {"1e3", Default},
        {"$3G", Default},
        {"3C", Default},
        {"--1", Default},
    };
    for (const NumberCase& c : cases)
        EXPECT_EQ(TextToNumber(c.Text, Default), c.Expected) << "\"" << c.Text << "\"";
}

struct LoadCase
{
    const char* Name;
    const char* Text;
    // A pointer to member, so one loop can check a different field in each case.
    int32_t TDefaultOptions::*Field;
    int32_t Expected;
};

TEST_F(SettingsStoreTest, StoredTextsLoadAsNumbers)
{
    // Unreadable texts give the field's own default, so "abc" is 0 for lines but 1 for copies.
    // Copies also turns 0 into 1, yet -2 passes unchanged, and "Convert data" keeps 5 rather than
    // reducing it to 1.
    const LoadCase cases[] = {
        {"Lines per page", "abc", &TDefaultOptions::LinesPerPage, 0},
        {"Lines per page", " 60", &TDefaultOptions::LinesPerPage, 60},
        {"Lines per page", "$3C", &TDefaultOptions::LinesPerPage, 60},
        {"Chars per line", "0x50", &TDefaultOptions::CharsPerLine, 80},
        {"Copies", "0", &TDefaultOptions::Copies, 1},
        {"Copies", "-2", &TDefaultOptions::Copies, -2},
        {"Copies", "abc", &TDefaultOptions::Copies, 1},
        {"Form feed", "", &TDefaultOptions::FormFeed, 1},
        {"Form feed", "0", &TDefaultOptions::FormFeed, 0},
        {"Print before", "2147483648", &TDefaultOptions::PrintBefore, 0},
        {"Convert data", "5", &TDefaultOptions::ConvertData, 5},
    };
    for (const LoadCase& c : cases) {
        // Starts each case with no stored values, so the value under test is the only one present.
        DeleteSettingsTree(ScratchRoot);
        WriteSettingText(HKEY_CURRENT_USER, PrinterPath("Laser"), c.Name, c.Text);
        TDefaultOptions options;
        LoadPrinterOptions("Laser", options);
        EXPECT_EQ(options.*c.Field, c.Expected) << c.Name << " \"" << c.Text << "\"";
    }
}

struct TableNameCase
{
    const char* Text;
    TableIndex Expected;
};

TEST_F(SettingsStoreTest, StoredTableNamesLoadAsSelectors)
{
    // Names with a leading dot stand for fixed selectors; others are looked up among the host
    // captions without regard to case, so "KOI8-R" finds "koi8-r" at 0. A name not found becomes
    // TableOem.
    const TableNameCase cases[] = {
        {".autodetect", TableDetect},
        {".default", TableOem},
        {"KOI8-R", 0},
        {"a table the host dropped", TableOem},
    };
    for (const TableNameCase& c : cases) {
        WriteSettingText(HKEY_CURRENT_USER, PrinterPath("Laser"), "Source table", c.Text);
        WriteSettingText(HKEY_CURRENT_USER, PrinterPath("Laser"), "Printer table", c.Text);
        TDefaultOptions options;
        LoadPrinterOptions("Laser", options);
        EXPECT_EQ(options.SourceTable, c.Expected) << c.Text;
        EXPECT_EQ(options.PrinterTable, c.Expected) << c.Text;
    }
}

TEST_F(SettingsStoreTest, DataTextsOfAnyLengthSurviveLoadAndSave)
{
    // The lengths step over 255 and 256, where a short-string limit or a fixed buffer would cut
    // the text, and 5000 goes far beyond.
    for (size_t length : {0u, 1u, 254u, 255u, 256u, 300u, 5000u}) {
        TDefaultOptions options;
        options.PrintBeforeData = LongText(length);
        // Half the length makes the two texts differ for every length but 0, so swapped values
        // would be noticed.
        options.PrintAfterData = LongText(length / 2);
        SavePrinterOptions("Laser", options);

        // Loading and saving again, as the defaults dialog does, keeps them.
        TDefaultOptions loaded;
        LoadPrinterOptions("Laser", loaded);
        SavePrinterOptions("Laser", loaded);
        TDefaultOptions reloaded;
        LoadPrinterOptions("Laser", reloaded);

        EXPECT_EQ(loaded.PrintBeforeData, options.PrintBeforeData) << "length " << length;
        EXPECT_EQ(reloaded.PrintBeforeData, options.PrintBeforeData) << "length " << length;
        EXPECT_EQ(reloaded.PrintAfterData, options.PrintAfterData) << "length " << length;
    }
}

struct RawReadCase
{
    const char* Name;
    DWORD Type;
    // A std::string rather than a char pointer, because some cases hold zeros that would end a C
    // string early.
    std::string Stored;
    std::string Expected;
};

TEST_F(SettingsStoreTest, ReadsValuesOtherToolsWrote)
{
    using namespace std::string_literals;
    // Exactly one zero at the end is dropped: the four bytes of "abc" with one zero read as three,
    // the five with two zeros as four. Zeros elsewhere stay, and the registry type is ignored.
    const RawReadCase cases[] = {
        {"own form", REG_SZ, "abc"s, "abc"s},
        {"one terminating zero", REG_SZ, "abc\0"s, "abc"s},
        {"only one zero is dropped", REG_SZ, "abc\0\0"s, "abc\0"s},
        {"zero inside", REG_SZ, "a\0c"s, "a\0c"s},
        {"empty", REG_SZ, ""s, ""s},
        {"type plays no part", REG_BINARY, "xyz"s, "xyz"s},
        {"long with a zero", REG_EXPAND_SZ, LongText(300) + "\0"s, LongText(300)},
    };
    for (const RawReadCase& c : cases) {
        WriteRawValue(SettingsRoot + "DEFAULT", "Last printer", c.Type, c.Stored);
        // Set anew for each case, so a read that succeeds without assigning the text fails, even
        // in the empty case.
        std::string text = "unchanged";
        EXPECT_TRUE(ReadSettingText(HKEY_CURRENT_USER, SettingsRoot + "DEFAULT", "Last printer", text)) << c.Name;
        EXPECT_EQ(text, c.Expected) << c.Name;
    }
}

// Covers both ways a value can be missing: first the key itself, then only the value.
// ReadSettingText returns false and leaves the text alone in both, while ReadSettingOr puts the
// given default there.
TEST_F(SettingsStoreTest, MissingValuesReadAsTheDefault)
{
    std::string text = "unchanged";
    EXPECT_FALSE(ReadSettingText(HKEY_CURRENT_USER, SettingsRoot + "DEFAULT", "Last printer", text));
    EXPECT_EQ(text, "unchanged") << "no key";
    ReadSettingOr(HKEY_CURRENT_USER, SettingsRoot + "DEFAULT", "Last printer", "fallback", text);
    EXPECT_EQ(text, "fallback");

    // Writing another value creates the DEFAULT key, which leads to the second situation.
    WriteSettingText(HKEY_CURRENT_USER, SettingsRoot + "DEFAULT", "Other", "x");
    text = "unchanged";
    EXPECT_FALSE(ReadSettingText(HKEY_CURRENT_USER, SettingsRoot + "DEFAULT", "Last printer", text));
    EXPECT_EQ(text, "unchanged") << "no value";
    ReadSettingOr(HKEY_CURRENT_USER, SettingsRoot + "DEFAULT", "Last printer", "", text);
    EXPECT_EQ(text, "");
}

TEST_F(SettingsStoreTest, FailedWritesAreSilent)
{
    // A null root key makes the registry calls fail; the write must neither throw nor report
    // anything.
    EXPECT_NO_THROW(WriteSettingText(nullptr, SettingsRoot + "DEFAULT", "Last printer", "x"));
    std::string text;
    EXPECT_FALSE(ReadSettingText(nullptr, SettingsRoot + "DEFAULT", "Last printer", text));
    // Makes sure the failed write did not land below the current user's key instead.
    EXPECT_FALSE(KeyExists(SettingsRoot + "DEFAULT"));
}

struct KeyNameCase
{
    const char* Printer;
    const char* Expected;
};

TEST_F(SettingsStoreTest, PrinterKeyNamesReplaceOnlyBackslashes)
{
    // A backslash separates registry keys, so each one becomes an underscore, including both
    // leading ones. Slashes, spaces, letter case and high bytes stay as they are.
    const KeyNameCase cases[] = {
        {"\\\\server\\laser", "__server_laser"},
        {"HP LaserJet 4/5 (Copy 2)", "HP LaserJet 4/5 (Copy 2)"},
        {"Mixed\\Case\x8E", "Mixed_Case\x8E"},
        {"", ""},
    };
    for (const KeyNameCase& c : cases)
        EXPECT_EQ(PrinterKeyName(c.Printer), c.Expected) << c.Printer;
}

TEST_F(SettingsStoreTest, NetworkPrinterKeepsItsOptionsInOneSubkey)
{
    const char* const printer = "\\\\server\\laser";
    TDefaultOptions options;
    options.Copies = 4;
    SavePrinterOptions(printer, options);
    WriteSettingText(HKEY_CURRENT_USER, SettingsRoot + "DEFAULT", "Last printer", printer);

    EXPECT_EQ(ReadStoredValue(SettingsRoot + "DEFAULT\\__server_laser", "Copies").Bytes, "4");
    // Here the name is a value's data and not part of a path, so it keeps its backslashes.
    EXPECT_EQ(ReadStoredValue(SettingsRoot + "DEFAULT", "Last printer").Bytes, printer);
    TDefaultOptions loaded;
    LoadPrinterOptions(printer, loaded);
    EXPECT_EQ(loaded.Copies, 4);
}

// "My jobs only" lives beside the printer's options, each printer its own,
// a connection's in the subkey its name makes (its backslashes cannot
// reach another key); off when missing or not a number, stored as the
// dialogs store their booleans, and kept apart from the options.
TEST_F(SettingsStoreTest, MyJobsOnlyIsKeptPerPrinterBesideItsOptions)
{
    const char* const connection = "\\\\server\\laser";
    for (const char* printer : TestPrinters)
        EXPECT_FALSE(LoadMyJobsOnly(printer)) << printer;

    SaveMyJobsOnly(connection, true);
    SaveMyJobsOnly("Office", false);
    const StoredValue stored = ReadStoredValue(SettingsRoot + "DEFAULT\\__server_laser", "My jobs only");
    EXPECT_EQ(stored.Type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(stored.Bytes, "1");
    EXPECT_EQ(ReadStoredValue(PrinterPath("Office"), "My jobs only").Bytes, "0");
    // This key would exist if the backslashes had been taken as path separators.
    EXPECT_FALSE(KeyExists(SettingsRoot + "DEFAULT\\server"));
    EXPECT_FALSE(ReadStoredValue(SettingsRoot + "DEFAULT", "My jobs only").Found);
    EXPECT_TRUE(LoadMyJobsOnly(connection));
    EXPECT_FALSE(LoadMyJobsOnly("Office"));
    // Nothing was saved for "Laser", so the choice made for the connection ending in "laser" must
    // not show here.
    EXPECT_FALSE(LoadMyJobsOnly("Laser"));

    // Saving the options leaves the choice alone, and the other way round.
    TDefaultOptions options;
    options.Copies = 3;
    SavePrinterOptions(connection, options);
    EXPECT_TRUE(LoadMyJobsOnly(connection));
    TDefaultOptions loaded;
    LoadPrinterOptions(connection, loaded);
    EXPECT_EQ(loaded.Copies, 3);

    // Text that is not a number must load as off, even though "yes" looks like consent.
    WriteRawValue(PrinterPath("Laser"), "My jobs only", REG_SZ, "yes");
    EXPECT_FALSE(LoadMyJobsOnly("Laser"));
}

} // namespace

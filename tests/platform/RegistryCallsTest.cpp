// Conformance tests of the registry calls, built for both targets: against
// our layer, and as a Windows program against the real API (run under Wine
// by the Wine stage). Where Wine 8 differs from what Windows documents, the
// case reports the gap and holds Wine to what it does, so that a Wine that
// is fixed shows; where our layer and Windows NT differ, a comment says who
// does what. The cases of the layer's file and controls are in
// RegistryTest.cpp.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "RegistryTestSupport.h"

namespace {

using namespace RegistryTesting;

class RegistryCalls : public ScratchKeyTest
{
};

// ---------------------------------------------------------------------------
// Keys: create, open, dispositions, paths
// ---------------------------------------------------------------------------

TEST_F(RegistryCalls, CreateReportsWhetherTheKeyIsNewAndMakesTheWholePath)
{
    struct Case
    {
        const char* Path;
        DWORD Disposition;
    };
    const Case cases[] = {
        {"A", REG_CREATED_NEW_KEY},
        {"A", REG_OPENED_EXISTING_KEY},
        {"a", REG_OPENED_EXISTING_KEY},  // names compare without case
        {"B\\C\\D", REG_CREATED_NEW_KEY},  // B and B\C made on the way
        {"b\\c", REG_OPENED_EXISTING_KEY},
        {"B\\C\\D\\", REG_OPENED_EXISTING_KEY},  // trailing backslashes are allowed
        {"B\\C\\D\\\\", REG_OPENED_EXISTING_KEY},
        // Windows NT reads a run of backslashes inside a path as one (so do
        // Wine and our layer); only a leading one is refused.
        {"b\\\\c\\\\\\d", REG_OPENED_EXISTING_KEY},
        {"A\\\\B", REG_CREATED_NEW_KEY},
        // The key itself: it exists, so it is opened (Windows documents
        // lpSubKey as not null; NT takes null as empty, as Wine and we do).
        {"", REG_OPENED_EXISTING_KEY},
        {nullptr, REG_OPENED_EXISTING_KEY},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.Path ? item.Path : "(null)");
        TestKey key;
        DWORD disposition = 0xDEAD;
        ASSERT_EQ(ERROR_SUCCESS, CreateKey(m_main.Get(), item.Path, KEY_ALL_ACCESS, key.Out(), &disposition));
        EXPECT_NE(nullptr, key.Get());
        const bool itself = !item.Path || !*item.Path;
        if (itself && WineGap(std::string("RegCreateKeyExA of the key itself (") + (item.Path ? "\"\"" : "null") +
                              "): reports REG_CREATED_NEW_KEY, where Windows documents REG_OPENED_EXISTING_KEY for "
                              "a key that existed"))
            EXPECT_EQ(DWORD(REG_CREATED_NEW_KEY), disposition);
        else
            EXPECT_EQ(item.Disposition, disposition);
    }
    CHECK_KEY_EXISTS(m_main.Get(), "A\\B", true);
    CHECK_KEY_EXISTS(m_main.Get(), "B", true);
    CHECK_KEY_EXISTS(m_main.Get(), "B\\C", true);

    // The disposition is optional.
    TestKey key;
    EXPECT_EQ(ERROR_SUCCESS, CreateKey(m_main.Get(), "A", KEY_READ, key.Out(), nullptr));
}

TEST_F(RegistryCalls, OpenFindsOnlyExistingKeys)
{
    TestKey made;
    ASSERT_EQ(ERROR_SUCCESS, CreateKey(m_main.Get(), "B\\C", KEY_ALL_ACCESS, made.Out()));
    made.Close();

    struct Case
    {
        const char* Path;
        LSTATUS Status;
    };
    const Case cases[] = {
        {"B", ERROR_SUCCESS},
        {"B\\C", ERROR_SUCCESS},
        {"b\\C\\", ERROR_SUCCESS},
        {"", ERROR_SUCCESS},
        {nullptr, ERROR_SUCCESS},
        {"Missing", ERROR_FILE_NOT_FOUND},
        {"B\\Missing", ERROR_FILE_NOT_FOUND},
        {"B\\C\\D", ERROR_FILE_NOT_FOUND},
        {"B\\\\C", ERROR_SUCCESS},
        {"\\B", ErrorBadPathname},  // Windows NT: ERROR_BAD_PATHNAME
        {"\\", ErrorBadPathname},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.Path ? item.Path : "(null)");
        HKEY key = reinterpret_cast<HKEY>(0x1);
        EXPECT_EQ(item.Status, RegOpenKeyExA(m_main.Get(), item.Path, 0, KEY_READ, &key));
        if (item.Status == ERROR_SUCCESS)
            EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(key));
        else
            EXPECT_EQ(nullptr, key);
    }
    // A bad path does not create anything either.
    HKEY key = reinterpret_cast<HKEY>(0x1);
    EXPECT_EQ(ErrorBadPathname, CreateKey(m_main.Get(), "\\A", KEY_ALL_ACCESS, &key));
    EXPECT_EQ(nullptr, key);
    CHECK_KEY_EXISTS(m_main.Get(), "A", false);
}

TEST_F(RegistryCalls, KeyAndValueNamesKeepTheirFirstSpelling)
{
    TestKey key;
    ASSERT_EQ(ERROR_SUCCESS, CreateKey(m_main.Get(), "MixedCase", KEY_ALL_ACCESS, key.Out()));
    TestKey again;
    ASSERT_EQ(ERROR_SUCCESS, CreateKey(m_main.Get(), "MIXEDCASE", KEY_ALL_ACCESS, again.Out()));
    ASSERT_EQ(ERROR_SUCCESS, SetValue(key.Get(), "Value Name", REG_SZ, "first"));
    ASSERT_EQ(ERROR_SUCCESS, SetValue(again.Get(), "VALUE NAME", REG_SZ, "second"));

    // One value, reached by any spelling; the second set replaced the data.
    CHECK_VALUE(key.Get(), "value name", REG_SZ, "second");
    CHECK_VALUE(again.Get(), "Value Name", REG_SZ, "second");

    EXPECT_EQ(ERROR_SUCCESS, RegDeleteValueA(key.Get(), "vALUE nAME"));
    CHECK_NO_VALUE(key.Get(), "Value Name");
}

// ---------------------------------------------------------------------------
// Handles: invalid, predefined, counted
// ---------------------------------------------------------------------------

TEST_F(RegistryCalls, InvalidHandlesAreRefusedByEveryCall)
{
    HKEY closed = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(m_main.Get(), nullptr, 0, KEY_ALL_ACCESS, &closed));
    ASSERT_EQ(ERROR_SUCCESS, RegCloseKey(closed));

    const HKEY invalid[] = {nullptr, closed, reinterpret_cast<HKEY>(0x12345678)};
    for (HKEY handle : invalid) {
        SCOPED_TRACE(reinterpret_cast<uintptr_t>(handle));
        HKEY key = reinterpret_cast<HKEY>(0x1);
        DWORD size = 4;
        BYTE data[4];
        EXPECT_EQ(ERROR_INVALID_HANDLE, RegOpenKeyExA(handle, "A", 0, KEY_READ, &key));
        // Windows leaves the result undefined on failure (Wine clears it,
        // but for a null handle); our layer always clears it.
        LINUX_ONLY(EXPECT_EQ(nullptr, key));
        EXPECT_EQ(ERROR_INVALID_HANDLE, CreateKey(handle, "A", KEY_ALL_ACCESS, &key));
        EXPECT_EQ(ERROR_INVALID_HANDLE, SetValue(handle, "v", REG_SZ, "x"));
        EXPECT_EQ(ERROR_INVALID_HANDLE, RegQueryValueExA(handle, "v", nullptr, nullptr, data, &size));
        EXPECT_EQ(ERROR_INVALID_HANDLE, RegDeleteValueA(handle, "v"));
        EXPECT_EQ(ERROR_INVALID_HANDLE, RegDeleteKeyA(handle, "A"));
        EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(handle));
    }

    // Predefined keys need no opening, and closing them does nothing.
    EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(HKEY_CURRENT_USER));
    EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(HKEY_LOCAL_MACHINE));
    CHECK_KEY_EXISTS(HKEY_CURRENT_USER, ScratchKey, true);

    // A missing result pointer: Windows NT refuses it; Wine writes through
    // it and faults, which no case can hold it to.
    if (!WineGap("RegOpenKeyExA and RegCreateKeyExA with a null result pointer fault, where Windows NT returns "
                 "ERROR_INVALID_PARAMETER")) {
        EXPECT_EQ(ERROR_INVALID_PARAMETER, RegOpenKeyExA(m_main.Get(), nullptr, 0, KEY_READ, nullptr));
        EXPECT_EQ(ERROR_INVALID_PARAMETER, CreateKey(m_main.Get(), "A", KEY_READ, nullptr));
        CHECK_KEY_EXISTS(m_main.Get(), "A", false);
    }
}

// ---------------------------------------------------------------------------
// Access rights
// ---------------------------------------------------------------------------

TEST_F(RegistryCalls, RightsOfTheHandleDecideWhatItMayDo)
{
    {
        TestKey setup;
        ASSERT_EQ(ERROR_SUCCESS, CreateKey(m_main.Get(), "Access", KEY_ALL_ACCESS, setup.Out()));
        ASSERT_EQ(ERROR_SUCCESS, SetValue(setup.Get(), "v", REG_SZ, "stored"));
    }
    struct Case
    {
        const char* Name;
        REGSAM Access;
        LSTATUS Query;
        LSTATUS Set;  // also what deleting a value gives
    };
    const Case cases[] = {
        {"KEY_READ", KEY_READ, ERROR_SUCCESS, ERROR_ACCESS_DENIED},
        {"KEY_WRITE", KEY_WRITE, ERROR_ACCESS_DENIED, ERROR_SUCCESS},
        {"KEY_ALL_ACCESS", KEY_ALL_ACCESS, ERROR_SUCCESS, ERROR_SUCCESS},
        {"KEY_QUERY_VALUE", KEY_QUERY_VALUE, ERROR_SUCCESS, ERROR_ACCESS_DENIED},
        {"KEY_SET_VALUE", KEY_SET_VALUE, ERROR_ACCESS_DENIED, ERROR_SUCCESS},
        {"none", 0, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
        {"GENERIC_READ", 0x80000000u, ERROR_SUCCESS, ERROR_ACCESS_DENIED},
        {"GENERIC_WRITE", 0x40000000u, ERROR_ACCESS_DENIED, ERROR_SUCCESS},
        {"MAXIMUM_ALLOWED", 0x02000000u, ERROR_SUCCESS, ERROR_SUCCESS},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.Name);
        for (bool byCreate : {false, true}) {
            SCOPED_TRACE(byCreate ? "RegCreateKeyExA" : "RegOpenKeyExA");
            TestKey key;
            ASSERT_EQ(ERROR_SUCCESS, byCreate ? CreateKey(m_main.Get(), "Access", item.Access, key.Out())
                                              : RegOpenKeyExA(m_main.Get(), "Access", 0, item.Access, key.Out()));
            BYTE data[16];
            DWORD size = sizeof data;
            EXPECT_EQ(item.Query, RegQueryValueExA(key.Get(), "v", nullptr, nullptr, data, &size));
            size = 0;
            EXPECT_EQ(item.Query, RegQueryValueExA(key.Get(), "v", nullptr, nullptr, nullptr, &size));
            EXPECT_EQ(item.Set, SetValue(key.Get(), "v", REG_SZ, "stored"));
            EXPECT_EQ(item.Set, SetValue(key.Get(), "other", REG_SZ, "x"));
            EXPECT_EQ(item.Set, RegDeleteValueA(key.Get(), "other"));
            // Subkeys need no right on the handle: Windows checks them
            // against the keys' own security, which lets their owner in.
            TestKey below;
            EXPECT_EQ(ERROR_SUCCESS, CreateKey(key.Get(), "Below", KEY_READ, below.Out()));
            below.Close();
            EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyA(key.Get(), "Below"));
        }
    }
    TestKey check;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(m_main.Get(), "Access", 0, KEY_READ, check.Out()));
    CHECK_VALUE(check.Get(), "v", REG_SZ, "stored");
    CHECK_NO_VALUE(check.Get(), "other");
}

// ---------------------------------------------------------------------------
// Values: queries, sizes, the default value
// ---------------------------------------------------------------------------

TEST_F(RegistryCalls, QueriesReportSizesAndNeverWritePastTheBuffer)
{
    TestKey key;
    ASSERT_EQ(ERROR_SUCCESS, CreateKey(m_main.Get(), "Values", KEY_ALL_ACCESS, key.Out()));
    // Stored as the plug-in stores texts: the length, no terminating zero.
    ASSERT_EQ(ERROR_SUCCESS, SetValue(key.Get(), "Text", REG_SZ, "FullString"));
    ASSERT_EQ(ERROR_SUCCESS, SetValue(key.Get(), "Binary", REG_BINARY, "FullString"));
    ASSERT_EQ(ERROR_SUCCESS, SetValue(key.Get(), "Terminated", REG_SZ, std::string("FullString", 11)));

    struct Case
    {
        const char* Name;
        bool WithBuffer;
        DWORD Given;
        LSTATUS Status;
        DWORD Size;
        DWORD Type;
        const char* Data;       // the bytes expected in the buffer, or null: untouched
        size_t DataLength;
    };
    const Case cases[] = {
        // A size query, whatever size is passed in.
        {"Text", false, 0, ERROR_SUCCESS, 10, REG_SZ, nullptr, 0},
        {"Text", false, 999, ERROR_SUCCESS, 10, REG_SZ, nullptr, 0},
        // Too small: the size needed, the buffer untouched (Windows leaves it
        // undefined).
        {"Text", true, 0, ERROR_MORE_DATA, 10, REG_SZ, nullptr, 0},
        {"Text", true, 9, ERROR_MORE_DATA, 10, REG_SZ, nullptr, 0},
        // Just fitting: no terminator is added.
        {"Text", true, 10, ERROR_SUCCESS, 10, REG_SZ, "FullString", 10},
        // With room, Windows NT adds a zero byte after a string that lacks
        // one, without counting it.
        {"Text", true, 11, ERROR_SUCCESS, 10, REG_SZ, "FullString\0", 11},
        {"Text", true, 255, ERROR_SUCCESS, 10, REG_SZ, "FullString\0", 11},
        // Binary data gets nothing added.
        {"Binary", true, 11, ERROR_SUCCESS, 10, REG_BINARY, "FullString", 10},
        // A string stored with its terminator has it counted.
        {"Terminated", true, 10, ERROR_MORE_DATA, 11, REG_SZ, nullptr, 0},
        {"Terminated", true, 12, ERROR_SUCCESS, 11, REG_SZ, "FullString\0", 11},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(std::string(item.Name) + " given " + std::to_string(item.Given) +
                     (item.WithBuffer ? "" : " without buffer"));
        std::vector<BYTE> buffer(300, Poison);
        DWORD size = item.Given;
        DWORD type = 0xDEAD;
        EXPECT_EQ(item.Status,
                  RegQueryValueExA(key.Get(), item.Name, nullptr, &type, item.WithBuffer ? buffer.data() : nullptr,
                                   &size));
        EXPECT_EQ(item.Size, size);
        EXPECT_EQ(item.Type, type);
        const std::string expected = item.Data ? std::string(item.Data, item.DataLength) : std::string();
        EXPECT_EQ(Printable(expected), Printable(std::string(buffer.begin(), buffer.begin() + expected.size())));
        for (size_t index = expected.size(); index < buffer.size(); ++index)
            ASSERT_EQ(Poison, buffer[index]) << "byte " << index << " written";
    }

    // Type and size may both be left out: then only the existence counts.
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key.Get(), "Text", nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExA(key.Get(), "Missing", nullptr, nullptr, nullptr, nullptr));
    // A buffer without a size, or a reserved word, is a bad call.
    BYTE data[16];
    DWORD reserved = 0;
    DWORD size = sizeof data;
    EXPECT_EQ(ERROR_INVALID_PARAMETER, RegQueryValueExA(key.Get(), "Text", nullptr, nullptr, data, nullptr));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, RegQueryValueExA(key.Get(), "Text", &reserved, nullptr, data, &size));
    CHECK_NO_VALUE(key.Get(), "Missing");
    // Null data with a size is refused (Windows NT: ERROR_NOACCESS); none
    // with no size is an empty value.
    EXPECT_EQ(ErrorNoAccess, RegSetValueExA(key.Get(), "Null", 0, REG_BINARY, nullptr, 4));
    CHECK_NO_VALUE(key.Get(), "Null");
    EXPECT_EQ(ERROR_SUCCESS, RegSetValueExA(key.Get(), "Null", 0, REG_BINARY, nullptr, 0));
    CHECK_VALUE(key.Get(), "Null", REG_BINARY, "");
}

// Windows asks for the size of a text value to count its terminator. A
// caller that leaves it out but has it in memory just past the count gets
// it stored anyway by NT's RegSetValueExA (so the value reads back one byte
// longer), as Wine does too; a text with anything else behind it is stored
// as counted. Our layer stores what is counted, always: it does not read
// past the caller's count (a known difference, reported as such).
TEST_F(RegistryCalls, ATerminatorJustPastTheCountOfATextIsStoredToo)
{
    TestKey key;
    ASSERT_EQ(ERROR_SUCCESS, CreateKey(m_main.Get(), "Values", KEY_ALL_ACCESS, key.Out()));
    struct Case
    {
        const char* Name;
        DWORD Type;
        std::string Memory;  // what lies at the data pointer
        DWORD Count;
        std::string Stored;
    };
    const Case cases[] = {
        {"text, zero behind", REG_SZ, std::string("Text\0", 5), 4, std::string("Text\0", 5)},
        {"text, other byte behind", REG_SZ, "TextX", 4, "Text"},
        {"text counted whole", REG_SZ, std::string("Text\0", 5), 5, std::string("Text\0", 5)},
        {"text ending in zero, zero behind", REG_SZ, std::string("Te\0\0", 4), 3, std::string("Te\0", 3)},
        {"expandable text", REG_EXPAND_SZ, std::string("%X%\0", 4), 3, std::string("%X%\0", 4)},
        {"list of texts", REG_MULTI_SZ, std::string("a\0b\0", 4), 3, std::string("a\0b\0", 4)},
        {"binary, zero behind", REG_BINARY, std::string("Data\0", 5), 4, "Data"},
        {"number, zero behind", REG_DWORD, std::string("\1\2\3\4\0", 5), 4, "\1\2\3\4"},
        {"empty text", REG_SZ, std::string("\0", 1), 0, ""},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.Name);
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key.Get(), item.Name, 0, item.Type,
                                                reinterpret_cast<const BYTE*>(item.Memory.data()), item.Count));
#ifndef _WIN32
        if (item.Stored.size() != item.Count) {
            ReportKnownGap("our layer", std::string("RegSetValueExA, ") + item.Name +
                                            ": stores the count given, where Windows NT stores the zero behind it");
            CHECK_VALUE(key.Get(), item.Name, item.Type, item.Memory.substr(0, item.Count));
            continue;
        }
#endif
        CHECK_VALUE(key.Get(), item.Name, item.Type, item.Stored);
    }
}

TEST_F(RegistryCalls, NullAndEmptyNamesAreTheDefaultValue)
{
    TestKey key;
    ASSERT_EQ(ERROR_SUCCESS, CreateKey(m_main.Get(), "Values", KEY_ALL_ACCESS, key.Out()));
    // A new key has no default value (Windows NT).
    CHECK_NO_VALUE(key.Get(), nullptr);
    CHECK_NO_VALUE(key.Get(), "");

    struct Case
    {
        const char* SetName;
        const char* Data;
    };
    const Case cases[] = {{nullptr, "by null"}, {"", "by empty"}, {nullptr, "by null again"}};
    for (const Case& item : cases) {
        SCOPED_TRACE(item.Data);
        ASSERT_EQ(ERROR_SUCCESS, SetValue(key.Get(), item.SetName, REG_SZ, item.Data));
        CHECK_VALUE(key.Get(), nullptr, REG_SZ, item.Data);
        CHECK_VALUE(key.Get(), "", REG_SZ, item.Data);
    }
    // "@" is a name like any other, not the default.
    CHECK_NO_VALUE(key.Get(), "@");
    ASSERT_EQ(ERROR_SUCCESS, SetValue(key.Get(), "@", REG_SZ, "at"));
    CHECK_VALUE(key.Get(), "@", REG_SZ, "at");
    CHECK_VALUE(key.Get(), "", REG_SZ, "by null again");

    EXPECT_EQ(ERROR_SUCCESS, RegDeleteValueA(key.Get(), ""));
    CHECK_NO_VALUE(key.Get(), nullptr);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteValueA(key.Get(), nullptr));
    CHECK_VALUE(key.Get(), "@", REG_SZ, "at");
}

// ---------------------------------------------------------------------------
// Deleting keys and values
// ---------------------------------------------------------------------------

TEST_F(RegistryCalls, OnlyKeysWithoutSubkeysCanBeDeleted)
{
    TestKey sub;
    ASSERT_EQ(ERROR_SUCCESS, CreateKey(m_main.Get(), "Deleted\\Sub", KEY_ALL_ACCESS, sub.Out()));
    ASSERT_EQ(ERROR_SUCCESS, SetValue(sub.Get(), "v", REG_SZ, "x"));

    struct Case
    {
        HKEY Parent;
        const char* Path;
        LSTATUS Status;
    };
    const Case cases[] = {
        {m_main.Get(), "Deleted", ERROR_ACCESS_DENIED},  // it has a subkey
        {m_main.Get(), "Missing", ERROR_FILE_NOT_FOUND},
        {m_main.Get(), "Deleted\\Missing", ERROR_FILE_NOT_FOUND},
        {m_main.Get(), nullptr, ERROR_INVALID_PARAMETER},
        {HKEY_CURRENT_USER, "", ERROR_ACCESS_DENIED},  // a root
        {m_main.Get(), "deleted\\SUB", ERROR_SUCCESS},
        {m_main.Get(), "Deleted\\Sub", ERROR_FILE_NOT_FOUND},
        {m_main.Get(), "Deleted", ERROR_SUCCESS},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.Path ? item.Path : "(null)");
        EXPECT_EQ(item.Status, RegDeleteKeyA(item.Parent, item.Path));
    }
    CHECK_KEY_EXISTS(m_main.Get(), "Deleted", false);

    // An empty path deletes the key of the handle itself.
    TestKey self;
    ASSERT_EQ(ERROR_SUCCESS, CreateKey(m_main.Get(), "A", KEY_READ, self.Out()));
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyA(self.Get(), ""));
    CHECK_KEY_EXISTS(m_main.Get(), "A", false);
}

TEST_F(RegistryCalls, HandlesToADeletedKeyReportItDeleted)
{
    TestKey doomed, other;
    ASSERT_EQ(ERROR_SUCCESS, CreateKey(m_main.Get(), "Deleted", KEY_ALL_ACCESS, doomed.Out()));
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(m_main.Get(), "Deleted", 0, KEY_ALL_ACCESS, other.Out()));
    ASSERT_EQ(ERROR_SUCCESS, SetValue(doomed.Get(), "v", REG_SZ, "x"));
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyA(m_main.Get(), "Deleted"));

    // Even a new key of the same name is not the one the handles were to.
    TestKey reborn;
    DWORD disposition = 0;
    ASSERT_EQ(ERROR_SUCCESS, CreateKey(m_main.Get(), "Deleted", KEY_ALL_ACCESS, reborn.Out(), &disposition));
    EXPECT_EQ(DWORD(REG_CREATED_NEW_KEY), disposition);
    CHECK_NO_VALUE(reborn.Get(), "v");

    for (HKEY handle : {doomed.Get(), other.Get()}) {
        BYTE data[4];
        DWORD size = sizeof data;
        HKEY key = reinterpret_cast<HKEY>(0x1);
        EXPECT_EQ(ERROR_KEY_DELETED, RegQueryValueExA(handle, "v", nullptr, nullptr, data, &size));
        EXPECT_EQ(ERROR_KEY_DELETED, SetValue(handle, "v", REG_SZ, "y"));
        EXPECT_EQ(ERROR_KEY_DELETED, RegDeleteValueA(handle, "v"));
        EXPECT_EQ(ERROR_KEY_DELETED, RegOpenKeyExA(handle, nullptr, 0, KEY_READ, &key));
        EXPECT_EQ(nullptr, key);
        EXPECT_EQ(ERROR_KEY_DELETED, CreateKey(handle, "Sub", KEY_ALL_ACCESS, &key));
        EXPECT_EQ(ERROR_KEY_DELETED, RegDeleteKeyA(handle, ""));
    }
    CHECK_NO_VALUE(reborn.Get(), "v");
    CHECK_KEY_EXISTS(reborn.Get(), "Sub", false);
    // Closing them still works (TestKey checks it).
}

} // namespace

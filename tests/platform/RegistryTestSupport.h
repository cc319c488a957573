// Helpers of the registry tests, in the manner of the usual registry
// conformance suites: every test works below one scratch key of
// HKEY_CURRENT_USER, deleted before and after it; checks that read a value
// take the caller's line; buffers are filled with a poison byte so that a
// write of one byte too many shows. Nothing here uses the layer's own
// controls, so that the shared cases build for Windows too.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Conformance.h"

namespace RegistryTesting {

inline const char ScratchKey[] = "Software\\QuilletRegistryTest";
constexpr BYTE Poison = 0xBD;
constexpr LSTATUS ErrorBadPathname = 161;
constexpr LSTATUS ErrorNoAccess = 998;

// A key name holding every byte but zero and the backslash.
inline std::string AllByteKeyName()
{
    std::string name;
    for (int byte = 1; byte < 256; ++byte)
        if (byte != '\\')
            name += static_cast<char>(byte);
    return name;
}

// Every subkey (below the scratch key) that some test creates, parents
// first, so that deleting them in reverse order empties the scratch key.
inline std::vector<std::string> ScratchSubkeys()
{
    std::vector<std::string> keys = {"A", "A\\B", "B", "B\\C", "B\\C\\D", "MixedCase", "Access", "Access\\Below",
                                     "Values", "Shared", "Deleted", "Deleted\\Sub", "Keep", "Keep\\Leaf",
                                     "Name %41 [x] \"q\" ;", AllByteKeyName()};
    for (int thread = 0; thread < 8; ++thread)
        keys.push_back("Thread " + std::to_string(thread));
    return keys;
}

// Deletes the scratch key and all the subkeys the tests use; a missing key
// is fine.
inline void DeleteScratchTree()
{
    const std::vector<std::string> keys = ScratchSubkeys();
    for (auto key = keys.rbegin(); key != keys.rend(); ++key)
        RegDeleteKeyA(HKEY_CURRENT_USER, (std::string(ScratchKey) + "\\" + *key).c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, ScratchKey);
}

// Owns a key handle for one test and closes it on every way out.
class TestKey
{
public:
    TestKey() = default;
    ~TestKey() { Close(); }
    TestKey(const TestKey&) = delete;
    TestKey& operator=(const TestKey&) = delete;

    HKEY Get() const { return m_key; }
    HKEY* Out()
    {
        Close();
        return &m_key;
    }
    void Close()
    {
        if (m_key) {
            EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(m_key));
        }
        m_key = nullptr;
    }

private:
    HKEY m_key = nullptr;
};

inline LSTATUS CreateKey(HKEY parent, const char* path, REGSAM access, HKEY* result, DWORD* disposition = nullptr)
{
    return RegCreateKeyExA(parent, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, result, disposition);
}

// SetValue: stores exactly the bytes given. They are handed over with a
// byte other than zero behind them, so that Windows NT's rule for a text
// whose terminator lies just past the count (RegSetValueExA stores that
// zero too) does not apply; the terminator case passes a pointer itself.
inline LSTATUS SetValue(HKEY key, const char* name, DWORD type, const std::string& bytes)
{
    std::vector<BYTE> data(bytes.begin(), bytes.end());
    data.push_back('G');
    return RegSetValueExA(key, name, 0, type, data.data(), static_cast<DWORD>(bytes.size()));
}

// Bytes of a deterministic pattern.
inline std::string Pattern(size_t length, unsigned seed)
{
    std::string bytes(length, '\0');
    unsigned state = seed * 2654435761u + 1;
    for (char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 23);
    }
    return bytes;
}

inline std::string Printable(const std::string& bytes)
{
    std::string text;
    char hex[8];
    for (unsigned char byte : bytes) {
        if (byte >= 0x20 && byte < 0x7F) {
            text += static_cast<char>(byte);
        } else {
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            text += hex;
        }
    }
    return text.size() > 200 ? text.substr(0, 200) + "..." : text;
}

// CheckValue: the value reads back as exactly type and bytes: by a size
// query, into a buffer one byte short (ERROR_MORE_DATA, buffer untouched),
// and into an exact-size buffer (nothing written past the data).
inline void CheckValue(int line, HKEY key, const char* name, DWORD type, const std::string& bytes)
{
    testing::ScopedTrace trace(__FILE__, line, std::string("value ") + (name ? Printable(name) : "(null)"));
    const DWORD length = static_cast<DWORD>(bytes.size());

    DWORD kind = 0xDEAD;
    DWORD size = 0xDEAD;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, name, nullptr, &kind, nullptr, &size));
    EXPECT_EQ(type, kind);
    EXPECT_EQ(length, size);

    std::vector<BYTE> buffer(length + 2, Poison);
    if (length > 0) {
        kind = 0xDEAD;
        size = length - 1;
        EXPECT_EQ(ERROR_MORE_DATA, RegQueryValueExA(key, name, nullptr, &kind, buffer.data(), &size));
        EXPECT_EQ(type, kind);
        EXPECT_EQ(length, size);
        EXPECT_EQ(std::vector<BYTE>(length + 2, Poison), buffer) << "buffer written on ERROR_MORE_DATA";
    }

    kind = 0xDEAD;
    size = length;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, name, nullptr, &kind, buffer.data(), &size));
    EXPECT_EQ(type, kind);
    EXPECT_EQ(length, size);
    EXPECT_EQ(Printable(bytes), Printable(std::string(buffer.begin(), buffer.begin() + length)));
    EXPECT_EQ(Poison, buffer[length]) << "byte written past the data";
}
#define CHECK_VALUE(key, name, type, bytes) CheckValue(__LINE__, key, name, type, bytes)

// CheckNoValue: the value does not exist, and a failed query touches
// nothing it was given.
inline void CheckNoValue(int line, HKEY key, const char* name)
{
    testing::ScopedTrace trace(__FILE__, line, std::string("value ") + (name ? name : "(null)"));
    DWORD kind = 0xDEAD;
    DWORD size = 4;
    BYTE buffer[4] = {Poison, Poison, Poison, Poison};
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExA(key, name, nullptr, &kind, buffer, &size));
    // Windows leaves the type undefined then (NT and Wine write REG_NONE);
    // our layer leaves it alone.
    LINUX_ONLY(EXPECT_EQ(0xDEADu, kind));
    EXPECT_EQ(4u, size);
    EXPECT_EQ(Poison, buffer[0]);
}
#define CHECK_NO_VALUE(key, name) CheckNoValue(__LINE__, key, name)

// CheckKeyExists: the key opens (true) or is missing (false).
inline void CheckKeyExists(int line, HKEY parent, const char* path, bool exists)
{
    testing::ScopedTrace trace(__FILE__, line, std::string("key ") + path);
    HKEY key = reinterpret_cast<HKEY>(0x1);
    LSTATUS status = RegOpenKeyExA(parent, path, 0, KEY_READ, &key);
    EXPECT_EQ(exists ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND, status);
    if (status == ERROR_SUCCESS)
        RegCloseKey(key);
    else
        EXPECT_EQ(nullptr, key) << "result not cleared on failure";
}
#define CHECK_KEY_EXISTS(parent, path, exists) CheckKeyExists(__LINE__, parent, path, exists)

// The fixture: the scratch key, made empty before each test and deleted
// after it.
class ScratchKeyTest : public testing::Test
{
protected:
    void SetUp() override
    {
        DeleteScratchTree();
        ASSERT_EQ(ERROR_SUCCESS, CreateKey(HKEY_CURRENT_USER, ScratchKey, KEY_ALL_ACCESS, m_main.Out()));
    }
    void TearDown() override
    {
        m_main.Close();
        DeleteScratchTree();
        CHECK_KEY_EXISTS(HKEY_CURRENT_USER, ScratchKey, false);
    }

    TestKey m_main;
};

} // namespace RegistryTesting

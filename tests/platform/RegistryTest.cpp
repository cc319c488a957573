// Tests of the registry's file and of the layer's own controls, Linux only:
// persistence, the file's location and text form, other writers, damaged
// files, failed writes, crashes, processes and threads, the count of open
// keys. The calls' conformance cases, built for Windows too, are in
// RegistryCallsTest.cpp; both share the scratch key and the checks of
// RegistryTestSupport.h.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "PlatformControl.h"
#include "RegistryTestSupport.h"
#include "ScratchFolder.h"
#include "TestTime.h"

namespace {

using namespace RegistryTesting;

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------

// Whether the address sanitizer is built in (g++ says so one way, clang
// the other).
#if defined(__SANITIZE_ADDRESS__)
constexpr bool AddressSanitizerBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool AddressSanitizerBuild = true;
#else
constexpr bool AddressSanitizerBuild = false;
#endif
#else
constexpr bool AddressSanitizerBuild = false;
#endif

// A path of count levels named "k", each with its backslash in front.
std::string Levels(size_t count)
{
    // Levels(2) gives "\k\k", which fits straight behind a root name in a section line of the
    // file. Callers that need a path relative to a key cut the first backslash off with substr(1).
    std::string path;
    for (size_t level = 0; level < count; ++level)
        path += "\\k";
    return path;
}

// Read in binary, so line ends arrive as they are on disk. A file that cannot be opened gives an
// empty string, the same as an empty file; where that difference matters the tests ask FileExists.
std::string ReadFileText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// True for a directory too, and false for whatever reason stat fails, not just for a missing file.
bool FileExists(const std::string& path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0;
}

// Writes a file the way another writer would: whole, then renamed in place.
void ReplaceFileText(const std::string& path, const std::string& text)
{
    // Placed beside the target, so that the rename stays within one file system and swaps the
    // whole file in one step.
    const std::string temporary = path + ".other";
    {
        // The inner block ends the stream's life before the rename, so its buffered text has been
        // written out by then.
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << text;
    }
    // A failed ASSERT leaves just this helper. The calling test goes on, although it is then
    // marked as failed.
    ASSERT_EQ(0, std::rename(temporary.c_str(), path.c_str()));
}

// The file in force when no RegistryFileScope is alive. Tests that switch files compare the
// current path with this one at the end, to show that the switch was undone.
std::string ProgramRegistryFile()
{
    return TestScratchDirectory() + "/registry.txt";
}

// Points the registry at another file for one test, and back at the
// program's own file (from the environment) on every way out.
class RegistryFileScope
{
public:
    // Uses EXPECT, since a constructor cannot use the fatal assertions of googletest.
    explicit RegistryFileScope(const std::string& path) { EXPECT_TRUE(PlatformSetRegistryFile(path.c_str())); }
    // Goes back to the program's file and not to the one in force before, so an inner scope that
    // ends does not bring back the file of an outer one. A TestKey declared after the scope is
    // closed before this switch.
    ~RegistryFileScope() { PlatformSetRegistryFile(nullptr); }
    RegistryFileScope(const RegistryFileScope&) = delete;
    RegistryFileScope& operator=(const RegistryFileScope&) = delete;
};

// Reloads the current file from disk: what a fresh process would see.
void ReloadRegistry()
{
    // The call returns the size needed when the buffer is too small, so a result below sizeof path
    // shows that the whole path was delivered.
    char path[4096];
    ASSERT_LT(PlatformGetRegistryFile(path, sizeof path), sizeof path);
    // Setting the path already in use drops the copy in memory. Handles stay usable when their key
    // is in the file, and many tests go on with the ones they opened before.
    ASSERT_TRUE(PlatformSetRegistryFile(path));
}

class RegistryTest : public ScratchKeyTest
{
protected:
    // The scratch file directory of one test, made fresh.
    std::string FreshDirectory(const std::string& name)
    {
        // The directory is emptied first, so that files of an earlier run are not read as part of
        // this test.
        const std::string directory = TestScratchDirectory() + "/" + name;
        std::filesystem::remove_all(directory);
        std::filesystem::create_directories(directory);
        return directory;
    }
};

// ---------------------------------------------------------------------------
// Names and handles as the file and the counters see them
// ---------------------------------------------------------------------------

TEST_F(RegistryTest, NamesKeepTheirFirstSpellingInTheFile)
{
    TestKey key;
    ASSERT_EQ(ERROR_SUCCESS, CreateKey(m_main.Get(), "MixedCase", KEY_ALL_ACCESS, key.Out()));
    TestKey again;
    ASSERT_EQ(ERROR_SUCCESS, CreateKey(m_main.Get(), "MIXEDCASE", KEY_ALL_ACCESS, again.Out()));
    ASSERT_EQ(ERROR_SUCCESS, SetValue(key.Get(), "Value Name", REG_SZ, "first"));
    ASSERT_EQ(ERROR_SUCCESS, SetValue(again.Get(), "VALUE NAME", REG_SZ, "second"));

    const std::string text = ReadFileText(ProgramRegistryFile());
    EXPECT_NE(std::string::npos, text.find("\\QuilletRegistryTest\\MixedCase]\n\"Value Name\"=sz:\"second\"\n"))
        << text;
    EXPECT_EQ(std::string::npos, text.find("MIXEDCASE")) << text;
    EXPECT_EQ(std::string::npos, text.find("VALUE NAME")) << text;
}

TEST_F(RegistryTest, OpenKeysAreCountedUntilClosed)
{
    // Counts are taken relative to this, because m_main is already open and adds to the total.
    const DWORD baseline = PlatformOpenRegistryKeys();
    TestKey created, opened, openedAgain, root;
    ASSERT_EQ(ERROR_SUCCESS, CreateKey(m_main.Get(), "A", KEY_ALL_ACCESS, created.Out()));
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(m_main.Get(), "A", 0, KEY_READ, opened.Out()));
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(m_main.Get(), "a", 0, KEY_READ, openedAgain.Out()));
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, nullptr, 0, KEY_READ, root.Out()));
    // Four are open: one from the create and three from opens. Opening HKEY_CURRENT_USER with a
    // null path gives an ordinary handle that counts, although the predefined key itself does not.
    EXPECT_EQ(baseline + 4, PlatformOpenRegistryKeys());
    // Every open gives its own handle.
    EXPECT_NE(opened.Get(), openedAgain.Get());
    EXPECT_NE(created.Get(), opened.Get());

    // Failed opens and predefined keys are not counted.
    HKEY key;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExA(m_main.Get(), "Missing", 0, KEY_READ, &key));
    EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(HKEY_CURRENT_USER));
    EXPECT_EQ(baseline + 4, PlatformOpenRegistryKeys());

    // A handle to a deleted key counts until it is closed.
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyA(m_main.Get(), "A"));
    EXPECT_EQ(baseline + 4, PlatformOpenRegistryKeys());
    created.Close();
    opened.Close();
    // The two left are openedAgain, which still refers to the deleted key, and root.
    EXPECT_EQ(baseline + 2, PlatformOpenRegistryKeys());
    openedAgain.Close();
    root.Close();
    EXPECT_EQ(baseline, PlatformOpenRegistryKeys());
}

// ---------------------------------------------------------------------------
// Exact bytes, in memory and through the file
// ---------------------------------------------------------------------------

std::string AllByteValues()
{
    // Unlike AllByteKeyName this includes zero and the backslash, because data is passed with its
    // length and has no separators.
    std::string bytes;
    for (int byte = 0; byte < 256; ++byte)
        bytes += static_cast<char>(byte);
    return bytes;
}

TEST_F(RegistryTest, EveryByteRoundTripsThroughMemoryAndTheFile)
{
    struct Case
    {
        std::string Key;
        std::string Name;
        DWORD Type;
        std::string Data;
    };
    const std::string specialKey = "Name %41 [x] \"q\" ;";
    const std::string allBytes = AllByteValues();
    const std::string allBytesReversed(allBytes.rbegin(), allBytes.rend());
    const Case cases[] = {
        {"Values", "all bytes", REG_SZ, allBytes},
        {"Values", "all bytes binary", REG_BINARY, allBytes},
        {"Values", "all bytes reversed", REG_SZ, allBytesReversed},
        {"Values", "300 bytes", REG_SZ, Pattern(300, 1)},
        {"Values", "70000 bytes", REG_BINARY, Pattern(70000, 2)},
        {"Values", "empty text", REG_SZ, ""},
        {"Values", "empty binary", REG_BINARY, ""},
        {"Values", "zeros", REG_SZ, std::string(5, '\0')},
        {"Values", "escapes", REG_SZ, "\"quoted\" \\back\\ \\x41 %41 [x] ; @=sz:\"\r\n\t"},
        {"Values", "dword", REG_DWORD, std::string("\x2A\x00\x00\x80", 4)},
        {"Values", "short dword", REG_DWORD, std::string("\x2A\x00\x01", 3)},
        {"Values", "multi", REG_MULTI_SZ, std::string("one\0two\0\0", 9)},
        {"Values", "expand", REG_EXPAND_SZ, "%PATH%\\x"},
        {"Values", "qword", 11, Pattern(8, 3)},
        {"Values", "other type", 0x12345678u, "x"},
        {"Values", "largest type", 0xFFFFFFFFu, "y"},
        {"Values", "none", REG_NONE, "z"},
        {"Values", AllByteKeyName(), REG_SZ, "a name of every byte"},
        {"Values", "\"=sz:\"", REG_SZ, "a name that looks like a line"},
        {"Values", "@", REG_SZ, "a name like the default value's mark"},
        {specialKey, "in a key with marks", REG_SZ, "1"},
        {AllByteKeyName(), "in a key of every byte", REG_SZ, "2"},
    };
    for (const Case& item : cases) {
        TestKey key;
        ASSERT_EQ(ERROR_SUCCESS, CreateKey(m_main.Get(), item.Key.c_str(), KEY_ALL_ACCESS, key.Out()));
        ASSERT_EQ(ERROR_SUCCESS, SetValue(key.Get(), item.Name.c_str(), item.Type, item.Data));
    }
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "in memory" : "read back from the file");
        if (pass == 1)
            ReloadRegistry();
        for (const Case& item : cases) {
            SCOPED_TRACE(Printable(item.Key) + " / " + Printable(item.Name));
            TestKey key;
            ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(m_main.Get(), item.Key.c_str(), 0, KEY_READ, key.Out()));
            CHECK_VALUE(key.Get(), item.Name.c_str(), item.Type, item.Data);
        }
    }

    // The file is text: one line per value, printable ASCII only.
    const std::string text = ReadFileText(ProgramRegistryFile());
    EXPECT_EQ(0u, text.rfind("QuilletRegistry 1\n", 0));
    for (unsigned char byte : text)
        ASSERT_TRUE(byte == '\n' || (byte >= 0x20 && byte < 0x7F)) << "raw byte " << int(byte) << " in the file";
    EXPECT_NE(std::string::npos, text.find("\"dword\"=dword:8000002A\n")) << text;
    EXPECT_NE(std::string::npos, text.find("\"short dword\"=dword:\"*\\x00\\x01\"\n")) << text;
    EXPECT_NE(std::string::npos, text.find("\"other type\"=305419896:\"x\"\n")) << text;
    const std::string section = "[HKEY_CURRENT_USER\\Software\\QuilletRegistryTest\\Name %2541 %5Bx%5D \"q\" ;]";
    EXPECT_NE(std::string::npos, text.find(section)) << text;
}

// ---------------------------------------------------------------------------
// The file: persistence, location, other writers
// ---------------------------------------------------------------------------

TEST_F(RegistryTest, SwitchingFilesDropsMemoryAndReloadsFromDisk)
{
    const std::string directory = FreshDirectory("switch");
    const std::string first = directory + "/first.txt";
    const std::string second = directory + "/second.txt";
    {
        RegistryFileScope scope(first);
        TestKey key;
        ASSERT_EQ(ERROR_SUCCESS, CreateKey(HKEY_CURRENT_USER, "Software\\Persist", KEY_ALL_ACCESS, key.Out()));
        ASSERT_EQ(ERROR_SUCCESS, SetValue(key.Get(), "v", REG_SZ, "in first"));
        // Set straight on a predefined key, so the file holds values of both roots and has to keep
        // them apart.
        ASSERT_EQ(ERROR_SUCCESS, SetValue(HKEY_LOCAL_MACHINE, "machine", REG_DWORD, std::string("\1\0\0\0", 4)));

        // Another file: nothing of the first, and the handle's key is not
        // there.
        ASSERT_TRUE(PlatformSetRegistryFile(second.c_str()));
        CHECK_KEY_EXISTS(HKEY_CURRENT_USER, "Software\\Persist", false);
        CHECK_NO_VALUE(HKEY_LOCAL_MACHINE, "machine");
        // The handle itself is still open, but its key is looked up in the file now in force,
        // which does not have it.
        EXPECT_EQ(ERROR_KEY_DELETED, SetValue(key.Get(), "v", REG_SZ, "lost"));
        // The calls since the switch were reads and one refused set. A file is written by the
        // first change that succeeds.
        EXPECT_FALSE(FileExists(second)) << "reading alone wrote a file";

        // Back to the first: everything as it was written.
        ASSERT_TRUE(PlatformSetRegistryFile(first.c_str()));
        // A fresh holder opens the key under another spelling, which shows that names read from
        // the file compare without case as well.
        TestKey again;
        ASSERT_EQ(ERROR_SUCCESS,
                  RegOpenKeyExA(HKEY_CURRENT_USER, "software\\persist", 0, KEY_ALL_ACCESS, again.Out()));
        CHECK_VALUE(again.Get(), "v", REG_SZ, "in first");
        CHECK_VALUE(HKEY_LOCAL_MACHINE, "machine", REG_DWORD, std::string("\1\0\0\0", 4));

        // A handle survives a switch to a file that has its key.
        ReplaceFileText(second, ReadFileText(first));
        ASSERT_TRUE(PlatformSetRegistryFile(second.c_str()));
        CHECK_VALUE(again.Get(), "v", REG_SZ, "in first");
        // Goes to the second file, the one in force. Both files are read directly after the block
        // to show that the first one did not get the value.
        ASSERT_EQ(ERROR_SUCCESS, SetValue(again.Get(), "w", REG_SZ, "kept"));
    }
    EXPECT_NE(std::string::npos, ReadFileText(second).find("\"w\"=sz:\"kept\"\n"));
    EXPECT_EQ(std::string::npos, ReadFileText(first).find("\"w\"")) << "the first file was written";

    // Bad calls change nothing.
    EXPECT_FALSE(PlatformSetRegistryFile(""));
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
    char path[4096];
    ASSERT_LT(PlatformGetRegistryFile(path, sizeof path), sizeof path);
    // The refused empty name must have left the program's own file in force.
    EXPECT_EQ(ProgramRegistryFile(), path);
}

TEST_F(RegistryTest, FileNameComesFromTheEnvironment)
{
    const std::string directory = FreshDirectory("environment");
    // The values are copied into strings, because a pointer from getenv need not stay valid after
    // setenv. A variable that was unset is saved as empty, which chooses the same file, as the
    // table's row with an empty name shows.
    const std::string savedRegistry = std::getenv(PLATFORM_REGISTRY_ENV) ? std::getenv(PLATFORM_REGISTRY_ENV) : "";
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const std::string savedXdg = xdg ? xdg : "";
    const char* home = std::getenv("HOME");
    const std::string savedHome = home ? home : "";
    char cwd[4096];
    // Needed for the row with a relative file name, whose expected path starts at the current
    // directory.
    ASSERT_NE(nullptr, ::getcwd(cwd, sizeof cwd));

    struct Case
    {
        const char* Registry;  // null: unset
        const char* Xdg;       // below directory; null: unset; "rel": a relative one
        const char* Expected;  // below directory; starting with '.': below cwd
        bool Write;
    };
    // The file named by the environment wins, then XDG_CONFIG_HOME, then .config below HOME. An
    // empty name counts as none, and a relative one is turned into a full path.
    const Case cases[] = {
        {"/explicit/registry.txt", "/xdg", "/explicit/registry.txt", true},
        {nullptr, "/xdg", "/xdg/quillet/registry.txt", true},
        {nullptr, nullptr, "/home/.config/quillet/registry.txt", true},
        {nullptr, "rel", "/home/.config/quillet/registry.txt", false},  // XDG ignores relative paths
        {"", "/xdg", "/xdg/quillet/registry.txt", false},
        {"relative.txt", nullptr, "./relative.txt", false},
    };
    const size_t baseLength = directory.size();
    for (const Case& item : cases) {
        SCOPED_TRACE(item.Expected);
        if (!item.Registry)
            unsetenv(PLATFORM_REGISTRY_ENV);
        else if (item.Registry[0] == '/')
            setenv(PLATFORM_REGISTRY_ENV, (directory + item.Registry).c_str(), 1);
        else
            setenv(PLATFORM_REGISTRY_ENV, item.Registry, 1);
        if (!item.Xdg)
            unsetenv("XDG_CONFIG_HOME");
        else
            setenv("XDG_CONFIG_HOME", item.Xdg[0] == '/' ? (directory + item.Xdg).c_str() : item.Xdg, 1);
        // HOME points into the test's directory in each row, so the rows that write cannot touch
        // the registry file of the user who runs the tests.
        setenv("HOME", (directory + "/home").c_str(), 1);

        // Null makes the layer work out the name again from the environment as it is now.
        ASSERT_TRUE(PlatformSetRegistryFile(nullptr));
        // "./relative.txt" loses its dot and becomes the current directory followed by
        // "/relative.txt".
        const std::string expected =
            item.Expected[0] == '.' ? std::string(cwd) + (item.Expected + 1) : directory + item.Expected;
        char path[4096];
        std::memset(path, Poison, sizeof path);
        // On success the result is the length without the NUL; when the buffer is too small it is
        // the size needed, with the NUL.
        EXPECT_EQ(expected.size(), PlatformGetRegistryFile(path, sizeof path));
        EXPECT_EQ(expected, path);
        // Too small a buffer: the size needed, the buffer untouched.
        std::memset(path, Poison, sizeof path);
        // The buffer given is exactly one byte short: it would hold the characters but not the
        // NUL.
        EXPECT_EQ(expected.size() + 1, PlatformGetRegistryFile(path, static_cast<DWORD>(expected.size())));
        EXPECT_EQ(char(Poison), path[0]);
        EXPECT_EQ(expected.size() + 1, PlatformGetRegistryFile(nullptr, 0));

        // Rows that lead to a file already used by another row, or into the current directory,
        // just check the name and write nothing.
        if (item.Write) {
            // The first change makes the missing directories.
            EXPECT_EQ(ERROR_SUCCESS, SetValue(HKEY_CURRENT_USER, "where", REG_SZ, expected.substr(baseLength)));
            EXPECT_TRUE(FileExists(expected));
            // Removes the value again, which leaves the file in place but no trace of this row in
            // it.
            EXPECT_EQ(ERROR_SUCCESS, RegDeleteValueA(HKEY_CURRENT_USER, "where"));
        }
    }
    setenv(PLATFORM_REGISTRY_ENV, savedRegistry.c_str(), 1);
    // A variable that was not set is removed again, since an empty one is not the same thing to
    // other readers of the environment.
    if (xdg)
        setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    if (home)
        setenv("HOME", savedHome.c_str(), 1);
    else
        unsetenv("HOME");
    // Comes after the variables are restored, because this call is what reads them.
    ASSERT_TRUE(PlatformSetRegistryFile(nullptr));
    char path[4096];
    ASSERT_LT(PlatformGetRegistryFile(path, sizeof path), sizeof path);
    EXPECT_EQ(ProgramRegistryFile(), path);
}

TEST_F(RegistryTest, ChangesMadeOnDiskAreSeenByTheNextCall)
{
    const std::string directory = FreshDirectory("disk");
    const std::string path = directory + "/registry.txt";
    // Declared before the key, so the key is closed first, while this file is still in force.
    RegistryFileScope scope(path);
    TestKey key;
    ASSERT_EQ(ERROR_SUCCESS, CreateKey(HKEY_CURRENT_USER, "Software\\Shared", KEY_ALL_ACCESS, key.Out()));
    ASSERT_EQ(ERROR_SUCCESS, SetValue(key.Get(), "v", REG_SZ, "ours"));

    // Another writer replaces the file: the open handle sees its data.
    ReplaceFileText(path, "QuilletRegistry 1\n[HKEY_CURRENT_USER\\Software\\Shared]\n\"v\"=sz:\"theirs\"\n");
    CHECK_VALUE(key.Get(), "v", REG_SZ, "theirs");

    // An edit in place (same file, other size) is seen too.
    {
        std::ofstream file(path, std::ios::binary | std::ios::app);
        file << "\"appended\"=sz:\"yes\"\n";
    }
    CHECK_VALUE(key.Get(), "appended", REG_SZ, "yes");
    // Our next change keeps theirs.
    ASSERT_EQ(ERROR_SUCCESS, SetValue(key.Get(), "mine", REG_SZ, "1"));
    ReloadRegistry();
    CHECK_VALUE(key.Get(), "v", REG_SZ, "theirs");
    CHECK_VALUE(key.Get(), "appended", REG_SZ, "yes");
    CHECK_VALUE(key.Get(), "mine", REG_SZ, "1");

    // The key gone from the file: the handle's key was deleted.
    ReplaceFileText(path, "QuilletRegistry 1\n[HKEY_CURRENT_USER\\Software\\Other]\n");
    BYTE data[8];
    DWORD size = sizeof data;
    // The handle was never closed, but after the file is read again its key is no longer there,
    // which is reported like a deletion.
    EXPECT_EQ(ERROR_KEY_DELETED, RegQueryValueExA(key.Get(), "v", nullptr, nullptr, data, &size));
    CHECK_KEY_EXISTS(HKEY_CURRENT_USER, "Software\\Shared", false);
    CHECK_KEY_EXISTS(HKEY_CURRENT_USER, "Software\\Other", true);

    // The file removed: an empty registry.
    ASSERT_EQ(0, ::unlink(path.c_str()));
    CHECK_KEY_EXISTS(HKEY_CURRENT_USER, "Software\\Other", false);
}

TEST_F(RegistryTest, HandWrittenFilesAreRead)
{
    const std::string directory = FreshDirectory("hand");
    const std::string path = directory + "/registry.txt";
    struct Case
    {
        const char* Name;
        std::string Text;
        const char* ValueName;
        DWORD Type;
        std::string Data;
    };
    const std::string header = "QuilletRegistry 1\n";
    // Type 0 marks rows where the value must be missing. A lower-case number such as 0000ab1f
    // gives the bytes 1F AB 00 00. A section may follow one of its own subkeys, although the
    // subkey has already brought the parent into being.
    const Case cases[] = {
        {"CR LF lines", "QuilletRegistry 1\r\n[HKEY_CURRENT_USER\\Software\\Hand]\r\n\"v\"=sz:\"x\"\r\n", "v", REG_SZ,
         "x"},
        {"comments and blank lines", header + "; a comment\n\n[HKEY_CURRENT_USER\\Software\\Hand]\n;\"v\"=sz:\"no\"\n",
         "v", 0, ""},
        {"no final newline", header + "[HKEY_CURRENT_USER\\Software\\Hand]\n\"v\"=binary:\"\\x01\"", "v",
         REG_BINARY, "\x01"},
        {"lower-case hex", header + "[HKEY_CURRENT_USER\\Software\\Hand]\n\"v\"=dword:0000ab1f\n", "v", REG_DWORD,
         std::string("\x1f\xab\0\0", 4)},
        {"raw UTF-8 kept", header + "[HKEY_CURRENT_USER\\Software\\Hand]\n\"v\"=sz:\"\xC3\xA9t\xC3\xA9\"\n", "v",
         REG_SZ, "\xC3\xA9t\xC3\xA9"},
        {"child before parent",
         header + "[HKEY_CURRENT_USER\\Software\\Hand\\Sub]\n" + "[HKEY_CURRENT_USER\\Software\\Hand]\n" +
             "@=sz:\"default\"\n",
         "", REG_SZ, "default"},
        {"empty file", "", "v", 0, ""},
    };
    RegistryFileScope scope(path);
    for (const Case& item : cases) {
        SCOPED_TRACE(item.Name);
        ReplaceFileText(path, item.Text);
        // Started before the open, because that call is the one that reads the file and would
        // print a warning.
        testing::internal::CaptureStderr();
        TestKey key;
        const LSTATUS status = RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Hand", 0, KEY_READ, key.Out());
        EXPECT_EQ("", testing::internal::GetCapturedStderr());
        // An empty file lacks the header line but still counts as an empty registry and not as
        // damaged, so no warning is expected for it either.
        if (item.Text.empty()) {
            EXPECT_EQ(ERROR_FILE_NOT_FOUND, status);
        } else {
            ASSERT_EQ(ERROR_SUCCESS, status);
            if (item.Type)
                CHECK_VALUE(key.Get(), item.ValueName, item.Type, item.Data);
            else
                CHECK_NO_VALUE(key.Get(), item.ValueName);
        }
        // Reading must not tidy the file: comments, CR LF line ends and lower-case digits stay
        // until a change rewrites it.
        EXPECT_EQ(item.Text, ReadFileText(path)) << "a read changed the file";
    }
}

// ---------------------------------------------------------------------------
// Damaged files
// ---------------------------------------------------------------------------

// Fixes the platform clock for one test and lets it run again afterwards.
class FixedClock
{
public:
    // The name of a file set aside contains the time to the second. With a running clock, a second
    // could pass between the move and the moment the test works out the name.
    FixedClock()
    {
        const SYSTEMTIME time = MakeTime(2024, 3, 5, 6, 7, 8);
        PlatformSetSystemTime(&time);
    }
    ~FixedClock() { PlatformSetSystemTime(nullptr); }
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;

    // The name a damaged file gets now.
    static std::string DamagedName(const std::string& path)
    {
        // Takes the time from the clock in force at the call, so it must be used while the
        // FixedClock is alive. A local time of 06:07:08 on 5 March 2024 gives the suffix
        // ".damaged-20240305-060708".
        SYSTEMTIME now;
        GetLocalTime(&now);
        char stamp[64];
        std::snprintf(stamp, sizeof stamp, ".damaged-%04u%02u%02u-%02u%02u%02u", now.wYear, now.wMonth, now.wDay,
                      now.wHour, now.wMinute, now.wSecond);
        return path + stamp;
    }
};

// Windows' limits: key names of 255 characters, value names of 16,383,
// keys 512 levels below their root. What stays within them is kept and
// read back from the file; a call beyond them fails as on Windows and
// changes nothing.
TEST_F(RegistryTest, NamesAndDepthStayWithinTheLimitsOfWindows)
{
    const std::string directory = FreshDirectory("limits");
    RegistryFileScope scope(directory + "/registry.txt");
    // Each pair stands on both sides of a limit: the longest name allowed and the same with one
    // character more.
    const std::string longestKey(255, 'k'), tooLongKey(256, 'k');
    const std::string longestValue(16383, 'v'), tooLongValue(16384, 'v');
    // The backslash in front is cut off, since a path that starts with one is refused as malformed
    // before its depth could matter.
    const std::string deepest = Levels(512).substr(1), tooDeep = Levels(513).substr(1);

    // Path is a reference to one of the strings above, which have to outlive the table. Rows are
    // told apart below by comparing it with tooLongKey.
    struct KeyCase
    {
        const char* What;
        const std::string& Path;
        LSTATUS Expected;
    };
    const KeyCase keys[] = {
        {"name of 255", longestKey, ERROR_SUCCESS},
        {"name of 256", tooLongKey, ERROR_INVALID_PARAMETER},
        {"512 levels", deepest, ERROR_SUCCESS},
        {"513 levels", tooDeep, ERROR_INVALID_PARAMETER},
    };
    for (const KeyCase& c : keys) {
        SCOPED_TRACE(c.What);
        TestKey key;
        EXPECT_EQ(c.Expected, CreateKey(HKEY_CURRENT_USER, c.Path.c_str(), KEY_ALL_ACCESS, key.Out()));
        TestKey opened;
        // Opening tells two refusals apart. A name that is too long is a bad parameter, while a
        // path that is too deep consists of valid names and simply leads to no key.
        EXPECT_EQ(c.Expected == ERROR_SUCCESS ? ERROR_SUCCESS
                  : c.Path == tooLongKey     ? ERROR_INVALID_PARAMETER
                                             : ERROR_FILE_NOT_FOUND,
                  RegOpenKeyExA(HKEY_CURRENT_USER, c.Path.c_str(), 0, KEY_READ, opened.Out()));
    }
    EXPECT_EQ(ERROR_INVALID_PARAMETER, RegDeleteKeyA(HKEY_CURRENT_USER, tooLongKey.c_str()));
    // One level more below the deepest key is refused too, and makes nothing.
    {
        TestKey bottom;
        // Depth counts from the root and not from the handle: "k" is a path of one level, but
        // below this key it would be level 513.
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, deepest.c_str(), 0, KEY_ALL_ACCESS, bottom.Out()));
        TestKey below;
        EXPECT_EQ(ERROR_INVALID_PARAMETER, CreateKey(bottom.Get(), "k", KEY_ALL_ACCESS, below.Out()));
        EXPECT_EQ(nullptr, below.Get());
    }

    struct ValueCase
    {
        const char* What;
        const std::string& Name;
        LSTATUS Set;
        LSTATUS QueryAndDelete;
    };
    // Setting a name that is too long is a bad parameter, but asking for it or deleting it just
    // reports that no such value exists.
    const ValueCase values[] = {
        {"name of 16,383", longestValue, ERROR_SUCCESS, ERROR_SUCCESS},
        {"name of 16,384", tooLongValue, ERROR_INVALID_PARAMETER, ERROR_FILE_NOT_FOUND},
    };
    for (const ValueCase& c : values) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(c.Set, SetValue(HKEY_CURRENT_USER, c.Name.c_str(), REG_SZ, "x"));
        // Reloading before the query makes the longest name pass through the file and back, so the
        // parser's limit is tested together with that of the call.
        ReloadRegistry();
        DWORD size = 0;
        EXPECT_EQ(c.QueryAndDelete, RegQueryValueExA(HKEY_CURRENT_USER, c.Name.c_str(), nullptr, nullptr, nullptr,
                                                     &size));
        // Deletes the value made by the row that succeeded; for the other row nothing was stored.
        EXPECT_EQ(c.QueryAndDelete, RegDeleteValueA(HKEY_CURRENT_USER, c.Name.c_str()));
    }

    // What was made survives the file.
    ReloadRegistry();
    CHECK_KEY_EXISTS(HKEY_CURRENT_USER, longestKey.c_str(), true);
    CHECK_KEY_EXISTS(HKEY_CURRENT_USER, deepest.c_str(), true);
}

TEST_F(RegistryTest, DamagedFileIsMovedAsideAndNeverOverwritten)
{
    const std::string header = "QuilletRegistry 1\n";
    const std::string section = "[HKEY_CURRENT_USER\\Software\\Damaged]\n";
    struct Case
    {
        const char* Name;
        std::string Text;
        int Line;
    };
    // Line is the number, counted from 1, of the line that the warning must name. In "value before
    // any section" the header, the comment and the blank line come first, so it is 4. In "value
    // twice" the names differ just in case and therefore clash. The type 4294967296 is one more
    // than a DWORD can hold.
    const Case cases[] = {
        {"no header", "[HKEY_CURRENT_USER\\Software\\Damaged]\n", 1},
        {"other version", "QuilletRegistry 2\n" + section, 1},
        {"value before any section", header + "; note\n\n\"v\"=sz:\"x\"\n", 4},
        {"bad escape", header + section + "\"v\"=sz:\"a \\q b\"\n", 3},
        {"short hex escape", header + section + "\"v\"=sz:\"\\x4\"\n", 3},
        {"cut off in the data", header + section + "\"v\"=sz:\"abc", 3},
        {"cut off in a section", header + section + "\"v\"=sz:\"abc\"\n[HKEY_CURR", 4},
        {"unknown type", header + section + "\"v\"=word:\"x\"\n", 3},
        {"type out of range", header + section + "\"v\"=4294967296:\"x\"\n", 3},
        {"unknown root", header + "[HKEY_NOWHERE\\Software]\n", 2},
        {"empty key name", header + "[HKEY_CURRENT_USER\\\\Software]\n", 2},
        {"bad key escape", header + "[HKEY_CURRENT_USER\\100%]\n", 2},
        {"value twice", header + section + "\"v\"=sz:\"1\"\n\"V\"=sz:\"2\"\n", 4},
        {"section twice", header + section + section, 3},
        {"text after the data", header + section + "\"v\"=sz:\"1\" \n", 3},
        {"bad dword", header + section + "\"v\"=dword:0000002G\n", 3},
        {"blank around =", header + section + "\"v\" = sz:\"1\"\n", 3},
        {"stray line", header + section + "v=1\n", 3},
        // Beyond Windows' limits: 512 levels, names of 255 and 16,383.
        {"key 513 levels deep", header + "[HKEY_CURRENT_USER" + Levels(513) + "]\n", 2},
        {"key 20,000 levels deep", header + "[HKEY_CURRENT_USER" + Levels(20000) + "]\n", 2},
        {"key name of 256 characters", header + "[HKEY_CURRENT_USER\\" + std::string(256, 'k') + "]\n", 2},
        {"value name of 16,384 characters", header + section + "\"" + std::string(16384, 'v') + "\"=sz:\"1\"\n", 3},
    };
    const std::string directory = FreshDirectory("damaged");
    // Stands still for the whole test, so the names can be worked out in advance and the second
    // damaged file at the end meets a name that is already taken.
    FixedClock clock;
    int index = 0;
    for (const Case& item : cases) {
        SCOPED_TRACE(item.Name);
        // Each row has a file of its own. Under the fixed clock, a shared path would give each
        // moved file the same time stamp.
        const std::string path = directory + "/registry" + std::to_string(index++) + ".txt";
        ReplaceFileText(path, item.Text);
        RegistryFileScope scope(path);

        // The first call reads an empty registry and moves the file aside.
        testing::internal::CaptureStderr();
        // Expected to be missing even in rows where a good section line comes before the bad line:
        // the file is dropped as a whole, and the part that could be read is not used.
        CHECK_KEY_EXISTS(HKEY_CURRENT_USER, "Software\\Damaged", false);
        const std::string warning = testing::internal::GetCapturedStderr();
        const std::string movedTo = FixedClock::DamagedName(path);
        EXPECT_NE(std::string::npos, warning.find(path)) << warning;
        EXPECT_NE(std::string::npos, warning.find("line " + std::to_string(item.Line) + ":")) << warning;
        EXPECT_NE(std::string::npos, warning.find(movedTo)) << warning;
        // Exactly one newline, so the whole warning is a single line.
        EXPECT_EQ(1, std::count(warning.begin(), warning.end(), '\n')) << warning;
        EXPECT_FALSE(FileExists(path));
        // Moved and not rewritten: the text is the same to the byte, so it can still be repaired
        // by hand.
        EXPECT_EQ(item.Text, ReadFileText(movedTo));

        // A change writes a new file; the damaged one stays as it was.
        ASSERT_EQ(ERROR_SUCCESS, SetValue(HKEY_CURRENT_USER, "after", REG_SZ, "new"));
        ReloadRegistry();
        // Captured a second time to show that the new file reads without a warning after the
        // reload.
        testing::internal::CaptureStderr();
        CHECK_VALUE(HKEY_CURRENT_USER, "after", REG_SZ, "new");
        EXPECT_EQ("", testing::internal::GetCapturedStderr());
        EXPECT_EQ(item.Text, ReadFileText(movedTo));
    }

    // A second damaged file in the same second keeps the first one.
    const std::string path = directory + "/registry0.txt";
    ReplaceFileText(path, "garbage again\n");
    RegistryFileScope scope(path);
    testing::internal::CaptureStderr();
    // The replaced file held "after", but the damaged one reads as empty. This query is also what
    // causes the second move.
    CHECK_NO_VALUE(HKEY_CURRENT_USER, "after");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(cases[0].Text, ReadFileText(FixedClock::DamagedName(path)));
    // As the plain name is taken, the later file gets "-2" added, and the earlier one keeps its
    // name and text.
    EXPECT_EQ("garbage again\n", ReadFileText(FixedClock::DamagedName(path) + "-2"));
}

TEST_F(RegistryTest, FileDamagedWhileInUseIsMovedAsideOnTheNextCall)
{
    const std::string directory = FreshDirectory("damaged-later");
    const std::string path = directory + "/registry.txt";
    FixedClock clock;
    RegistryFileScope scope(path);
    TestKey key;
    ASSERT_EQ(ERROR_SUCCESS, CreateKey(HKEY_CURRENT_USER, "Software\\Shared", KEY_ALL_ACCESS, key.Out()));
    ASSERT_EQ(ERROR_SUCCESS, SetValue(key.Get(), "v", REG_SZ, "good"));

    const std::string good = ReadFileText(path);
    const std::string damaged = good + "broken line\n";
    // The good text ends with a newline, so the number of its newlines plus one is the line on
    // which the broken text stands.
    const std::string brokenLine = std::to_string(std::count(good.begin(), good.end(), '\n') + 1);
    ReplaceFileText(path, damaged);
    testing::internal::CaptureStderr();
    BYTE data[8];
    DWORD size = sizeof data;
    // The key was in the good part of the file, but a damaged file counts as empty, so the open
    // handle finds its key gone.
    EXPECT_EQ(ERROR_KEY_DELETED, RegQueryValueExA(key.Get(), "v", nullptr, nullptr, data, &size));
    const std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, warning.find("line " + brokenLine + ":")) << warning;
    EXPECT_EQ(damaged, ReadFileText(FixedClock::DamagedName(path)));
    EXPECT_FALSE(FileExists(path));
}

// ---------------------------------------------------------------------------
// Failed writes, crashes, other processes, threads
// ---------------------------------------------------------------------------

TEST_F(RegistryTest, FailedWriteChangesNothing)
{
    const std::string directory = FreshDirectory("unwritable");
    const std::string path = directory + "/registry.txt";
    RegistryFileScope scope(path);
    TestKey keep, leaf;
    ASSERT_EQ(ERROR_SUCCESS, CreateKey(HKEY_CURRENT_USER, "Software\\Keep", KEY_ALL_ACCESS, keep.Out()));
    ASSERT_EQ(ERROR_SUCCESS, CreateKey(keep.Get(), "Leaf", KEY_ALL_ACCESS, leaf.Out()));
    ASSERT_EQ(ERROR_SUCCESS, SetValue(keep.Get(), "v", REG_SZ, "old"));
    // Kept to show at the end of the failed calls that not a byte of the file has changed.
    const std::string before = ReadFileText(path);

    // A directory where the next version would be written: every write
    // fails (permissions would not stop root).
    ASSERT_EQ(0, ::mkdir((path + ".tmp").c_str(), 0700));
    // Taken before the failed calls, so that the comparison after them shows a handle left behind
    // by the failed create.
    const DWORD keys = PlatformOpenRegistryKeys();
    HKEY created = reinterpret_cast<HKEY>(0x1);
    EXPECT_EQ(ERROR_CANTWRITE, SetValue(keep.Get(), "v", REG_SZ, "new"));
    EXPECT_EQ(ERROR_CANTWRITE, SetValue(keep.Get(), "w", REG_SZ, "new"));
    EXPECT_EQ(ERROR_CANTWRITE, RegDeleteValueA(keep.Get(), "v"));
    // Two levels are new here. When the write fails both have to be taken back, or "New" would be
    // seen in memory without being in the file.
    EXPECT_EQ(ERROR_CANTWRITE, CreateKey(keep.Get(), "New\\Deeper", KEY_ALL_ACCESS, &created));
    EXPECT_EQ(nullptr, created);
    // The key had to be put back after the failed delete, with the open handle to it still
    // working; the loop below tests both.
    EXPECT_EQ(ERROR_CANTWRITE, RegDeleteKeyA(keep.Get(), "Leaf"));
    EXPECT_EQ(keys, PlatformOpenRegistryKeys());

    // In memory first, where the undone changes could still be visible, and then from the file,
    // which should never have had them.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "in memory" : "read back from the file");
        if (pass == 1)
            ReloadRegistry();
        CHECK_VALUE(keep.Get(), "v", REG_SZ, "old");
        CHECK_NO_VALUE(keep.Get(), "w");
        CHECK_KEY_EXISTS(keep.Get(), "New", false);
        CHECK_KEY_EXISTS(keep.Get(), "Leaf", true);
        // The handle below still refers to a live key.
        EXPECT_EQ(ERROR_CANTWRITE, SetValue(leaf.Get(), "", REG_SZ, "x"));
    }
    EXPECT_EQ(before, ReadFileText(path));

    // Writable again: the next change goes through.
    ASSERT_EQ(0, ::rmdir((path + ".tmp").c_str()));
    EXPECT_EQ(ERROR_SUCCESS, SetValue(keep.Get(), "v", REG_SZ, "new"));
    ReloadRegistry();
    CHECK_VALUE(keep.Get(), "v", REG_SZ, "new");

    // A file whose directory cannot exist: reads are empty, writes fail.
    RegistryFileScope impossible(path + "/below/registry.txt");
    CHECK_KEY_EXISTS(HKEY_CURRENT_USER, "Software\\Keep", false);
    EXPECT_EQ(ERROR_CANTWRITE, CreateKey(HKEY_CURRENT_USER, "Software\\Keep", KEY_ALL_ACCESS, &created));
    EXPECT_EQ(ERROR_CANTWRITE, SetValue(HKEY_CURRENT_USER, "v", REG_SZ, "x"));
}

// ChildResult: waits for a child and returns its exit code (-1: killed).
int ChildResult(pid_t child)
{
    int status = 0;
    // Waiting again after EINTR keeps a signal from being taken for the end of the child.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// WriteMany: count values "<prefix> N" into the shared key; the number that
// failed.
int WriteMany(const std::string& prefix, int count)
{
    // Failures are counted and returned, not asserted, because this also runs in a forked child,
    // which can report to the test just through its exit code.
    int failures = 0;
    HKEY key = nullptr;
    // Without the key none of the values can be written, so all of them count as failed.
    if (CreateKey(HKEY_CURRENT_USER, "Software\\Shared", KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return count;
    for (int index = 0; index < count; ++index) {
        const std::string name = prefix + " " + std::to_string(index);
        // Each value is a change of its own that goes to the file, which gives the other writer
        // many chances to come in between.
        if (SetValue(key, name.c_str(), REG_SZ, name + " data") != ERROR_SUCCESS)
            ++failures;
    }
    RegCloseKey(key);
    return failures;
}

TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing)
{
    const std::string directory = FreshDirectory("processes");
    RegistryFileScope scope(directory + "/registry.txt");
    // Large enough for the two processes to overlap; together they write 300 values into one key.
    constexpr int Count = 150;

    // Both start from the same (stale, once the other writes) memory copy.
    CHECK_KEY_EXISTS(HKEY_CURRENT_USER, "Software\\Shared", false);
    int ready[2];
    ASSERT_EQ(0, ::pipe(ready));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child closes its copy of the writing end before it reads. If the parent goes away
        // without writing, the read then returns 0 and the child ends with 100 instead of waiting
        // for ever.
        char go;
        ::close(ready[1]);
        // Starts when the parent does, so that the writes interleave.
        if (::read(ready[0], &go, 1) != 1)
            ::_exit(100);
        ::_exit(WriteMany("child", Count) == 0 ? 0 : 1);
    }
    ::close(ready[0]);
    // The single byte releases the child, and the parent starts on its own values straight away.
    ASSERT_EQ(1, ::write(ready[1], "g", 1));
    ::close(ready[1]);
    EXPECT_EQ(0, WriteMany("parent", Count));
    // 0 means that each of the child's writes succeeded. It is also the point after which the
    // child writes no more, so the counts below are final.
    ASSERT_EQ(0, ChildResult(child));

    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "this process" : "read back from the file");
        if (pass == 1)
            ReloadRegistry();
        TestKey key;
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Shared", 0, KEY_READ, key.Out()));
        // Counted and compared once, so a loss gives one number and not hundreds of messages.
        int missing = 0;
        for (const char* prefix : {"child", "parent"})
            for (int index = 0; index < Count; ++index) {
                const std::string name = std::string(prefix) + " " + std::to_string(index);
                if (RegQueryValueExA(key.Get(), name.c_str(), nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                    ++missing;
            }
        EXPECT_EQ(0, missing);
        // The loop above asks just whether the values exist; this looks at the content of one that
        // the other process wrote.
        CHECK_VALUE(key.Get(), "child 77", REG_SZ, "child 77 data");
    }
}

TEST_F(RegistryTest, WriterKilledMidWayLeavesAWholeFile)
{
    const std::string directory = FreshDirectory("killed");
    const std::string path = directory + "/registry.txt";
    RegistryFileScope scope(path);
    constexpr size_t PayloadLength = 100000;
    // Makes the file large, so that the limit set below falls in the middle of this value's data.
    ASSERT_EQ(ERROR_SUCCESS, SetValue(HKEY_CURRENT_USER, "payload", REG_BINARY, Pattern(PayloadLength, 1)));
    ASSERT_EQ(ERROR_SUCCESS, SetValue(HKEY_CURRENT_USER, "other", REG_SZ, "intact"));
    const std::string before = ReadFileText(path);

    // The child may write only half a file: the kernel kills it (SIGXFSZ)
    // in the middle of writing the next version, as a crash would.
    const rlim_t limit = before.size() / 2;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const struct rlimit half = {limit, limit};
        // Set in the child alone, so the parent can still write files of full length afterwards.
        // Going over this limit raises SIGXFSZ, which ends a process that does not handle it.
        if (::setrlimit(RLIMIT_FSIZE, &half) != 0)
            ::_exit(1);
        // Not expected to return. If it does, the child ends with code 2 and the check for the
        // signal fails.
        SetValue(HKEY_CURRENT_USER, "payload", REG_BINARY, Pattern(PayloadLength, 2));
        ::_exit(2);
    }
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "child status " << status;
    struct stat partial;
    // The unfinished version must be in the separate file. That shows that the child was killed
    // while writing and not before.
    ASSERT_EQ(0, ::stat((path + ".tmp").c_str(), &partial)) << "the child died before it started writing";
    // The kernel lets a write go up to the limit before it sends the signal, so the leftover is
    // exactly that long.
    EXPECT_EQ(off_t(limit), partial.st_size);

    // The file is the last whole version; the lock died with the child.
    EXPECT_EQ(before, ReadFileText(path));
    // Drops the parent's copy, so the checks below read the file that the killed child left
    // behind.
    ReloadRegistry();
    testing::internal::CaptureStderr();
    CHECK_VALUE(HKEY_CURRENT_USER, "payload", REG_BINARY, Pattern(PayloadLength, 1));
    CHECK_VALUE(HKEY_CURRENT_USER, "other", REG_SZ, "intact");
    EXPECT_EQ("", testing::internal::GetCapturedStderr());

    // The half-written leftover does not stop the next write.
    EXPECT_EQ(ERROR_SUCCESS, SetValue(HKEY_CURRENT_USER, "after", REG_SZ, "written"));
    // The leftover was taken over for the new version and then renamed into place, so no file with
    // the suffix remains.
    EXPECT_FALSE(FileExists(path + ".tmp"));
    ReloadRegistry();
    CHECK_VALUE(HKEY_CURRENT_USER, "after", REG_SZ, "written");
    CHECK_VALUE(HKEY_CURRENT_USER, "other", REG_SZ, "intact");
}

// A process that ignores SIGXFSZ, as the host does, sees the write fail
// instead (EFBIG) and keeps the last whole version.
TEST_F(RegistryTest, WriteBeyondTheFileSizeLimitFailsAndKeepsTheFile)
{
    const std::string directory = FreshDirectory("size-limit");
    const std::string path = directory + "/registry.txt";
    RegistryFileScope scope(path);
    constexpr size_t PayloadLength = 100000;
    ASSERT_EQ(ERROR_SUCCESS, SetValue(HKEY_CURRENT_USER, "payload", REG_BINARY, Pattern(PayloadLength, 1)));
    const std::string before = ReadFileText(path);

    // As before, half of the present file, which the new version cannot fit into.
    const rlim_t limit = before.size() / 2;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const struct rlimit half = {limit, limit};
        // With the signal ignored, the write past the limit returns an error instead. Both
        // settings are made after the fork and so do not reach the test program.
        if (::signal(SIGXFSZ, SIG_IGN) == SIG_ERR || ::setrlimit(RLIMIT_FSIZE, &half) != 0)
            ::_exit(1);
        // The child passes the result on as its exit code, where 0 stands for the expected
        // ERROR_CANTWRITE and not for a successful write.
        const LSTATUS status = SetValue(HKEY_CURRENT_USER, "payload", REG_BINARY, Pattern(PayloadLength, 2));
        ::_exit(status == ERROR_SUCCESS ? 2 : status == ERROR_CANTWRITE ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status)) << "child status " << status;
    EXPECT_EQ(0, WEXITSTATUS(status)) << "1: no limit, 2: written, 3: another error";
    EXPECT_EQ(before, ReadFileText(path));
    // Here the process lived on after the failed write, so it had to remove its unfinished file.
    // The killed writer in the test above could not.
    EXPECT_FALSE(FileExists(path + ".tmp"));
}

// Memory that runs out inside a call (here: a file too big to read in the
// address space left) is the call's ERROR_NOT_ENOUGH_MEMORY, not an
// exception that leaves the layer.
TEST_F(RegistryTest, MemoryRunningOutInsideACallIsAWin32Error)
{
    if (AddressSanitizerBuild)
        GTEST_SKIP() << "the address sanitizer reserves the address space a limit would take away";
    // The value's text alone, 48 MiB, is larger than the 32 MiB of address space that the child
    // gets, so the file cannot be held in memory as a whole.
    constexpr size_t HugeValue = 48 * 1024 * 1024;
    constexpr long AddressRoom = 32 * 1024 * 1024;
    const std::string directory = FreshDirectory("no-memory");
    const std::string path = directory + "/registry.txt";
    {
        // Written directly and not through the registry calls, and closed at the end of the block
        // so that the text is complete on disk.
        std::ofstream file(path, std::ios::binary);
        file << "QuilletRegistry 1\n[HKEY_CURRENT_USER\\Big]\n\"v\"=binary:\"" << std::string(HugeValue, 'a')
             << "\"\n";
    }
    RegistryFileScope scope(path);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        long pages = 0;
        // The first number in this file is the size of the process's address space in pages.
        std::ifstream("/proc/self/statm") >> pages;
        // The limit covers the address space as a whole, so the room to spare is added to what is
        // already in use. A fixed number could lie below the present size.
        const rlim_t room = static_cast<rlim_t>(pages) * ::sysconf(_SC_PAGESIZE) + AddressRoom;
        const struct rlimit limit = {room, room};
        // A page count of 0 means that the size could not be read; the limit would then be
        // meaningless, and the child gives up with code 1.
        if (pages == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0)
            ::_exit(1);
        HKEY key = nullptr;
        // The first call that needs the content, and so the one that runs out of memory. The
        // parent reads the outcome from the exit code, 0 for the expected error.
        const LSTATUS opened = RegOpenKeyExA(HKEY_CURRENT_USER, "Big", 0, KEY_READ, &key);
        ::_exit(opened == ERROR_NOT_ENOUGH_MEMORY ? 0 : opened == ERROR_SUCCESS ? 2 : 3);
    }
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status)) << "child status " << status;
    EXPECT_EQ(0, WEXITSTATUS(status)) << "1: no limit, 2: read whole, 3: another error";
}

TEST_F(RegistryTest, ThreadsWritingAtOnceLoseNothing)
{
    // ScratchSubkeys lists exactly this many "Thread" keys for the clean-up, so the two numbers
    // have to change together.
    constexpr int Threads = 8;
    constexpr int Count = 25;
    const DWORD keys = PlatformOpenRegistryKeys();
    std::vector<std::thread> threads;
    // One counter for each thread. As no two threads touch the same element, no lock is needed,
    // and the main thread reads them after the joins.
    std::vector<int> failures(Threads, 0);
    for (int thread = 0; thread < Threads; ++thread)
        threads.emplace_back([thread, &failures, this] {
            const std::string keyName = "Thread " + std::to_string(thread);
            for (int index = 0; index < Count; ++index) {
                // Each round opens and closes the key anew, so the threads also compete over
                // handles and not just over values.
                HKEY key = nullptr;
                if (CreateKey(m_main.Get(), keyName.c_str(), KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
                    ++failures[thread];
                    // No handle was given, so there is nothing to set or close in this round.
                    continue;
                }
                const std::string value = std::to_string(index);
                // Each round sets one value in the thread's own key and one in the scratch key
                // that the threads share. The name "Thread 3/7" holds thread and round, so no two
                // writes there use the same name.
                if (SetValue(key, value.c_str(), REG_SZ, keyName + "/" + value) != ERROR_SUCCESS ||
                    SetValue(m_main.Get(), (keyName + "/" + value).c_str(), REG_SZ, value) != ERROR_SUCCESS)
                    ++failures[thread];
                RegCloseKey(key);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(std::vector<int>(Threads, 0), failures);
    // Each handle opened by a thread must have been closed again, so the count is back where it
    // was before they started.
    EXPECT_EQ(keys, PlatformOpenRegistryKeys());

    // From here on the answers come from the file, so a change that reached memory but was
    // overwritten on disk by another thread would be found.
    ReloadRegistry();
    for (int thread = 0; thread < Threads; ++thread) {
        const std::string keyName = "Thread " + std::to_string(thread);
        TestKey key;
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(m_main.Get(), keyName.c_str(), 0, KEY_READ, key.Out()));
        for (int index = 0; index < Count; ++index) {
            const std::string value = std::to_string(index);
            // Together the loops check 8 × 25 × 2 = 400 values, both those in the threads' own
            // keys and those in the shared one.
            CHECK_VALUE(key.Get(), value.c_str(), REG_SZ, keyName + "/" + value);
            CHECK_VALUE(m_main.Get(), (keyName + "/" + value).c_str(), REG_SZ, value);
        }
    }
}

} // namespace

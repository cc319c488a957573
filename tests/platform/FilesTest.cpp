// Files: dispositions and their errors, sharing among our handles, reading,
// writing and positioning, attributes, temporary folder and names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Conformance.h"
#include "ScratchFolder.h"
#include "PlatformControl.h"

namespace {

// A file handle closed with its holder.
class FileHolder
{
public:
    // With the default argument a holder owns nothing. INVALID_HANDLE_VALUE is also what
    // CreateFileA returns on failure, so the result of a refused open can be held like any other
    // and its destructor has nothing to close.
    explicit FileHolder(HANDLE handle = INVALID_HANDLE_VALUE) : m_handle(handle) {}
    ~FileHolder() { Close(); }
    // A copy would close the same handle a second time. Declaring these also suppresses moves, so
    // a holder stays in the scope that made it.
    FileHolder(const FileHolder&) = delete;
    FileHolder& operator=(const FileHolder&) = delete;
    HANDLE Get() const { return m_handle; }
    bool IsOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
    void Close()
    {
        if (IsOpen())
            CloseHandle(m_handle);
        // Resetting makes a second Close do nothing, which the destructor relies on after a test
        // has closed early.
        m_handle = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE m_handle;
};

// Callers read GetLastError right after this returns, so nothing that could change the last error
// may be added behind the CreateFileA call.
HANDLE Open(const std::string& path, DWORD access, DWORD share, DWORD disposition, DWORD flags = FILE_ATTRIBUTE_NORMAL)
{
    return CreateFileA(path.c_str(), access, share, nullptr, disposition, flags, nullptr);
}

// Each test works in a fresh folder of the program's scratch directory.
class Files : public testing::Test
{
protected:
    void SetUp() override
    {
        // The test's own name keeps the folders of different tests apart: BadHandlesAreRefused
        // works in files-BadHandlesAreRefused under the scratch directory.
        m_folder = TestScratchDirectory() + "/files-" + testing::UnitTest::GetInstance()->current_test_info()->name();
        // Clears what a run that ended before TearDown may have left, since CREATE_NEW would fail
        // on a leftover file.
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }
    // Runs after the test body has returned, so the holders local to it have already closed their
    // handles when the folder goes.
    void TearDown() override
    {
        // Read-only files and folders must become writable to go.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_folder))
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add);
        std::filesystem::remove_all(m_folder);
    }

    std::string PathOf(const std::string& name) const { return m_folder + "/" + name; }

    // Replaces any file of that name and closes it on return, so the share mode of 0 cannot get in
    // the way of later opens. A failed ASSERT leaves only this helper; the calling test carries
    // on.
    void MakeFile(const std::string& name, const std::string& contents)
    {
        FileHolder file(Open(PathOf(name), GENERIC_WRITE, 0, CREATE_ALWAYS));
        ASSERT_TRUE(file.IsOpen());
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(file.Get(), contents.data(), static_cast<DWORD>(contents.size()), &written, nullptr));
        ASSERT_EQ(written, contents.size());
    }

    // Kept without a trailing separator; PathOf and the temporary path tests add their own.
    std::string m_folder;
};

// Each row runs against a freshly built folder, so rows do not depend on their order. The last
// error is checked on successes as well, because CREATE_ALWAYS and OPEN_ALWAYS open an existing
// file and still report ERROR_ALREADY_EXISTS.
TEST_F(Files, DispositionsSucceedAndFailAsOnWindows)
{
    struct Case
    {
        const char* Name;
        const char* Path;     // relative to the folder; "existing" holds "old"
        DWORD Access;
        DWORD Disposition;
        bool Opens;
        DWORD Error;          // last error after the call
        // A path that names a folder also counts as -1, since only regular files are measured.
        long SizeAfter;       // size of the file afterwards, -1: no file
        bool WineDiffers = false;
    };
    const Case cases[] = {
        {"create new", "fresh", GENERIC_WRITE, CREATE_NEW, true, ERROR_SUCCESS, 0},
        {"create new over a file", "existing", GENERIC_WRITE, CREATE_NEW, false, ERROR_FILE_EXISTS, 3},
        {"create new over a folder", "folder", GENERIC_WRITE, CREATE_NEW, false, ERROR_FILE_EXISTS, -1},
        {"create always, new", "fresh", GENERIC_WRITE, CREATE_ALWAYS, true, ERROR_SUCCESS, 0},
        {"create always over a file", "existing", GENERIC_WRITE, CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, 0},
        {"open existing", "existing", GENERIC_READ, OPEN_EXISTING, true, ERROR_SUCCESS, 3},
        {"open existing, missing", "fresh", GENERIC_READ, OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, -1},
        {"open always, new", "fresh", GENERIC_READ, OPEN_ALWAYS, true, ERROR_SUCCESS, 0},
        {"open always over a file", "existing", GENERIC_READ, OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, 3},
        {"truncate existing", "existing", GENERIC_WRITE, TRUNCATE_EXISTING, true, ERROR_SUCCESS, 0},
        {"truncate existing, missing", "fresh", GENERIC_WRITE, TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND, -1},
        // Windows documents GENERIC_WRITE as required; Wine 8 truncates.
        {"truncate without write access", "existing", GENERIC_READ, TRUNCATE_EXISTING, false, ERROR_INVALID_PARAMETER,
         3, true},
        {"missing folder", "nowhere/fresh", GENERIC_WRITE, CREATE_ALWAYS, false, ERROR_PATH_NOT_FOUND, -1},
        {"open a folder", "folder", GENERIC_READ, OPEN_EXISTING, false, ERROR_ACCESS_DENIED, -1},
        {"unknown disposition", "existing", GENERIC_READ, 0, false, ERROR_INVALID_PARAMETER, 3},
        {"backslash separators", "folder\\inner", GENERIC_WRITE, CREATE_NEW, true, ERROR_SUCCESS, 0},
    };
    for (const Case& c : cases) {
        // The flag is tested first, so WineGap is asked only about rows marked as differing.
        if (c.WineDiffers && WineGap(std::string("CreateFileA, ") + c.Name + ": truncates without write access"))
            continue;
        // The folder itself goes too; creating the subfolder brings both back.
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder + "/folder");
        MakeFile("existing", "old");
        // Must follow MakeFile, whose own calls may change the last error. Arming sets
        // LastErrorMarker, so the ERROR_SUCCESS expected of a plain open shows that the call
        // cleared it.
        ArmLastError();
        // The backslash here makes every row, not just the one about separators, depend on
        // backslashes being accepted.
        FileHolder file(Open(m_folder + "\\" + c.Path, c.Access, 0, c.Disposition));
        EXPECT_EQ(file.IsOpen(), c.Opens) << c.Name;
        EXPECT_EQ(GetLastError(), c.Error) << c.Name;
        // Closed before the size is read, and before the next row removes the folder.
        file.Close();
        std::string path = PathOf(c.Path);
        // Outside Windows std::filesystem takes a backslash as an ordinary character, so
        // "folder\inner" has to become "folder/inner" to find the file that was created.
        for (char& character : path)
            if (character == '\\')
                character = '/';
        std::error_code error;
        // The error_code overload answers false for a missing path instead of throwing, and
        // file_size is asked only when the file is there.
        const bool regular = std::filesystem::is_regular_file(path, error);
        EXPECT_EQ(regular ? static_cast<long>(std::filesystem::file_size(path)) : -1L, c.SizeAfter) << c.Name;
    }

    ArmLastError();
    EXPECT_EQ(CreateFileA("", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

// Sharing is checked in both directions: the first handle's share mode must permit the second's
// access, and the second's share mode must permit the access the first already has.
TEST_F(Files, SharingModesAreHonouredAmongOurHandles)
{
    MakeFile("shared", "data");
    const std::string path = PathOf("shared");
    struct Case
    {
        const char* Name;
        DWORD FirstAccess, FirstShare, SecondAccess, SecondShare;
        bool SecondOpens;
    };
    // Leaves out FILE_SHARE_DELETE, so even "share everything" in the table does not cover
    // deletion.
    const DWORD both = FILE_SHARE_READ | FILE_SHARE_WRITE;
    // The fourth row shows the reverse check: the first handle lets others read, but the second
    // shares nothing while the first is reading, so the second is refused. In the fifth the second
    // shares reads only, which does not cover the first one's write access.
    const Case cases[] = {
        {"writer without sharing, then a reader", GENERIC_WRITE, 0, GENERIC_READ, both, false},
        {"reader sharing reads, then a reader", GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, both, true},
        {"reader sharing reads, then a writer", GENERIC_READ, FILE_SHARE_READ, GENERIC_WRITE, both, false},
        {"reader, then one who shares nothing", GENERIC_READ, both, GENERIC_READ, 0, false},
        {"writer, then one who shares only reads", GENERIC_WRITE, both, GENERIC_READ, FILE_SHARE_READ, false},
        {"both share everything", GENERIC_READ | GENERIC_WRITE, both, GENERIC_READ | GENERIC_WRITE, both, true},
    };
    for (const Case& c : cases) {
        FileHolder first(Open(path, c.FirstAccess, c.FirstShare, OPEN_EXISTING));
        ASSERT_TRUE(first.IsOpen()) << c.Name;
        // Armed after the first open, which sets the last error itself.
        ArmLastError();
        FileHolder second(Open(path, c.SecondAccess, c.SecondShare, OPEN_EXISTING));
        EXPECT_EQ(second.IsOpen(), c.SecondOpens) << c.Name;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.SecondOpens ? ERROR_SUCCESS : ERROR_SHARING_VIOLATION)) << c.Name;
    }

    // A refused CREATE_ALWAYS must not have truncated the file.
    {
        // Shares reads only, so the writer below is refused for its access. CREATE_ALWAYS would
        // empty the file if truncation came before the sharing check.
        FileHolder reader(Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
        ArmLastError();
        FileHolder writer(Open(path, GENERIC_WRITE, both, CREATE_ALWAYS));
        EXPECT_FALSE(writer.IsOpen());
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        // The four bytes of "data", measured by path and not through one of the handles.
        EXPECT_EQ(std::filesystem::file_size(path), 4u);

        ArmLastError();
        EXPECT_FALSE(DeleteFileA(path.c_str())) << "open without FILE_SHARE_DELETE";
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
    // The reader closed at the end of the block above, and with it the reason for the refusal.
    EXPECT_TRUE(DeleteFileA(path.c_str()));
}

TEST_F(Files, ReadWriteAndAccessRights)
{
    const std::string path = PathOf("data");
    FileHolder writer(Open(path, GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW));
    ASSERT_TRUE(writer.IsOpen());
    // Counts the handles open in the whole program, so this also needs earlier tests to have
    // closed theirs.
    LINUX_ONLY(EXPECT_EQ(PlatformOpenFileHandles(), 1u));
    // A value the write cannot return, so the 10 below must have been stored by the call.
    DWORD done = 99;
    ASSERT_TRUE(WriteFile(writer.Get(), "0123456789", 10, &done, nullptr));
    EXPECT_EQ(done, 10u);
    char buffer[32];
    ArmLastError();
    EXPECT_FALSE(ReadFile(writer.Get(), buffer, sizeof buffer, &done, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // The count held 10 from the write; a refused read must reset it to 0.
    EXPECT_EQ(done, 0u);

    // FILE_SHARE_WRITE is needed because the writer is still open with write access; without it
    // this open would be a sharing violation.
    FileHolder reader(Open(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
    ASSERT_TRUE(reader.IsOpen());
    LINUX_ONLY(EXPECT_EQ(PlatformOpenFileHandles(), 2u));
    // Armed once for the three reads that follow: of ten bytes they take 4, then 6, then 0, and
    // the marker must survive them all.
    ArmLastError();
    ASSERT_TRUE(ReadFile(reader.Get(), buffer, 4, &done, nullptr));
    EXPECT_EQ(done, 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    ASSERT_TRUE(ReadFile(reader.Get(), buffer, sizeof buffer, &done, nullptr));
    EXPECT_EQ(done, 6u) << "fewer at the end";
    ASSERT_TRUE(ReadFile(reader.Get(), buffer, sizeof buffer, &done, nullptr));
    EXPECT_EQ(done, 0u) << "the end reads as nothing, with success";
    EXPECT_EQ(GetLastError(), LastErrorMarker);

    ArmLastError();
    EXPECT_FALSE(WriteFile(reader.Get(), "x", 1, &done, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    // Starts at a wrong value so that the zero below proves the high part was written.
    DWORD high = 7;
    EXPECT_EQ(GetFileSize(reader.Get(), &high), 10u);
    EXPECT_EQ(high, 0u);
}

// The moves share one handle and build on each other, so the order of the rows is part of the
// test.
TEST_F(Files, FilePointerMovesWithinWindowsRules)
{
    FileHolder file(Open(PathOf("seek"), GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW));
    ASSERT_TRUE(file.IsOpen());
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(file.Get(), "abcdefghij", 10, &done, nullptr));

    struct Case
    {
        const char* Name;
        LONG Distance;
        DWORD Method;
        DWORD Expected;
        DWORD Error;
    };
    // Positions run 0, 3, 3 + 2 = 5, then 10 - 1 = 9. Moving -20 from 9 would give -11 and is
    // refused, as is the unknown method. Successful moves must leave the marker in place.
    const Case cases[] = {
        {"from the start", 3, FILE_BEGIN, 3, LastErrorMarker},
        {"forward", 2, FILE_CURRENT, 5, LastErrorMarker},
        {"back from the end", -1, FILE_END, 9, LastErrorMarker},
        {"before the start", -20, FILE_CURRENT, INVALID_SET_FILE_POINTER, ERROR_NEGATIVE_SEEK},
        {"unknown method", 0, 7, INVALID_SET_FILE_POINTER, ERROR_INVALID_PARAMETER},
        {"past the end", 100, FILE_BEGIN, 100, LastErrorMarker},
        {"back again", 9, FILE_BEGIN, 9, LastErrorMarker},
    };
    for (const Case& c : cases) {
        ArmLastError();
        EXPECT_EQ(SetFilePointer(file.Get(), c.Distance, nullptr, c.Method), c.Expected) << c.Name;
        EXPECT_EQ(GetLastError(), c.Error) << c.Name;
    }
    char letter = 0;
    // The last row left the position at 9, the tenth and last of the letters written.
    ASSERT_TRUE(ReadFile(file.Get(), &letter, 1, &done, nullptr));
    EXPECT_EQ(letter, 'j') << "failed moves left the position alone";

    // A success whose low part reads as the failure value clears the last error.
    ArmLastError();
    LONG high = 0;
    // With a high part the two halves form one 64-bit distance, so low -1 with high 0 means
    // 4294967295, not one byte back. Its low half equals INVALID_SET_FILE_POINTER, and only the
    // last error tells this success from a failure.
    EXPECT_EQ(SetFilePointer(file.Get(), -1, &high, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(high, 0);

    // 64-bit positions through the high part: write one byte past 4 GB.
    high = 1;
    ArmLastError();
    // The high part is input and output at once: 1 and 0 give position 4294967296, returned as low
    // 0 and high 1. A low part of 0 is not ambiguous, so the last error stays as it was.
    EXPECT_EQ(SetFilePointer(file.Get(), 0, &high, FILE_BEGIN), 0u);
    EXPECT_EQ(GetLastError(), LastErrorMarker);
    EXPECT_EQ(high, 1);
    ASSERT_TRUE(WriteFile(file.Get(), "z", 1, &done, nullptr));
    DWORD sizeHigh = 0;
    // One byte at offset 4294967296 makes a size of 4294967297, which splits into high 1 and low
    // 1.
    EXPECT_EQ(GetFileSize(file.Get(), &sizeHigh), 1u);
    EXPECT_EQ(sizeHigh, 1u);

    // Without a high part the position must fit 32 bits, as Windows
    // documents; Wine 8 moves and answers the low part.
    if (!WineGap("SetFilePointer without a high part moves beyond 4 GB and answers the low part")) {
        ArmLastError();
        // The end is now at 4294967297, one more than 32 bits can hold plus one, so a distance of
        // 0 is enough to exceed the range.
        EXPECT_EQ(SetFilePointer(file.Get(), 0, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
}

TEST_F(Files, BadHandlesAreRefused)
{
    FileHolder file(Open(PathOf("closed"), GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW));
    // The raw value is copied first because Close resets the holder.
    HANDLE closed = file.Get();
    file.Close();
    int notAHandle = 0;
    // Three kinds of bad handle: one that was valid once, an address that no open returned, and
    // null. The loop opens nothing, so the closed value cannot come back into use meanwhile.
    for (HANDLE handle : {closed, static_cast<HANDLE>(&notAHandle), static_cast<HANDLE>(nullptr)}) {
        char buffer[4];
        // Not zero, so that the check after the refused read proves the count was reset.
        DWORD done = 5;
        ArmLastError();
        EXPECT_FALSE(ReadFile(handle, buffer, 4, &done, nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_EQ(done, 0u);
        ArmLastError();
        EXPECT_FALSE(WriteFile(handle, buffer, 4, &done, nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        ArmLastError();
        EXPECT_EQ(SetFilePointer(handle, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        ArmLastError();
        EXPECT_EQ(GetFileSize(handle, nullptr), INVALID_FILE_SIZE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        ArmLastError();
        // For the first value this is a second close of the same handle, which must fail rather
        // than pass unnoticed.
        EXPECT_FALSE(CloseHandle(handle));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
}

#ifndef _WIN32
TEST_F(Files, ArmedFaultsFailTheNthReadOrWrite)
{
    MakeFile("faults", "abcdef");
    FileHolder file(Open(PathOf("faults"), GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING));
    char buffer[2];
    DWORD done = 0;
    // The count includes the failing call: the next read passes, the second fails, and the third
    // passes again because the fault fires once.
    PlatformFailNextRead(2, ERROR_READ_FAULT);
    EXPECT_TRUE(ReadFile(file.Get(), buffer, 2, &done, nullptr));
    ArmLastError();
    EXPECT_FALSE(ReadFile(file.Get(), buffer, 2, &done, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_READ_FAULT));
    EXPECT_EQ(done, 0u);
    EXPECT_TRUE(ReadFile(file.Get(), buffer, 2, &done, nullptr));
    // The first read took "ab"; had the failed one moved the position, this would be "ef".
    EXPECT_EQ(std::string(buffer, 2), "cd") << "the failed read consumed nothing";

    // A count of 1 hits the very next write. Repeating the same write then succeeds.
    PlatformFailNextWrite(1, ERROR_DISK_FULL);
    ArmLastError();
    EXPECT_FALSE(WriteFile(file.Get(), "xy", 2, &done, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_TRUE(WriteFile(file.Get(), "xy", 2, &done, nullptr));
    EXPECT_EQ(done, 2u);
}
#endif

TEST_F(Files, AttributesReadOnlyFilesAndDeletion)
{
    MakeFile("plain", "x");
    std::filesystem::create_directories(PathOf("folder"));
    struct Case
    {
        const char* Path;
        DWORD Attributes;
        DWORD Error;
    };
    // ERROR_FILE_NOT_FOUND means only the last part of the path is missing. A parent that is
    // missing, or that is a file like "plain", gives ERROR_PATH_NOT_FOUND.
    const Case cases[] = {
        {"plain", FILE_ATTRIBUTE_ARCHIVE, LastErrorMarker},
        {"folder", FILE_ATTRIBUTE_DIRECTORY, LastErrorMarker},
        {"missing", INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND},
        {"missing/inner", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
        {"plain/inner", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        ArmLastError();
        EXPECT_EQ(GetFileAttributesA(PathOf(c.Path).c_str()), c.Attributes) << c.Path;
        EXPECT_EQ(GetLastError(), c.Error) << c.Path;
    }

    // A file created read-only can be written through its creating handle,
    // but not opened for writing or deleted afterwards. (Wine run as root
    // lets root write anyway, so this part is skipped there.)
    if (WineGap("a read-only file can be written and deleted when Wine runs as root"))
        return;
    // The deletion table further down needs this file, so it is skipped along with this part.
    const std::string locked = PathOf("locked");
    {
        // The holder's block ends before the file is opened again; with a share mode of 0 a later
        // open would otherwise fail for sharing and not for the attribute.
        FileHolder file(Open(locked, GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_READONLY));
        ASSERT_TRUE(file.IsOpen());
        DWORD done = 0;
        EXPECT_TRUE(WriteFile(file.Get(), "x", 1, &done, nullptr));
    }
    EXPECT_EQ(GetFileAttributesA(locked.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY));
    ArmLastError();
    FileHolder writer(Open(locked, GENERIC_WRITE, 0, OPEN_EXISTING));
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    FileHolder reader(Open(locked, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
    EXPECT_TRUE(reader.IsOpen()) << "reading is allowed";
    // An open reader without FILE_SHARE_DELETE would turn the refusal expected for "locked" below
    // into a sharing violation.
    reader.Close();

    struct DeleteCase
    {
        const char* Path;
        bool Deletes;
        DWORD Error;
    };
    // Order matters for "plain": its first deletion succeeds, so the second finds no file. The
    // folder is refused although it is empty, as DeleteFileA removes files only.
    const DeleteCase deletions[] = {
        {"locked", false, ERROR_ACCESS_DENIED}, {"folder", false, ERROR_ACCESS_DENIED},
        {"missing", false, ERROR_FILE_NOT_FOUND}, {"missing/inner", false, ERROR_PATH_NOT_FOUND},
        {"plain", true, LastErrorMarker},       {"plain", false, ERROR_FILE_NOT_FOUND},
    };
    for (const DeleteCase& d : deletions) {
        ArmLastError();
        EXPECT_EQ(DeleteFileA(PathOf(d.Path).c_str()), d.Deletes ? TRUE : FALSE) << d.Path;
        EXPECT_EQ(GetLastError(), d.Error) << d.Path;
    }
}

#ifndef _WIN32
// Changes the environment of the whole process and puts it back at the end. The checks are all
// EXPECT, which do not leave the function, so a failed one cannot skip the restoring.
TEST_F(Files, TempPathFollowsTheEnvironmentAndBufferRules)
{
    const char* saved = std::getenv(PLATFORM_TEMP_ENV);
    // Copied because setenv may invalidate the text getenv points to. Afterwards the pointer
    // serves only to tell whether the variable was set.
    const std::string savedTemp = saved ? saved : "";
    setenv(PLATFORM_TEMP_ENV, m_folder.c_str(), 1);
    const std::string expected = m_folder + "/";
    const DWORD length = static_cast<DWORD>(expected.size());

    ArmLastError();
    EXPECT_EQ(GetTempPathA(0, nullptr), length + 1) << "size query counts the NUL";
    // Too small by just the NUL. The answer, length + 1, is larger than the size passed in, which
    // is how a caller recognises that nothing was stored.
    PoisonedBuffer small(length);
    EXPECT_EQ(GetTempPathA(length, small.Data()), length + 1) << "one short";
    EXPECT_TRUE(small.UntouchedFrom(0)) << "nothing written when too small";
    PoisonedBuffer exact(length + 1);
    // On success the count leaves out the NUL, so it is one less than the size that was asked for.
    EXPECT_EQ(GetTempPathA(length + 1, exact.Data()), length);
    EXPECT_EQ(exact.Text(), expected);
    EXPECT_TRUE(exact.UntouchedFrom(length + 1));
    EXPECT_EQ(GetLastError(), LastErrorMarker);

    // A trailing separator is not doubled; without the variable TMPDIR counts.
    char buffer[MAX_PATH];
    // The value now ends in a separator already, and the length must come out the same.
    setenv(PLATFORM_TEMP_ENV, expected.c_str(), 1);
    EXPECT_EQ(GetTempPathA(MAX_PATH, buffer), length);
    // TMPDIR is consulted only once this variable is gone. If it was not set at the start, this
    // also restores that state.
    unsetenv(PLATFORM_TEMP_ENV);
    const char* savedTmpdir = std::getenv("TMPDIR");
    const std::string savedTmpdirValue = savedTmpdir ? savedTmpdir : "";
    setenv("TMPDIR", "/var/tmp", 1);
    GetTempPathA(MAX_PATH, buffer);
    EXPECT_STREQ(buffer, "/var/tmp/");
    if (savedTmpdir)
        setenv("TMPDIR", savedTmpdirValue.c_str(), 1);
    else
        unsetenv("TMPDIR");
    if (saved)
        setenv(PLATFORM_TEMP_ENV, savedTemp.c_str(), 1);
}
#endif

TEST_F(Files, TempFileNamesAreFormedAndCreated)
{
    char first[MAX_PATH], second[MAX_PATH];
    ArmLastError();
    // Number 0 asks the function to pick a number itself and create the file; the number chosen is
    // returned and must appear in the name.
    const UINT number = GetTempFileNameA(m_folder.c_str(), "prnXYZ", 0, first);
    ASSERT_NE(number, 0u) << GetLastError();
    char expected[MAX_PATH];
#ifdef _WIN32
    const char separator = '\\';
#else
    const char separator = '/';
#endif
    // Only "prn" of "prnXYZ" is used, and the number is padded to four digits: 0x2A would give
    // prn002A.tmp.
    std::snprintf(expected, sizeof expected, "%s%cprn%04X.tmp", m_folder.c_str(), separator, number);
    // Wine 8 writes the digits in lower case.
    if (!WineGap("GetTempFileNameA writes the hex digits in lower case")) {
        EXPECT_STREQ(first, expected) << "three prefix characters, four hex digits";
    }
    EXPECT_EQ(GetFileAttributesA(first), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE)) << "created";
    EXPECT_EQ(std::filesystem::file_size(first), 0u);
    LINUX_ONLY(EXPECT_EQ(PlatformOpenFileHandles(), 0u) << "and closed again");

    // A folder that already ends in a separator must not get another one; the empty prefix is
    // allowed too.
    ASSERT_NE(GetTempFileNameA((m_folder + "/").c_str(), "", 0, second), 0u);
    EXPECT_STRNE(first, second);
    // Searches the whole path, so the scratch directory must not contain a double slash itself.
    EXPECT_EQ(std::string(second).find("//"), std::string::npos);

    // A given number is only formatted: nothing is created.
    EXPECT_EQ(GetTempFileNameA(m_folder.c_str(), "ab", 0x1234A, second), 0x234Au);
    // Only the low 16 bits of the number count: 0x1234A becomes 0x234A, both in the return value
    // and in the name.
    if (!WineGap("GetTempFileNameA writes the hex digits of a given number in lower case")) {
        EXPECT_EQ(std::string(second), m_folder + separator + "ab234A.tmp");
    }
    EXPECT_EQ(GetFileAttributesA(second), INVALID_FILE_ATTRIBUTES);

    ArmLastError();
    // A missing folder is reported as ERROR_DIRECTORY here, not as the ERROR_PATH_NOT_FOUND that
    // CreateFileA gives.
    EXPECT_EQ(GetTempFileNameA((m_folder + "/missing").c_str(), "x", 0, second), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
    // Windows documents the limit of MAX_PATH - 14; Wine 8 has none.
    if (!WineGap("GetTempFileNameA has no limit of MAX_PATH - 14 on the folder")) {
        ArmLastError();
        // MAX_PATH is 260, so the folder has 247 characters, one over the limit of 246. It does
        // not exist either, so the length has to be checked before the folder is looked up.
        EXPECT_EQ(GetTempFileNameA(std::string(MAX_PATH - 13, 'a').c_str(), "x", 0, second), 0u);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
    }
}

} // namespace

// GetUserNameA: the account's name, the size in and out (the terminating
// zero counted both ways), a buffer too small, and the last error left
// alone on success. Windows and Wine fault on a null size; our layer
// refuses it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Conformance.h"
#include "PlatformControl.h"

namespace {

// Each test ends with the account's own name again.
class UserName : public testing::Test
{
protected:
    void TearDown() override { LINUX_ONLY(PlatformSetUserName(nullptr)); }
};

// The name, read with a buffer of the size a first query gives.
std::string ReadUserName()
{
    DWORD size = 0;
    if (GetUserNameA(nullptr, &size) || GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return "(size query failed)";
    std::string name(size, '\0');
    if (!GetUserNameA(&name[0], &size))
        return "(read failed)";
    name.resize(size - 1);
    return name;
}

TEST_F(UserName, SizeCountsTheZeroAndTooSmallABufferIsRefusedUntouched)
{
    ArmLastError();
    DWORD needed = 0;
    EXPECT_FALSE(GetUserNameA(nullptr, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    ASSERT_GT(needed, 1u);

    // Too small by one, and none at all: nothing written, the size needed
    // given back.
    for (const DWORD offered : {needed - 1, DWORD(1), DWORD(0)}) {
        SCOPED_TRACE("a buffer of " + std::to_string(offered));
        PoisonedBuffer buffer(needed);
        DWORD size = offered;
        ArmLastError();
        EXPECT_FALSE(GetUserNameA(buffer.Data(), &size));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
        EXPECT_EQ(size, needed);
        EXPECT_TRUE(buffer.UntouchedFrom(0));
    }

    // Exactly the size needed, and more: the name and its zero, nothing
    // beyond; the size is what was written, zero included.
    for (const DWORD offered : {needed, needed + 10}) {
        SCOPED_TRACE("a buffer of " + std::to_string(offered));
        PoisonedBuffer buffer(offered);
        DWORD size = offered;
        ArmLastError();
        ASSERT_TRUE(GetUserNameA(buffer.Data(), &size));
        EXPECT_EQ(GetLastError(), LastErrorMarker);
        EXPECT_EQ(size, needed);
        EXPECT_EQ(buffer.Text().size() + 1, needed);
        EXPECT_TRUE(buffer.UntouchedFrom(needed));
    }
}

// On Windows (and Wine) the name is the one the session's USERNAME
// holds; our layer's is the account the process runs as, or the one a
// test set, which the spooler records for new jobs.
TEST_F(UserName, IsTheAccountsName)
{
    const std::string name = ReadUserName();
    EXPECT_FALSE(name.empty());
#ifdef _WIN32
    const char* session = std::getenv("USERNAME");
    if (session != nullptr) {
        EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, name.c_str(), -1, session, -1), CSTR_EQUAL)
            << name << " / " << session;
    }
#else
    PlatformSetUserName("Some One");
    EXPECT_EQ(ReadUserName(), "Some One");
    // A name longer than Windows' 256 characters is still given whole.
    const std::string longName(300, 'u');
    PlatformSetUserName(longName.c_str());
    EXPECT_EQ(ReadUserName(), longName);
    PlatformSetUserName(nullptr);
    EXPECT_EQ(ReadUserName(), name);
#endif
}

LINUX_ONLY(
TEST_F(UserName, NullSizeIsRefused)
{
    char buffer[8];
    ArmLastError();
    EXPECT_FALSE(GetUserNameA(buffer, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
})

} // namespace

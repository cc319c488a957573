// The OEM/ANSI pair named by QUILLET_CODEPAGES, read at first use. A program
// of its own, since the pair is chosen once per process.
#include <gtest/gtest.h>

#include <cstdlib>

#include "PlatformControl.h"

namespace {

TEST(CodePagesEnvironment, PairComesFromTheEnvironmentAtFirstUse)
{
    setenv(PLATFORM_CODEPAGES_ENV, "866/1251", 1);
    EXPECT_EQ(GetOEMCP(), 866u);
    EXPECT_EQ(GetACP(), 1251u);
    char text[] = "\x80\xA0";   // Cyrillic A and a in 866
    ASSERT_TRUE(OemToCharA(text, text));
    EXPECT_STREQ(text, "\xC0\xE0");
    unsetenv(PLATFORM_CODEPAGES_ENV);
}

} // namespace

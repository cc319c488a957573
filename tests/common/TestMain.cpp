// The main of every test program: private state locations, then the tests,
// each followed by the leak checks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "LeakChecks.h"
#include "ScratchFolder.h"
#include "PlatformControl.h"

void InstallLeakListener();

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);

    // Nothing a test does may touch the user's own settings or spooler.
    const std::string scratch = TestScratchDirectory();
    setenv(PLATFORM_REGISTRY_ENV, (scratch + "/registry.txt").c_str(), 1);
    setenv(PLATFORM_SPOOLER_ENV, (scratch + "/spooler").c_str(), 1);
    setenv(PLATFORM_TEMP_ENV, (scratch + "/tmp").c_str(), 1);
    std::filesystem::create_directories(scratch + "/tmp");
    PlatformSetRegistryFile(nullptr);

    InstallLeakListener();
    ResetLeakBaseline();
    return RUN_ALL_TESTS();
}

// The main of the conformance programs when they are built for Windows (to
// run under Wine, or on Windows): the same cases, against the real API.
// Nothing here counts leaks; the scratch folder lies in the system's
// temporary folder.
#include <gtest/gtest.h>

#include <string>
#include <windows.h>

#include "LeakChecks.h"
#include "ScratchFolder.h"

std::string TestScratchDirectory()
{
    static const std::string folder = [] {
        char path[MAX_PATH];
        GetTempPathA(MAX_PATH, path);
        const std::string result = std::string(path) + "quillet-conformance";
        CreateDirectoryA(result.c_str(), nullptr);
        return result;
    }();
    return folder;
}

void AddLeakCheck(const std::string&, LeakCheck) {}

void ResetLeakBaseline() {}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

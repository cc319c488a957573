/*
 * Keeps a list of named checks and runs it as each test ends, unless the test was skipped; a
 * non-empty answer fails that test. Handle, key and enumeration counts must be zero, while heap
 * blocks are compared with a stored baseline. Installing twice would register and report
 * everything twice.
 */
#include "LeakChecks.h"

#include <gtest/gtest.h>

#include <vector>

#include "PlatformControl.h"
#include "spooler/SpoolerControl.h"

namespace {

struct NamedCheck
{
    std::string Name;
    LeakCheck Check;
};

// Built at the first call, so even a static initializer in another file can add a check.
std::vector<NamedCheck>& Checks()
{
    static std::vector<NamedCheck> checks;
    return checks;
}

DWORD g_heapBaseline = 0;

// Runs every check after each test and fails the test that left something.
class LeakListener : public testing::EmptyTestEventListener
{
    void OnTestEnd(const testing::TestInfo& info) override
    {
        if (info.result()->Skipped())
            return;
        for (const NamedCheck& check : Checks()) {
            std::string left = check.Check();
            if (!left.empty())
                ADD_FAILURE() << "test left " << check.Name << " open: " << left;
        }
    }
};

// Zero gives the empty text that passes; 3 gives "3".
std::string CountCheck(DWORD count)
{
    return count == 0 ? std::string() : std::to_string(count);
}

} // namespace

void AddLeakCheck(const std::string& name, LeakCheck check)
{
    Checks().push_back({name, std::move(check)});
}

void ResetLeakBaseline()
{
    g_heapBaseline = PlatformAllHeapsLiveBlocks();
}

void InstallLeakListener()
{
    AddLeakCheck("file handles", [] { return CountCheck(PlatformOpenFileHandles()); });
    AddLeakCheck("registry keys", [] { return CountCheck(PlatformOpenRegistryKeys()); });
    AddLeakCheck("printer handles", [] { return CountCheck(PlatformOpenPrinterHandles()); });
    AddLeakCheck("network enumerations", [] { return CountCheck(PlatformOpenNetworkEnumerations()); });
    AddLeakCheck("heap blocks", [] {
        DWORD live = PlatformAllHeapsLiveBlocks();
        // The counts are unsigned, so compare before subtracting: baseline 10 and live 12 give
        // "2", but live 8 would wrap round.
        return live > g_heapBaseline ? std::to_string(live - g_heapBaseline) : std::string();
    });
    // GoogleTest takes ownership of the listener and deletes it.
    testing::UnitTest::GetInstance()->listeners().Append(new LeakListener);
}

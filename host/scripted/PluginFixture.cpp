// The fixture of integration tests.
#include "PluginFixture.h"

#include "LeakChecks.h"
#include "PlatformControl.h"

namespace {

// What the last finished host left behind, read by the leak checks after
// the test (they run once the fixture is gone).
int32_t g_unrestoredScreens = 0;
uint32_t g_heapBlocksLeft = 0;

template <typename Count>
std::string TakeCount(Count& count)
{
    const auto value = count;
    count = 0;
    return value == 0 ? std::string() : std::to_string(value);
}

void RegisterChecks()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    AddLeakCheck("screens saved and not restored", [] { return TakeCount(g_unrestoredScreens); });
    AddLeakCheck("plug-in heap blocks", [] { return TakeCount(g_heapBlocksLeft); });
}

} // namespace

std::string JoinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += "  " + line + "\n";
    return text;
}

void PluginTest::SetUp()
{
    RegisterChecks();
    m_host = std::make_unique<ScriptedHost>(Options());
}

void PluginTest::TearDown()
{
    FinishHost();
}

ScriptedHost& PluginTest::Restart(HostOptions options)
{
    FinishHost();
    m_allowUnanswered = false;
    m_host = std::make_unique<ScriptedHost>(std::move(options));
    return *m_host;
}

// FinishHost - closes what the plug-in still shows, counts what it left,
// checks the host's own records and unloads the plug-in.
void PluginTest::FinishHost()
{
    if (!m_host)
        return;
    m_host->CloseAllPanels();

    g_unrestoredScreens += m_host->UnrestoredScreens();
    const uint32_t live = PlatformAllHeapsLiveBlocks();
    if (live > m_host->HeapBaseline())
        g_heapBlocksLeft += live - m_host->HeapBaseline();

    EXPECT_TRUE(m_host->Violations().empty()) << "calls the host could not accept:\n"
                                               << JoinLines(m_host->Violations());
    if (!m_allowUnanswered) {
        EXPECT_TRUE(m_host->UnansweredQuestions().empty()) << "questions without a queued answer:\n"
                                                           << JoinLines(m_host->UnansweredQuestions());
    }
    EXPECT_EQ(m_host->PendingAnswers(), 0u) << "queued answers no prompt took";

    const std::string path = m_host->Options().PluginPath;
    m_host.reset();
    EXPECT_FALSE(PluginLibrary::IsLoaded(path)) << "the plug-in stayed loaded after dlclose";
}

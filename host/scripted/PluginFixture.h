// The fixture of integration tests: a fresh plug-in behind a fresh scripted
// host for every test, and the checks every such test must pass.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "ScriptedHost.h"

// Each test loads the plug-in anew (dlclose in between, so module state
// starts over) and ends with:
// - no call the host could not accept (ScriptedHost::Violations);
// - no question (menu, dialog, box of two or more buttons) left without a
//   queued answer, unless the test allows it, and no queued answer left
//   over; boxes of one button (reports, warnings) need no answer, but are
//   recorded like every box;
// - no screen saved and not restored, and no block of the plug-in's heap
//   beyond those the module held after its start (both as leak checks);
// - the plug-in really unloaded.
class PluginTest : public testing::Test
{
protected:
    // The options of the host each test starts with; override for other
    // record sizes, versions or languages.
    virtual HostOptions Options() { return HostOptions(); }

    void SetUp() override;
    void TearDown() override;

    ScriptedHost& Host() { return *m_host; }

    // Ends this test's host (with all checks) and starts a new one: for
    // tables of cases that need different hosts within one test.
    ScriptedHost& Restart(HostOptions options);

    // The test expects questions to meet an empty queue (and so be
    // cancelled, as with Esc).
    void AllowUnansweredPrompts() { m_allowUnanswered = true; }

private:
    void FinishHost();

    std::unique_ptr<ScriptedHost> m_host;
    bool m_allowUnanswered = false;
};

// Puts texts one per line, for readable failure messages.
std::string JoinLines(const std::vector<std::string>& lines);

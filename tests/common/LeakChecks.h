// Checks run after every test: nothing the test took may be left open.
#pragma once

#include <functional>
#include <string>

// A check returns an empty text when all is well, else what was left.
using LeakCheck = std::function<std::string()>;

// Adds a check to run after every test of this program (platform handles,
// file handles and registry keys are always checked).
void AddLeakCheck(const std::string& name, LeakCheck check);

// Takes the current counts as the baseline (for module-level blocks that
// legitimately live across tests).
void ResetLeakBaseline();

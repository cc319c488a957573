// Keys typed ahead, as a long operation looks for them.
#pragma once

#include <cstdint>

// Whether a key-down event of the virtual key waits in the console input.
// When one does, it and every event before it are taken out of the input
// (the keys typed before it are dropped with it); events after it stay.
// When none does, the input is left as it is. Answers false when the input
// cannot be looked at. Raises SystemError when no buffer can be had.
bool KeyPending(int32_t virtualKey);

// The key a scan of the network listens for.
constexpr int32_t KeyEscape = 27;

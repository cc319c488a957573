// The key names quillet-host accepts (--key NAME): a key with any of the
// prefixes "Ctrl+", "Alt+" and "Shift+".
#pragma once

#include <cstdint>
#include <string>

// The virtual-key code and control state of a key name; false when the
// name is none the host knows.
bool ParseKeyName(const std::string& text, int32_t& key, uint32_t& state);

// The accepted names as the help lists them, one line, without the prefixes.
std::string KeyNamesList();

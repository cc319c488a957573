// The key names of quillet-host: one table gives each name its code and
// the help its list.
#include "KeyNames.h"

#include "HostCore.h"

namespace {

// Function keys the host core has no name for: their virtual-key codes.
constexpr int32_t KeyF2 = 113, KeyF9 = 120, KeyF10 = 121, KeyF11 = 122, KeyF12 = 123;

struct KeyName
{
    const char* Name;
    int32_t Key;
};

const KeyName Keys[] = {
    {"Enter", HostKey::Enter}, {"Esc", HostKey::Escape}, {"Up", HostKey::Up},       {"Down", HostKey::Down},
    {"Home", HostKey::Home},   {"End", HostKey::End},    {"Insert", HostKey::Insert}, {"R", HostKey::R},
    {"F1", HostKey::F1},       {"F2", KeyF2},            {"F3", HostKey::F3},       {"F4", HostKey::F4},
    {"F5", HostKey::F5},       {"F6", HostKey::F6},      {"F7", HostKey::F7},       {"F8", HostKey::F8},
    {"F9", KeyF9},             {"F10", KeyF10},          {"F11", KeyF11},           {"F12", KeyF12},
};

struct KeyPrefix
{
    const char* Text;
    uint32_t State;
};

const KeyPrefix Prefixes[] = {{"Ctrl+", HostKey::Ctrl}, {"Alt+", HostKey::Alt}, {"Shift+", HostKey::Shift}};

} // namespace

bool ParseKeyName(const std::string& text, int32_t& key, uint32_t& state)
{
    state = 0;
    std::string rest = text;
    // Each prefix at most once, in any order ("Alt+Shift+F7", "Shift+Alt+F7").
    for (bool found = true; found;) {
        found = false;
        for (const KeyPrefix& prefix : Prefixes) {
            const std::string start = prefix.Text;
            if (rest.compare(0, start.size(), start) == 0 && !(state & prefix.State)) {
                state |= prefix.State;
                rest = rest.substr(start.size());
                found = true;
            }
        }
    }
    for (const KeyName& entry : Keys) {
        if (rest == entry.Name) {
            key = entry.Key;
            return true;
        }
    }
    return false;
}

std::string KeyNamesList()
{
    std::string list;
    for (const KeyName& entry : Keys)
        list += (list.empty() ? "" : " ") + std::string(entry.Name);
    return list;
}

// The values one dialog saves, written together: all or none.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Win32.h"

// Collects the values of one key below HKEY_CURRENT_USER, then writes them
// at once. Every value's former content is read before anything is
// written; when one write fails, the values written before it get their
// former content back (or go, where there was none), so the key holds
// either every new value or the old ones. This needs nothing the registry
// lacks on either target: no transactions, no key renamed.
class SettingsSave
{
public:
    explicit SettingsSave(std::string path) : m_path(std::move(path)) { }

    void Text(const char* name, std::string text) { m_values.push_back({name, std::move(text)}); }
    void Number(const char* name, int32_t value) { Text(name, std::to_string(value)); }

    // Writes the values as REG_SZ texts without a terminating zero, in the
    // order given, creating the key when needed. Returns ERROR_SUCCESS, or
    // the error of the call that failed: the key's creation, the reading of
    // a former value or a write (the key then as it was, unless putting it
    // back failed too, which the registry of a failing disk may refuse).
    LSTATUS Commit();

private:
    struct Value
    {
        const char* Name;
        std::string Text;
    };
    // What a value held before: its type and bytes; none when it was missing.
    struct Former
    {
        DWORD Type = REG_SZ;
        std::string Bytes;
    };

    static LSTATUS ReadFormer(HKEY key, const char* name, std::optional<Former>& former);
    static void PutBack(HKEY key, const char* name, const std::optional<Former>& former);

    std::string m_path;
    std::vector<Value> m_values;
};

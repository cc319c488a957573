// The values one dialog saves, written together (SettingsSave.h).
#include "SettingsSave.h"

#include "SettingsStore.h"

// SettingsSave::Commit - the former contents are all read before the first
// write, so that a failure halfway can be undone from what is in hand; the
// key stays open for the whole save, one handle for every call.
LSTATUS SettingsSave::Commit()
{
    HKEY opened = nullptr;
    LSTATUS status = RegCreateKeyExA(HKEY_CURRENT_USER, m_path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                     KEY_WRITE | KEY_QUERY_VALUE, nullptr, &opened, nullptr);
    if (status != ERROR_SUCCESS)
        return status;
    const RegistryKey key(opened);

    std::vector<std::optional<Former>> formers(m_values.size());
    for (size_t index = 0; index < m_values.size(); ++index)
        if ((status = ReadFormer(key.Get(), m_values[index].Name, formers[index])) != ERROR_SUCCESS)
            return status;

    for (size_t index = 0; index < m_values.size(); ++index) {
        const Value& value = m_values[index];
        status = RegSetValueExA(key.Get(), value.Name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.Text.data()),
                                static_cast<DWORD>(value.Text.size()));
        if (status != ERROR_SUCCESS) {
            // Undone in the reverse order; the failed one changed nothing.
            while (index-- > 0)
                PutBack(key.Get(), m_values[index].Name, formers[index]);
            return status;
        }
    }
    return ERROR_SUCCESS;
}

// ReadFormer - the value's type and bytes, whatever their length; none for
// a value that is not there.
LSTATUS SettingsSave::ReadFormer(HKEY key, const char* name, std::optional<Former>& former)
{
    DWORD type = REG_NONE;
    DWORD size = 0;
    LSTATUS status = RegQueryValueExA(key, name, nullptr, &type, nullptr, &size);
    if (status == ERROR_FILE_NOT_FOUND) {
        former.reset();
        return ERROR_SUCCESS;
    }
    // Another process may change the value between the two queries.
    std::string bytes;
    while (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) {
        bytes.assign(size, '\0');
        status = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(bytes.data()), &size);
        if (status == ERROR_SUCCESS) {
            bytes.resize(size);
            former = Former{type, std::move(bytes)};
            return ERROR_SUCCESS;
        }
    }
    return status;
}

// PutBack - what a value held before the save; what cannot be put back
// stays as the save left it, the save's own failure being reported.
void SettingsSave::PutBack(HKEY key, const char* name, const std::optional<Former>& former)
{
    if (former)
        RegSetValueExA(key, name, 0, former->Type, reinterpret_cast<const BYTE*>(former->Bytes.data()),
                       static_cast<DWORD>(former->Bytes.size()));
    else
        RegDeleteValueA(key, name);
}

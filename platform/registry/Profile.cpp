// GetProfileStringA of the Linux layer: the WIN.INI entries Windows
// programs read, answered from the spooler rather than from a file.
//
// The one entry there is, "device" of the section "windows", names the
// default printer as "name,winspool,port". Any other entry gives the
// default text, as a missing WIN.INI entry does, and so do the keys of a
// section that is not there.

#include "kernel/ExceptionErrors.h"
#include "spooler/SpoolerBackend.h"

#include <string>
#include <strings.h>
#include <vector>

namespace {

// The entries of WIN.INI: section, key, value.
struct ProfileEntry
{
    std::string Section, Key, Value;
};

std::vector<ProfileEntry> ProfileEntries()
{
    std::vector<ProfileEntry> entries;
    std::string name, port;
    if (ActiveSpooler().GetDefaultPrinter(name, port) == ERROR_SUCCESS)
        entries.push_back({"windows", "device", name + ",winspool," + port});
    return entries;
}

// Copies one text: at most size - 1 characters and a NUL; the count copied.
DWORD CopyText(const std::string& text, LPSTR buffer, DWORD size)
{
    DWORD count = text.size() < size ? static_cast<DWORD>(text.size()) : size - 1;
    text.copy(buffer, count);
    buffer[count] = '\0';
    return count;
}

// Copies a list of names, each with its NUL, and a final NUL. When it does
// not fit, what fits of it is copied with two NULs at the end, and the
// count is size - 2, as Windows does.
DWORD CopyList(const std::vector<std::string>& names, LPSTR buffer, DWORD size)
{
    std::string list;
    for (const std::string& name : names) {
        list += name;
        list += '\0';
    }
    if (list.size() + 1 <= size) {
        list.copy(buffer, list.size());
        buffer[list.size()] = '\0';
        return static_cast<DWORD>(list.size());
    }
    if (size < 2) {
        buffer[0] = '\0';
        return 0;
    }
    list.copy(buffer, size - 2);
    buffer[size - 2] = '\0';
    buffer[size - 1] = '\0';
    return size - 2;
}

} // namespace

WINBASEAPI DWORD WINAPI GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultText, LPSTR buffer,
                                          DWORD size)
{
    try {
        if (buffer == nullptr || size == 0)
            return 0;
        std::vector<ProfileEntry> entries = ProfileEntries();

        // No section: the names of the sections; no key: the keys of the section.
        if (section == nullptr || key == nullptr) {
            std::vector<std::string> names;
            for (const ProfileEntry& entry : entries) {
                if (section == nullptr)
                    names.push_back(entry.Section);
                else if (strcasecmp(entry.Section.c_str(), section) == 0)
                    names.push_back(entry.Key);
            }
            // A section that is not there lists nothing: Windows gives the
            // default text instead, blanks and all, as one text.
            if (section != nullptr && names.empty())
                return CopyText(defaultText ? defaultText : "", buffer, size);
            return CopyList(names, buffer, size);
        }

        for (const ProfileEntry& entry : entries)
            if (strcasecmp(entry.Section.c_str(), section) == 0 && strcasecmp(entry.Key.c_str(), key) == 0)
                return CopyText(entry.Value, buffer, size);

        // Windows drops trailing blanks of the default text.
        std::string fallback = defaultText ? defaultText : "";
        while (!fallback.empty() && fallback.back() == ' ')
            fallback.pop_back();
        return CopyText(fallback, buffer, size);
    } catch (...) {
        SetLastError(CurrentExceptionError());
        return 0;
    }
}

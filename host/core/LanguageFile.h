// The stand-in host's reader of a plug-in language file (lang/FORMAT.md).
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

// A language file that cannot be read or breaks a rule of the format. The
// message names the file and, where there is one, the line:
// "path:line: reason" or "path: reason".
class LanguageFileError : public std::runtime_error
{
public:
    LanguageFileError(const std::string& path, int line, const std::string& reason);
    const std::string& Path() const { return m_path; }
    int Line() const { return m_line; }   // 0 when the fault is not on one line
    const std::string& Reason() const { return m_reason; }

private:
    std::string m_path;
    int m_line;
    std::string m_reason;
};

// Reads every message of the file: element n is the text of message n, in
// the bytes the file holds. A file with fewer than requiredCount messages
// is refused as well. Raises LanguageFileError.
std::vector<std::string> ReadLanguageFile(const std::string& path, size_t requiredCount = 0);

// The same for a file's contents already in memory; path only names it in
// errors.
std::vector<std::string> ParseLanguageText(const std::string& contents, const std::string& path,
                                           size_t requiredCount = 0);

// The file as the host takes it for the plug-in: every message the
// catalogue names (include/LanguageMessages.h) must be there. A file that
// lacks one is refused naming the first missing ("path: message 148
// (DefaultKeyLabel) missing: the file ends after message 147"). Raises
// LanguageFileError.
std::vector<std::string> ReadCatalogueLanguageFile(const std::string& path);

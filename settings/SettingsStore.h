// The registry store of interface settings and per-printer print options.
#pragma once

#include <cstdint>
#include <string>

#include "CodeTables.h"
#include "Win32.h"

struct TDefaultOptions
{
    int32_t FormFeed = 1;
    int32_t ConvertData = 0;
    TableIndex SourceTable = TableOem;
    TableIndex PrinterTable = TableOem;
    int32_t PrintBefore = 0;
    std::string PrintBeforeData;
    int32_t PrintAfter = 0;
    std::string PrintAfterData;
    int32_t LinesPerPage = 0;
    int32_t CharsPerLine = 0;
    int32_t Copies = 1;
    int32_t PrintHeader = 0;
};

struct TInterfaceSettings
{
    int32_t AddToDisksMenu = 0;
    int32_t DisksMenuNumber = 0;
    int32_t ViewMode = 0;
    int32_t OpenAfterCmdPrint = 0;
    int32_t Monitor = 0;
    int32_t ShowDialog = 1;
};

// Registry path of every setting, relative to HKEY_CURRENT_USER; ends in "\".
extern std::string SettingsRoot;
extern TInterfaceSettings InterfaceSettings;

// Builds SettingsRoot from the host's root key.
void FormSettingsRoot(const char* hostRootKey);

// Owns an open registry key and closes it on every way out.
class RegistryKey
{
public:
    RegistryKey() = default;
    explicit RegistryKey(HKEY key) : m_key(key) { }
    ~RegistryKey();
    RegistryKey(RegistryKey&& other) noexcept : m_key(other.m_key) { other.m_key = nullptr; }
    RegistryKey& operator=(RegistryKey&& other) noexcept;
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    HKEY Get() const { return m_key; }
    explicit operator bool() const { return m_key != nullptr; }

private:
    HKEY m_key = nullptr;
};

RegistryKey CreateSettingsKey(HKEY parent, const std::string& path);
RegistryKey OpenSettingsKey(HKEY parent, const std::string& path);
void WriteSettingText(HKEY parent, const std::string& path, const char* valueName, const std::string& text);
bool ReadSettingText(HKEY parent, const std::string& path, const char* valueName, std::string& text);
void ReadSettingOr(HKEY parent, const std::string& path, const char* valueName, const char* defaultText,
                   std::string& text);

// The signed conversion of a stored text; defaultValue when it does not
// convert.
int32_t TextToNumber(const std::string& text, int32_t defaultValue);

// Reads of settings are silent: what is missing or unreadable takes its
// default.
void LoadInterfaceSettings();
void LoadPrinterOptions(const char* printerName, TDefaultOptions& options);
// A dialog's values are written together, all or none (SettingsSave.h);
// ERROR_SUCCESS or the error of the call that failed, for the dialog to
// report.
LSTATUS SaveInterfaceSettings();
LSTATUS SavePrinterOptions(const char* printerName, const TDefaultOptions& options);
std::string PrinterKeyName(const char* printerName);

// Whether the job level of the printer lists only the user's own jobs: its
// "My jobs only" value beside its print options; off when the value is
// missing or not a number.
bool LoadMyJobsOnly(const char* printerName);
// Stores the choice as "1" or "0" in the printer's key; failures are
// silent.
void SaveMyJobsOnly(const char* printerName, bool myJobsOnly);

// Whether the job level of the printer lists only its finished jobs: its
// "Finished jobs only" value, kept and read as "My jobs only" is.
bool LoadFinishedOnly(const char* printerName);
void SaveFinishedOnly(const char* printerName, bool finishedOnly);

// The registry store of interface settings and per-printer print options.
//
// Every value is a REG_SZ text below HKEY_CURRENT_USER\SettingsRoot, in the
// console code page as the plug-in holds it. Each routine opens and closes
// its key itself, so no key stays open between calls, and registry
// failures are silent: reads fall back to their defaults, writes leave the
// stored value as it was.
#include "SettingsStore.h"

#include "SettingsSave.h"

#include <cstring>
#include <vector>

#include "TextRoutines.h"

std::string SettingsRoot;
TInterfaceSettings InterfaceSettings;

namespace {

const char* const InterfaceKey = "INTERFACE";
const char* const PrinterDefaultsKey = "DEFAULT";

// One numeric value: its registry name, the field it fills and its default.
template <typename Record>
struct NumberValue
{
    const char* Name;
    int32_t Record::*Field;
    int32_t Default;
};

// The interface values, in the order they are read and written.
const NumberValue<TInterfaceSettings> InterfaceValues[] = {
    {"Add to disks menu", &TInterfaceSettings::AddToDisksMenu, 0},
    {"Disks menu number", &TInterfaceSettings::DisksMenuNumber, 0},
    {"View mode", &TInterfaceSettings::ViewMode, 0},
    {"Open after cmd print", &TInterfaceSettings::OpenAfterCmdPrint, 0},
    {"Monitor", &TInterfaceSettings::Monitor, 0},
    {"Show dialog", &TInterfaceSettings::ShowDialog, 1},
};

const char* const FormFeedValue = "Form feed";
const char* const ConvertDataValue = "Convert data";
const char* const SourceTableValue = "Source table";
const char* const PrinterTableValue = "Printer table";
const char* const CharsPerLineValue = "Chars per line";
const char* const LinesPerPageValue = "Lines per page";
const char* const CopiesValue = "Copies";
const char* const PrintBeforeValue = "Print before";
const char* const PrintBeforeDataValue = "Print before data";
const char* const PrintAfterValue = "Print after";
const char* const PrintAfterDataValue = "Print after data";
const char* const MyJobsOnlyValue = "My jobs only";
const char* const FinishedOnlyValue = "Finished jobs only";

std::string PrinterOptionsPath(const char* printerName)
{
    return SettingsRoot + PrinterDefaultsKey + "\\" + PrinterKeyName(printerName);
}

// Reads a numeric value, its default applying both when the value is
// missing and when its text is not a number.
int32_t ReadSettingNumber(const std::string& path, const char* valueName, int32_t defaultValue)
{
    std::string text;
    ReadSettingOr(HKEY_CURRENT_USER, path, valueName, std::to_string(defaultValue).c_str(), text);
    return TextToNumber(text, defaultValue);
}

void WriteSettingNumber(const std::string& path, const char* valueName, int32_t value)
{
    WriteSettingText(HKEY_CURRENT_USER, path, valueName, std::to_string(value));
}

} // namespace

// FormSettingsRoot - builds SettingsRoot from the host's root key.
//
// The result is the root key, a backslash, "Quillet" and a backslash, or
// "Quillet\" alone when the host gives no root key (null or empty).
void FormSettingsRoot(const char* hostRootKey)
{
    SettingsRoot = JoinPath(hostRootKey ? hostRootKey : "", "Quillet", '\\');
}

RegistryKey::~RegistryKey()
{
    if (m_key)
        RegCloseKey(m_key);
}

RegistryKey& RegistryKey::operator=(RegistryKey&& other) noexcept
{
    if (this != &other) {
        if (m_key)
            RegCloseKey(m_key);
        m_key = other.m_key;
        other.m_key = nullptr;
    }
    return *this;
}

// CreateSettingsKey - creates the key at path below parent, with every
// missing key on the way, or opens it when it exists.
//
// The key is non-volatile, opened for writing, with no class and default
// security. Returns an empty holder when the registry refuses.
RegistryKey CreateSettingsKey(HKEY parent, const std::string& path)
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(parent, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return RegistryKey();
    return RegistryKey(key);
}

// OpenSettingsKey - opens the existing key at path below parent.
//
// Full access is asked first; a key the user may only read is opened for
// reading. Returns an empty holder when neither open succeeds.
RegistryKey OpenSettingsKey(HKEY parent, const std::string& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(parent, path.c_str(), 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS)
        return RegistryKey(key);
    key = nullptr;
    if (RegOpenKeyExA(parent, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS)
        return RegistryKey(key);
    return RegistryKey();
}

// WriteSettingText - stores text as the REG_SZ value valueName of the key
// at path, creating the key when needed.
//
// The stored bytes are exactly the text's, without a terminating zero. A
// failed create or write is silent and leaves the stored value as it was.
void WriteSettingText(HKEY parent, const std::string& path, const char* valueName, const std::string& text)
{
    RegistryKey key = CreateSettingsKey(parent, path);
    if (!key)
        return;
    RegSetValueExA(key.Get(), valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                   static_cast<DWORD>(text.size()));
}

// ReadSettingText - reads the value valueName of the key at path, whatever
// its length and its registry type.
//
// The size is asked first and exactly that much is read, so a long text
// comes back whole and is not lost by the next save. One trailing zero
// byte, as other tools write with their texts, is dropped; the plug-in
// writes none itself. Returns false, text unchanged, when the key does not
// open or the value cannot be read.
bool ReadSettingText(HKEY parent, const std::string& path, const char* valueName, std::string& text)
{
    RegistryKey key = OpenSettingsKey(parent, path);
    if (!key)
        return false;

    DWORD size = 0;
    if (RegQueryValueExA(key.Get(), valueName, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS)
        return false;

    // The value can change between the two queries (another process), so a
    // read that no longer fits asks again with the new size. The spare
    // byte keeps the buffer non-empty for a value of no bytes.
    std::vector<char> buffer;
    LSTATUS status;
    do {
        buffer.assign(static_cast<size_t>(size) + 1, '\0');
        status = RegQueryValueExA(key.Get(), valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()),
                                  &size);
    } while (status == ERROR_MORE_DATA);
    if (status != ERROR_SUCCESS)
        return false;

    if (size > 0 && buffer[size - 1] == '\0')
        --size;
    text.assign(buffer.data(), size);
    return true;
}

// ReadSettingOr - ReadSettingText, with defaultText when that fails.
void ReadSettingOr(HKEY parent, const std::string& path, const char* valueName, const char* defaultText,
                   std::string& text)
{
    if (!ReadSettingText(parent, path, valueName, text))
        text = defaultText ? defaultText : "";
}

// TextToNumber - the number a stored text stands for.
//
// Accepted: leading blanks, an optional sign, then decimal digits, or
// hexadecimal digits after "$" or "0x" ("0X"). Returns defaultValue for an
// empty text, any other character (trailing blanks too), and a value
// outside the signed 32-bit range.
int32_t TextToNumber(const std::string& text, int32_t defaultValue)
{
    size_t at = 0;
    while (at < text.size() && text[at] == ' ')
        ++at;

    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }

    int radix = 10;
    if (at < text.size() && text[at] == '$') {
        radix = 16;
        ++at;
    } else if (at + 1 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X')) {
        radix = 16;
        at += 2;
    }

    if (at == text.size())
        return defaultValue;

    // The magnitude may reach 2^31 for the most negative value; anything
    // beyond stops the scan before it can overflow.
    const int64_t limit = negative ? int64_t(1) << 31 : (int64_t(1) << 31) - 1;
    int64_t value = 0;
    for (; at < text.size(); ++at) {
        const int digit = HexDigitValue(text[at]);
        if (digit < 0 || digit >= radix)
            return defaultValue;
        value = value * radix + digit;
        if (value > limit)
            return defaultValue;
    }
    return static_cast<int32_t>(negative ? -value : value);
}

// LoadInterfaceSettings - reads InterfaceSettings from the "INTERFACE" key;
// a missing or unreadable value takes its default.
void LoadInterfaceSettings()
{
    const std::string path = SettingsRoot + InterfaceKey;
    for (const NumberValue<TInterfaceSettings>& value : InterfaceValues)
        InterfaceSettings.*value.Field = ReadSettingNumber(path, value.Name, value.Default);
}

// SaveInterfaceSettings - writes InterfaceSettings to the "INTERFACE" key,
// all values or none.
LSTATUS SaveInterfaceSettings()
{
    SettingsSave save(SettingsRoot + InterfaceKey);
    for (const NumberValue<TInterfaceSettings>& value : InterfaceValues)
        save.Number(value.Name, InterfaceSettings.*value.Field);
    return save.Commit();
}

// LoadPrinterOptions - reads the stored options of printerName into options.
//
// Every missing or unreadable value takes its default; a table name the
// host does not know reads as the console page; "Copies" 0 reads as 1.
// PrintHeader is not stored and keeps what the caller set.
void LoadPrinterOptions(const char* printerName, TDefaultOptions& options)
{
    const std::string path = PrinterOptionsPath(printerName);
    std::string text;

    options.FormFeed = ReadSettingNumber(path, FormFeedValue, 1);
    options.ConvertData = ReadSettingNumber(path, ConvertDataValue, 0);
    ReadSettingOr(HKEY_CURRENT_USER, path, SourceTableValue, TableNameOem, text);
    options.SourceTable = TableIndexFromName(text.c_str());
    ReadSettingOr(HKEY_CURRENT_USER, path, PrinterTableValue, TableNameOem, text);
    options.PrinterTable = TableIndexFromName(text.c_str());
    options.CharsPerLine = ReadSettingNumber(path, CharsPerLineValue, 0);
    options.LinesPerPage = ReadSettingNumber(path, LinesPerPageValue, 0);
    options.Copies = ReadSettingNumber(path, CopiesValue, 1);
    options.PrintBefore = ReadSettingNumber(path, PrintBeforeValue, 0);
    ReadSettingOr(HKEY_CURRENT_USER, path, PrintBeforeDataValue, "", options.PrintBeforeData);
    options.PrintAfter = ReadSettingNumber(path, PrintAfterValue, 0);
    ReadSettingOr(HKEY_CURRENT_USER, path, PrintAfterDataValue, "", options.PrintAfterData);

    if (options.Copies == 0)
        options.Copies = 1;
}

// SavePrinterOptions - writes the options of printerName, all or none;
// PrintHeader is not stored.
LSTATUS SavePrinterOptions(const char* printerName, const TDefaultOptions& options)
{
    SettingsSave save(PrinterOptionsPath(printerName));
    save.Number(FormFeedValue, options.FormFeed);
    save.Number(ConvertDataValue, options.ConvertData);
    save.Text(SourceTableValue, TableIndexName(options.SourceTable));
    save.Text(PrinterTableValue, TableIndexName(options.PrinterTable));
    save.Number(CharsPerLineValue, options.CharsPerLine);
    save.Number(LinesPerPageValue, options.LinesPerPage);
    save.Number(CopiesValue, options.Copies);
    save.Number(PrintBeforeValue, options.PrintBefore);
    save.Text(PrintBeforeDataValue, options.PrintBeforeData);
    save.Number(PrintAfterValue, options.PrintAfter);
    save.Text(PrintAfterDataValue, options.PrintAfterData);
    return save.Commit();
}

// LoadMyJobsOnly - the printer's own key holds it, so a name from outside
// (a connection's \\server\queue) stays inside the plug-in's keys as its
// options do.
bool LoadMyJobsOnly(const char* printerName)
{
    return ReadSettingNumber(PrinterOptionsPath(printerName), MyJobsOnlyValue, 0) != 0;
}

// SaveMyJobsOnly - one value, written as the dialogs write their booleans.
void SaveMyJobsOnly(const char* printerName, bool myJobsOnly)
{
    WriteSettingNumber(PrinterOptionsPath(printerName), MyJobsOnlyValue, myJobsOnly ? 1 : 0);
}

// LoadFinishedOnly - beside "My jobs only", for the same reasons.
bool LoadFinishedOnly(const char* printerName)
{
    return ReadSettingNumber(PrinterOptionsPath(printerName), FinishedOnlyValue, 0) != 0;
}

void SaveFinishedOnly(const char* printerName, bool finishedOnly)
{
    WriteSettingNumber(PrinterOptionsPath(printerName), FinishedOnlyValue, finishedOnly ? 1 : 0);
}

// PrinterKeyName - the subkey of "DEFAULT" that holds a printer's options:
// its name with every backslash made an underscore, nothing else changed.
std::string PrinterKeyName(const char* printerName)
{
    return ReplaceChar(printerName ? printerName : "", '\\', '_');
}

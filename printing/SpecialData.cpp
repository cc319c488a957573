// Prologue, epilogue and banner.

#include "SpecialData.h"

#include "FormatText.h"
#include "Messages.h"
#include "TextRoutines.h"

const char* const BannerFrame = "************************************************";

namespace {

// Size of the pieces in which a data file is sent.
constexpr DWORD DataFilePiece = 8192;

// Owns a file handle opened by CreateFileA and closes it on every way out.
class DataFile
{
public:
    explicit DataFile(HANDLE file) : m_file(file) { }
    ~DataFile()
    {
        if (m_file != INVALID_HANDLE_VALUE)
            CloseHandle(m_file);
    }
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;

    HANDLE Get() const { return m_file; }
    explicit operator bool() const { return m_file != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_file;
};

// SendDataFile - sends the whole content of the named file raw.
//
// The file is opened for reading without sharing, only if it exists; when
// it does not open (missing, a directory, locked), the Win32 error report
// "PrintSpecialData", naming the file, is shown and nothing is sent (a device or a socket
// does not open either, so none can make a print that never ends). A FIFO
// sends what its writer sent until the writer leaves. Sending stops quietly
// at the end of the file, at a read error, or at a failed or short write.
void SendDataFile(TPrinterData& data, const std::string& name)
{
    DataFile file(CreateFileA(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr));
    if (!file) {
        ReportWin32Error("PrintSpecialData", name);
        return;
    }

    char piece[DataFilePiece];   // one read of the file
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file.Get(), piece, sizeof piece, &read, nullptr) || read == 0)
            return;
        if (!WriteRaw(data, piece, read))
            return;
    }
}

// SendDataText - sends one data text: the file it names after "@", or the
// text itself, escapes decoded either way. An empty text sends nothing.
void SendDataText(TPrinterData& data, const std::string& text)
{
    if (text.empty())
        return;

    // The marker is seen before decoding, so "%40" is an at sign of data.
    const bool fileForm = text[0] == '@';
    const std::string decoded = DecodeEscapes(fileForm ? text.substr(1) : text, DataEscape);
    if (fileForm)
        SendDataFile(data, decoded);
    else
        WriteRaw(data, decoded.data(), static_cast<uint32_t>(decoded.size()));   // result ignored
}

} // namespace

// PrintSpecialData - the data of one side of the content, and the banner.
void PrintSpecialData(TPrinterData& data, int32_t which)
{
    const TDefaultOptions& options = data.Options;

    if (which == SpecialDataBefore && options.PrintBefore != 0)
        SendDataText(data, options.PrintBeforeData);
    else if (which == SpecialDataAfter && options.PrintAfter != 0)
        SendDataText(data, options.PrintAfterData);

    if (which == SpecialDataBefore && options.PrintHeader != 0)
        PrintBanner(data);
}

// PrintBanner - the framed name, date and time, and an empty line.
//
// The lines are ordinary text: converted, wrapped and counted like the
// content. Write failures are the content's to find; none is reported here.
void PrintBanner(TPrinterData& data)
{
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    const std::string lines[] = {
        BannerFrame,
        FormatText("* Filename:  %s", {data.FileName}),
        FormatText("* Date&time: %s %s", {DateText(now), TimeText(now)}),
        BannerFrame,
    };
    for (const std::string& line : lines)
        WriteText(data, line.data(), static_cast<uint32_t>(line.size()), false);
    NewLine(data);
}

// DecodeEscapes - escape notation of the data texts.
std::string DecodeEscapes(const std::string& text, char escape)
{
    std::string decoded;         // the result, built left to right
    decoded.reserve(text.size());
    const size_t length = text.size();
    size_t i = 0;                // next character of text to look at

    while (i < length) {
        if (text[i] != escape) {
            decoded += text[i++];
            continue;
        }
        ++i;   // the escape character itself is dropped
        if (i + 1 < length && HexDigitValue(text[i]) >= 0 && HexDigitValue(text[i + 1]) >= 0) {
            decoded += static_cast<char>(HexDigitValue(text[i]) * 16 + HexDigitValue(text[i + 1]));
            i += 2;
        } else if (i + 1 == length && HexDigitValue(text[i]) >= 0) {
            decoded += static_cast<char>(HexDigitValue(text[i]));
            i += 1;
        } else if (i < length) {
            // Whatever follows a lone escape stays, and is not an escape
            // itself: "%%" leaves one "%".
            decoded += text[i++];
        }
    }
    return decoded;
}

// A job's sidecar (see JobSidecar.h). One "Key=value" line a field, the
// keys of the field tables; a text's bytes below 0x20, 0x7F and '%' as
// %XX, so that any text fits on its line; a null text has no line. The
// first line names the format, the last ends it: a sidecar cut short is
// not taken.

#include "JobSidecar.h"

#include "SpoolerFields.h"

#ifndef _WIN32

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

namespace {

const char Heading[] = "Quillet job 1";
const char Ending[] = "End";

std::string Escaped(const std::string& text)
{
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F || c == '%') {
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", c);
            out += code;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

bool Unescaped(const std::string& text, std::string& out)
{
    out.clear();
    for (size_t index = 0; index < text.size(); ++index) {
        if (text[index] != '%') {
            out += text[index];
            continue;
        }
        if (index + 2 >= text.size())
            return false;
        char* end = nullptr;
        const std::string code = text.substr(index + 1, 2);
        long value = std::strtol(code.c_str(), &end, 16);
        if (*end)
            return false;
        out += static_cast<char>(value);
        index += 2;
    }
    return true;
}

bool Number(const std::string& text, uint64_t limit, uint64_t& value)
{
    if (text.empty() || text.size() > 20)
        return false;
    char* end = nullptr;
    value = std::strtoull(text.c_str(), &end, 10);
    return *end == '\0' && value <= limit;
}

} // namespace

std::string SidecarText(const std::string& printerName, const SpoolJob& job)
{
    std::string text = std::string(Heading) + "\nPrinter=" + Escaped(printerName) + "\n";
    for (const TextField<SpoolJob>& field : JobFields.Texts)
        if (const SpoolerText& value = job.*field.Member)
            text += std::string(field.Key) + "=" + Escaped(*value) + "\n";
    for (const NumberField<SpoolJob>& field : JobFields.Numbers)
        text += std::string(field.Key) + "=" + std::to_string(job.*field.Member) + "\n";
    const SYSTEMTIME& time = job.Submitted;
    char submitted[96];
    std::snprintf(submitted, sizeof submitted, "%u %u %u %u %u %u %u %u", time.wYear, time.wMonth, time.wDayOfWeek,
                  time.wDay, time.wHour, time.wMinute, time.wSecond, time.wMilliseconds);
    text += std::string("Submitted=") + submitted + "\nWriter=" + (job.Writer ? "1" : "0") + "\n" + Ending + "\n";
    return text;
}

bool ReadSidecar(const std::string& text, std::string& printerName, SpoolJob& job)
{
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != Heading)
        return false;
    std::map<std::string, std::string> values;
    bool ended = false;
    while (std::getline(lines, line)) {
        if (line == Ending) {
            ended = true;
            break;
        }
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            return false;
        values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    if (!ended || !values.count("Printer") || !Unescaped(values["Printer"], printerName) || printerName.empty())
        return false;

    SpoolJob read;
    for (const TextField<SpoolJob>& field : JobFields.Texts)
        if (auto found = values.find(field.Key); found != values.end()) {
            std::string value;
            if (!Unescaped(found->second, value))
                return false;
            read.*field.Member = value;
        }
    for (const NumberField<SpoolJob>& field : JobFields.Numbers) {
        uint64_t value = 0;
        auto found = values.find(field.Key);
        if (found == values.end() || !Number(found->second, 0xFFFFFFFFu, value))
            return false;
        read.*field.Member = static_cast<DWORD>(value);
    }
    std::istringstream submitted(values["Submitted"]);
    unsigned parts[8];
    for (unsigned& part : parts)
        if (!(submitted >> part) || part > 0xFFFF)
            return false;
    SYSTEMTIME& time = read.Submitted;
    time = {static_cast<WORD>(parts[0]), static_cast<WORD>(parts[1]), static_cast<WORD>(parts[2]),
            static_cast<WORD>(parts[3]), static_cast<WORD>(parts[4]), static_cast<WORD>(parts[5]),
            static_cast<WORD>(parts[6]), static_cast<WORD>(parts[7])};
    read.Writer = values["Writer"] == "1";
    if (read.Id == 0)
        return false;
    job = std::move(read);
    return true;
}

#endif // !_WIN32

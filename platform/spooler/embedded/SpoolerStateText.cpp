/*
 * Writes the whole spooler state as sectioned "Key=value" text and reads it back. Both directions
 * walk the same field tables for printers and jobs, so a new table row is written and read without
 * a change here; the remaining keys are named by hand on each side and must match. The reader goes
 * line by line, keeps the current section, and sends each line to the printer or job opened last.
 * It builds a local state that replaces the caller's after the last check.
 */
#include "SpoolerStateText.h"

#include "SpoolerFields.h"
#include "text/HexDigits.h"

#ifndef _WIN32

#include <cstdint>
#include <cstdio>
#include <string_view>

namespace {

// --- Writing the text form ---------------------------------------------------------

void AppendEscaped(std::string& out, std::string_view value)
{
    // The unsigned type matters: where char is signed, bytes from 128 up would be negative, pass
    // the c < 32 test and be escaped. As it is they go out unchanged, while "50%" becomes "50%25"
    // and a tab "%09".
    for (unsigned char c : value) {
        if (c < 32 || c == 127 || c == '%') {
            out += '%';
            AppendHexByte(out, c);
        } else {
            out += static_cast<char>(c);
        }
    }
}

void AppendText(std::string& out, const char* key, const SpoolerText& value)
{
    // Leaving the line out is how null is recorded; an empty text still gets "Key=".
    if (!value)
        return;
    out += key;
    out += '=';
    AppendEscaped(out, *value);
    out += '\n';
}

void AppendNumber(std::string& out, const char* key, uint64_t value)
{
    // The largest 64-bit value has 20 digits, so it fits with its terminator and length is the
    // full text.
    char digits[24];
    int length = std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(value));
    out += key;
    out += '=';
    out.append(digits, static_cast<size_t>(length));
    out += '\n';
}

template <class Owner>
void AppendFields(std::string& out, const Owner& owner, const FieldTable<Owner>& table)
{
    // Id goes first so that a section opens with what identifies it. The keys are compared through
    // string_view because == on two char pointers would compare addresses.
    for (const NumberField<Owner>& field : table.Numbers)
        if (field.Key == std::string_view("Id"))
            AppendNumber(out, field.Key, owner.*field.Member);
    for (const TextField<Owner>& field : table.Texts)
        AppendText(out, field.Key, owner.*field.Member);
    for (const NumberField<Owner>& field : table.Numbers)
        if (field.Key != std::string_view("Id"))
            AppendNumber(out, field.Key, owner.*field.Member);
}

} // namespace

std::string FormatSpoolState(const SpoolState& state)
{
    std::string out;
    size_t jobs = 0;
    for (const SpoolPrinter& printer : state.Printers)
        jobs += printer.Jobs.size();
    // A rough estimate to spare reallocations; the string still grows if the fields are longer.
    out.reserve(1024 + state.Printers.size() * 400 + jobs * 400);

    out += "# Print spooler state, as its job store (spooler.db) holds it. Documents: jobs/ (waiting)\n"
           "# and printed/ (done), one file per job id, holding the exact bytes written.\n"
           "[Spooler]\nVersion=1\n";
    AppendNumber(out, "NextJobId", state.NextJobId);
    AppendNumber(out, "NextPrinterId", state.NextPrinterId);
    AppendNumber(out, "DrainRate", state.DrainRate);
    if (state.DevicesHeld)
        AppendNumber(out, "DevicesHeld", 1);
    AppendText(out, "Default", state.DefaultPrinter);
    // A null list writes nothing, whereas an empty one writes "Drivers=0". The reader therefore
    // can tell the built-in list from a list with no entries. The next two lists work the same
    // way.
    if (state.Drivers) {
        AppendNumber(out, "Drivers", state.Drivers->size());
        for (const std::string& name : *state.Drivers)
            AppendText(out, "Driver", name);
    }
    if (state.PrintProcessors) {
        AppendNumber(out, "PrintProcessors", state.PrintProcessors->size());
        for (const std::string& name : *state.PrintProcessors)
            AppendText(out, "PrintProcessor", name);
    }
    if (state.Ports) {
        AppendNumber(out, "Ports", state.Ports->size());
        for (const std::string& name : *state.Ports)
            AppendText(out, "Port", name);
    }

    for (const SpoolPrinter& printer : state.Printers) {
        out += "\n[Printer]\n";
        AppendFields(out, printer, PrinterFields);
        // This has to come before the jobs: after a "[Job]" line the reader would take the key as
        // one of that job's and skip it.
        AppendNumber(out, "Connection", printer.Connection ? 1 : 0);
        for (const SpoolJob& job : printer.Jobs) {
            out += "[Job]\n";
            // QueueKey and Writer have no row in JobFields, so a job read back has their defaults;
            // the queue order survives as the order of the sections.
            AppendFields(out, job, JobFields);
            char submitted[64];
            const SYSTEMTIME& time = job.Submitted;
            // With all seven WORDs at 65535 the line is 52 characters, so the buffer holds it and
            // length is never cut.
            int length = std::snprintf(submitted, sizeof submitted, "Submitted=%04u-%02u-%02u %02u:%02u:%02u.%03u\n",
                                       time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond,
                                       time.wMilliseconds);
            out.append(submitted, static_cast<size_t>(length));
            // PrintingSince is 64 bits wide and so can't be a row of the DWORD table. A missing
            // line reads back as 0, not printing.
            if (job.PrintingSince)
                AppendNumber(out, "PrintingSince", job.PrintingSince);
        }
    }
    if (state.Network) {
        out += "\n[Network]\n";
        AppendNumber(out, "Resources", state.Network->size());
        for (const NetworkResource& resource : *state.Network) {
            out += "[Resource]\n";
            // Shifted by one so that a Parent of -1 is written as 0, and 4 as 5.
            AppendNumber(out, "Parent", static_cast<uint64_t>(static_cast<int64_t>(resource.Parent) + 1));
            AppendNumber(out, "Scope", resource.Scope);
            AppendNumber(out, "Type", resource.Type);
            AppendNumber(out, "DisplayType", resource.DisplayType);
            AppendNumber(out, "Usage", resource.Usage);
            if (resource.DelayMs)
                AppendNumber(out, "DelayMs", resource.DelayMs);
            AppendText(out, "LocalName", resource.LocalName);
            AppendText(out, "RemoteName", resource.RemoteName);
            AppendText(out, "Comment", resource.Comment);
            AppendText(out, "Provider", resource.Provider);
        }
    }
    out += "\n[End]\n";
    return out;
}

namespace {

// --- Reading the text form ---------------------------------------------------------

// Day of the week (0 Sunday) of a Gregorian date, for submission times
// read back from the text form.
WORD DayOfWeek(unsigned year, unsigned month, unsigned day)
{
    // Each entry is the weekday shift of a month's start. January and February count with the year
    // before, which puts the leap day at the end of the counted year. For year 2024, month 3, day
    // 1 the sum is 2024 + 506 - 20 + 5 + 2 + 1 = 2518, and 2518 % 7 = 5, a Friday.
    static const unsigned offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (month < 1 || month > 12)
        return 0;
    if (month < 3)
        year -= 1;
    return static_cast<WORD>((year + year / 4 - year / 100 + year / 400 + offsets[month - 1] + day) % 7);
}

bool Unescape(std::string_view value, std::string& out)
{
    out.clear();
    out.reserve(value.size());
    for (size_t index = 0; index < value.size(); ++index) {
        if (value[index] != '%') {
            out += value[index];
            continue;
        }
        // Both hex digits must lie inside the value: "%41" passes with 2 < 3, "%4" fails.
        if (index + 2 >= value.size())
            return false;
        int high = HexValue(value[index + 1]), low = HexValue(value[index + 2]);
        if (high < 0 || low < 0)
            return false;
        out += static_cast<char>(high * 16 + low);
        index += 2;
    }
    return true;
}

// Takes plain decimal digits, with no sign or spaces, and at most 20 of them, the length of the
// largest 64-bit value.
bool ParseNumber(std::string_view value, uint64_t& number)
{
    if (value.empty() || value.size() > 20)
        return false;
    number = 0;
    for (char c : value) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + static_cast<unsigned>(c - '0');
    }
    return true;
}

bool ParseDword(std::string_view value, DWORD& number)
{
    // Parsing into a local leaves number as it was when the value is malformed or above 32 bits.
    uint64_t wide;
    if (!ParseNumber(value, wide) || wide > 0xFFFFFFFFu)
        return false;
    number = static_cast<DWORD>(wide);
    return true;
}

} // namespace

bool ParseSubmitted(std::string_view value, SYSTEMTIME& time)
{
    if (value.size() != 23 || value[4] != '-' || value[7] != '-' || value[10] != ' ' || value[13] != ':' ||
        value[16] != ':' || value[19] != '.')
        return false;
    // The parts are collected first, so time is untouched when one of them isn't a number. The
    // starts and lengths follow the fixed layout checked above: the hour is the two characters at
    // 11, the milliseconds the three at 20.
    DWORD parts[7];
    const size_t starts[] = {0, 5, 8, 11, 14, 17, 20};
    const size_t lengths[] = {4, 2, 2, 2, 2, 2, 3};
    for (int part = 0; part < 7; ++part)
        if (!ParseDword(value.substr(starts[part], lengths[part]), parts[part]))
            return false;
    time.wYear = static_cast<WORD>(parts[0]);
    time.wMonth = static_cast<WORD>(parts[1]);
    time.wDay = static_cast<WORD>(parts[2]);
    time.wHour = static_cast<WORD>(parts[3]);
    time.wMinute = static_cast<WORD>(parts[4]);
    time.wSecond = static_cast<WORD>(parts[5]);
    time.wMilliseconds = static_cast<WORD>(parts[6]);
    // The weekday isn't in the text, so it is worked out from the date.
    time.wDayOfWeek = DayOfWeek(parts[0], parts[1], parts[2]);
    return true;
}

namespace {

// Sets the field of a table that key names; false when the value is
// malformed. An unknown key is not an error.
template <class Owner>
bool ParseField(Owner& owner, std::string_view key, std::string_view value, const FieldTable<Owner>& table,
                std::string& scratch, bool& known)
{
    // known tells the caller whether the table had the key. An unknown key returns true with known
    // false, which lets the caller try the keys it handles itself; a malformed value returns false
    // with known still true.
    known = true;
    for (const TextField<Owner>& field : table.Texts)
        if (key == field.Key) {
            if (!Unescape(value, scratch))
                return false;
            owner.*field.Member = scratch;
            return true;
        }
    for (const NumberField<Owner>& field : table.Numbers)
        if (key == field.Key)
            return ParseDword(value, owner.*field.Member);
    known = false;
    return true;
}

} // namespace

bool ParseSpoolState(std::string_view text, SpoolState& result, size_t& faultLine)
{
    enum class Section { None, Spooler, Printer, Job, Unknown, End };
    // Everything is read into this local state, so a fault on a later line leaves the caller's
    // result alone.
    SpoolState state;
    Section section = Section::None;
    std::string scratch;
    bool sawVersion = false;
    faultLine = 0;

    size_t line = 0;
    while (!text.empty()) {
        ++line;
        size_t end = text.find('\n');
        std::string_view current = text.substr(0, end);
        // The last line may lack its newline; the rest then becomes empty and the loop ends.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (current.empty() || current[0] == '#')
            continue;

        // After "[End]" blank lines and comments are still accepted, as they are skipped above;
        // anything else is a fault.
        if (section == Section::End) {
            faultLine = line;
            return false;
        }
        if (current[0] == '[') {
            if (current == "[End]")
                section = Section::End;
            else if (current == "[Spooler]")
                section = Section::Spooler;
            else if (current == "[Printer]") {
                section = Section::Printer;
                state.Printers.emplace_back();
            } else if (current == "[Job]") {
                if (state.Printers.empty()) {
                    faultLine = line;
                    return false;
                }
                section = Section::Job;
                // The new job joins the printer opened last, which is why a "[Job]" before the
                // first "[Printer]" is refused.
                state.Printers.back().Jobs.emplace_back();
            } else
                section = Section::Unknown;
            continue;
        }

        // The split is at the first "=", so a value may contain more of them: "Port=a=b" gives the
        // value "a=b". The writer therefore needn't escape "=".
        size_t equals = current.find('=');
        if (equals == std::string_view::npos) {
            faultLine = line;
            return false;
        }
        std::string_view key = current.substr(0, equals);
        std::string_view value = current.substr(equals + 1);
        bool ok = true;
        bool known = true;
        switch (section) {
        case Section::Spooler:
            if (key == "Version") {
                DWORD version = 0;
                ok = ParseDword(value, version) && version == 1;
                sawVersion = true;
            } else if (key == "NextJobId")
                ok = ParseDword(value, state.NextJobId);
            else if (key == "NextPrinterId")
                ok = ParseDword(value, state.NextPrinterId);
            else if (key == "DrainRate")
                ok = ParseDword(value, state.DrainRate);
            else if (key == "DevicesHeld") {
                DWORD held = 0;
                ok = ParseDword(value, held);
                state.DevicesHeld = held != 0;
            }
            else if (key == "Default") {
                ok = Unescape(value, scratch);
                // Assigned even when Unescape failed, which does no harm: ok is then false and the
                // whole local state is dropped.
                state.DefaultPrinter = scratch;
            } else if (key == "Drivers")
                state.Drivers.emplace();
            else if (key == "PrintProcessors")
                state.PrintProcessors.emplace();
            else if (key == "Ports")
                state.Ports.emplace();
            else if (key == "Driver" || key == "PrintProcessor" || key == "Port") {
                auto& list = key == "Driver" ? state.Drivers : key == "Port" ? state.Ports : state.PrintProcessors;
                ok = Unescape(value, scratch);
                // An entry without its count line before it starts the list itself.
                if (!list)
                    list.emplace();
                list->push_back(scratch);
            }
            break;
        case Section::Printer: {
            SpoolPrinter& printer = state.Printers.back();
            ok = ParseField(printer, key, value, PrinterFields, scratch, known);
            // The table is tried first, so a key added to it would take precedence over one
            // handled here.
            if (ok && !known && key == "Connection") {
                DWORD connection = 0;
                ok = ParseDword(value, connection);
                printer.Connection = connection != 0;
            }
            break;
        }
        case Section::Job: {
            SpoolJob& job = state.Printers.back().Jobs.back();
            ok = ParseField(job, key, value, JobFields, scratch, known);
            if (ok && !known) {
                if (key == "Submitted")
                    ok = ParseSubmitted(value, job.Submitted);
                else if (key == "PrintingSince")
                    ok = ParseNumber(value, job.PrintingSince);
            }
            break;
        }
        // A "Key=value" line before the first section header is a fault.
        case Section::None:
        case Section::End:
            ok = false;
            break;
        case Section::Unknown:
            break;
        }
        if (!ok) {
            faultLine = line;
            return false;
        }
    }
    // A file cut short (or empty) is not a state: a complete one names its
    // version and ends with its end mark.
    if (!sawVersion || section != Section::End) {
        // Here line is the last one read, or 0 for an empty text, since the fault belongs to no
        // single line.
        faultLine = line;
        return false;
    }
    // This waits until the end because a printer's keys may come in varying order, so a missing
    // name or Id shows once its section is complete. The line reported is again the last one.
    for (const SpoolPrinter& printer : state.Printers)
        if (!printer.PrinterName || printer.PrinterName->empty() || printer.Id == 0) {
            faultLine = line;
            return false;
        }
    result = std::move(state);
    return true;
}


#endif // !_WIN32

/*
 * Writes the spooler's state as sectioned "Key=value" text, appending everything to one string.
 * FormatSpoolState puts out the settings first, then each printer followed by its jobs, then the
 * network if there is one. Printer and job fields come from the shared field tables, so a field
 * added there appears here too; the values outside the tables are written by hand. Jobs are not
 * part of the state passed in but are asked for through a callback, printer by printer.
 */
#include "SpoolerStateDump.h"

#include "SpoolerFields.h"
#include "text/HexDigits.h"

#ifndef _WIN32

#include <cstdint>
#include <cstdio>
#include <string_view>

namespace {

void AppendEscaped(std::string& out, std::string_view value)
{
    // Read as unsigned, so bytes above 127 don't count as negative and pass through unchanged.
    // "a%b" becomes "a%25b", and a tab becomes "%09".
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
    if (!value)
        return;
    out += key;
    out += '=';
    AppendEscaped(out, *value);
    out += '\n';
}

void AppendNumber(std::string& out, const char* key, uint64_t value)
{
    // Room for the 20 digits of the largest 64-bit value and the terminator, so length never
    // exceeds what was written.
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
    // The Id goes first wherever the table lists it, then the texts, then the remaining numbers in
    // table order. The string_view makes this a comparison of characters, not of pointers.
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

std::string FormatSpoolState(const SpoolState& state,
                             const std::function<std::vector<SpoolJob>(const SpoolPrinter&)>& queueOf)
{
    std::string out;
    // Only a first guess that saves regrowth, 2224 bytes for three printers; jobs and long texts
    // make the string grow past it.
    out.reserve(1024 + state.Printers.size() * 400);

    out += "# Print spooler state, as its job store (spooler.db) holds it. Documents: jobs/ (waiting)\n"
           "# and printed/ (done), one file per job id, holding the exact bytes written.\n"
           "[Spooler]\nVersion=1\n";
    AppendNumber(out, "NextJobId", state.NextJobId);
    AppendNumber(out, "NextPrinterId", state.NextPrinterId);
    AppendNumber(out, "DrainRate", state.DrainRate);
    if (state.DevicesHeld)
        AppendNumber(out, "DevicesHeld", 1);
    AppendText(out, "Default", state.DefaultPrinter);
    // An absent list writes nothing, while a present but empty one writes "Drivers=0", which tells
    // it from the built-in list. The same holds for the two lists below.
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
        AppendNumber(out, "Connection", printer.Connection ? 1 : 0);
        // Called once for each printer; the returned vector lives until the loop ends, so the job
        // references stay valid.
        for (const SpoolJob& job : queueOf(printer)) {
            out += "[Job]\n";
            AppendFields(out, job, JobFields);
            // Seven 16-bit values of at most five digits each give 52 characters with the key,
            // separators and newline, so even a nonsense date fits.
            char submitted[64];
            const SYSTEMTIME& time = job.Submitted;
            int length = std::snprintf(submitted, sizeof submitted, "Submitted=%04u-%02u-%02u %02u:%02u:%02u.%03u\n",
                                       time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond,
                                       time.wMilliseconds);
            out.append(submitted, static_cast<size_t>(length));
            // Zero means the job is not printing, or below not finished, and the line is left out.
            if (job.PrintingSince)
                AppendNumber(out, "PrintingSince", job.PrintingSince);
            if (job.FinishedAt)
                AppendNumber(out, "FinishedAt", job.FinishedAt);
        }
    }
    if (state.Network) {
        out += "\n[Network]\n";
        AppendNumber(out, "Resources", state.Network->size());
        for (const NetworkResource& resource : *state.Network) {
            out += "[Resource]\n";
            // Widened to 64 bits before one is added, so a parent of -1 is written as 0 and a
            // parent of 0 as 1, and no negative number reaches the unsigned output.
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

#endif // !_WIN32

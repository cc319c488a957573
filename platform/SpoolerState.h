// The embedded spooler's state: printers with their queues, the default
// printer, the installed drivers and print processors, and the text form
// it is stored in (one file, state.txt, that a person can read).
//
// The text form: "[Spooler]", "[Printer]" and "[Job]" sections of
// "Key=value" lines; a job belongs to the printer above it. A text field
// whose line is missing is null, "Key=" is an empty text. Bytes below 32,
// 127 and "%" are written as "%" and two hex digits, so every value stays
// on its line and every byte comes back as it was. Unknown keys are
// skipped, so a newer spooler's file still loads; "[End]" closes the file,
// so a file cut short is never taken for a state. (Linux layer only.)
#pragma once

#include "HexDigits.h"
#include "SpoolerNetwork.h"
#include "Win32.h"

#ifndef _WIN32

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A text that may be absent (a null pointer in the Win32 records).
using SpoolerText = std::optional<std::string>;

// One print job of a queue. Its text fields own their strings, so a copied job stands on its own.
// JobTextFields and JobNumberFields tie most of its members to the text form and to JOB_INFO_2A. A
// member without a row there is passed over by the generic copy, write and read functions.
struct SpoolJob
{
    DWORD Id = 0;
    SpoolerText MachineName, UserName, Document, NotifyName, Datatype, PrintProcessor, Parameters, DriverName,
        StatusText;
    DWORD Status = 0;
    DWORD Priority = 0;
    DWORD StartTime = 0;
    DWORD UntilTime = 0;
    DWORD TotalPages = 0;
    DWORD Size = 0;
    DWORD PagesPrinted = 0;
    SYSTEMTIME Submitted = {};
    // Exchanged with the Time member of JOB_INFO_2A. It leaves out the run in progress, which
    // PrintingSince marks.
    DWORD ElapsedMs = 0;          // printing time of earlier runs (a pause ends a run)
    // Has no row in the number table because it is 64 bits wide. FormatSpoolState writes it only
    // when it is not 0, so a missing line reads back as not printing.
    uint64_t PrintingSince = 0;   // FILETIME ticks the current run began; 0: not printing
    int64_t QueueKey = 0;         // rising along the queue
    bool Writer = false;          // spooled by a process that holds its document locked while it writes
};

// One printer with its queue. ParseSpoolState refuses a whole file if one printer in it has an Id
// of 0 or a null or empty PrinterName, so both must be set before a new printer is saved.
struct SpoolPrinter
{
    DWORD Id = 0;
    SpoolerText ServerName, PrinterName, ShareName, PortName, DriverName, Comment, Location, SepFile,
        PrintProcessor, Datatype, Parameters;
    DWORD Attributes = 0;
    DWORD Priority = 0;
    DWORD DefaultPriority = 0;
    DWORD StartTime = 0;
    DWORD UntilTime = 0;
    DWORD Status = 0;
    DWORD AveragePPM = 0;
    // Full access is also what a printer gets when its section has no GrantedAccess line.
    DWORD GrantedAccess = PRINTER_ALL_ACCESS;
    // A bool does not fit the DWORD tables, so the writer and the reader each handle its key by
    // hand.
    bool Connection = false;
    std::vector<SpoolJob> Jobs;   // queue order
};

// Everything the spooler remembers. The default values describe a spooler that has stored nothing
// yet: no printers, no default printer, and ids that start at 1, which keeps 0 free as the invalid
// printer id.
struct SpoolState
{
    DWORD NextJobId = 1;
    DWORD NextPrinterId = 1;
    DWORD DrainRate = 0;                  // bytes per second; 0: the default
    bool DevicesHeld = false;             // no device prints (a test control)
    SpoolerText DefaultPrinter;
    // Null and empty differ here: an empty list means that no driver is installed, not that the
    // built-in list applies. The text form keeps the two apart by writing "Drivers=0" for an empty
    // list and no line for null.
    std::optional<std::vector<std::string>> Drivers;          // null: the built-in list
    std::optional<std::vector<std::string>> PrintProcessors;  // null: the built-in list
    std::optional<std::vector<std::string>> Ports;            // null: the built-in list
    std::vector<SpoolPrinter> Printers;   // order of creation
    NetworkModel Network;                 // the network the provider lists; null: none
};

// --- Field tables: each field named once, with its key and its place in
// --- the Win32 record -----------------------------------------------------

template <class Owner>
struct TextField
{
    // The key is part of the stored format. If it is renamed, the line in existing files becomes
    // an unknown key, which is skipped, and the field silently loads as null.
    const char* Key;
    SpoolerText Owner::*Member;
    size_t RecordOffset;   // of the LPSTR in the level-2 record; SIZE_MAX: none
};

// Fits only DWORD members, because the record copies move exactly sizeof(DWORD) bytes. Wider or
// narrower members need their own code in FormatSpoolState and ParseSpoolState.
template <class Owner>
struct NumberField
{
    const char* Key;
    DWORD Owner::*Member;
    size_t RecordOffset;   // of the DWORD in the level-2 record; SIZE_MAX: none
};

// A row added here is at once saved, loaded and exchanged with PRINTER_INFO_2A. Keys must be
// unique across this table and PrinterNumberFields, since ParseField takes the first match and
// looks at the texts first.
inline const TextField<SpoolPrinter> PrinterTextFields[] = {
    {"Server", &SpoolPrinter::ServerName, offsetof(PRINTER_INFO_2A, pServerName)},
    {"Name", &SpoolPrinter::PrinterName, offsetof(PRINTER_INFO_2A, pPrinterName)},
    {"Share", &SpoolPrinter::ShareName, offsetof(PRINTER_INFO_2A, pShareName)},
    {"Port", &SpoolPrinter::PortName, offsetof(PRINTER_INFO_2A, pPortName)},
    {"Driver", &SpoolPrinter::DriverName, offsetof(PRINTER_INFO_2A, pDriverName)},
    {"Comment", &SpoolPrinter::Comment, offsetof(PRINTER_INFO_2A, pComment)},
    {"Location", &SpoolPrinter::Location, offsetof(PRINTER_INFO_2A, pLocation)},
    {"SeparatorFile", &SpoolPrinter::SepFile, offsetof(PRINTER_INFO_2A, pSepFile)},
    {"PrintProcessor", &SpoolPrinter::PrintProcessor, offsetof(PRINTER_INFO_2A, pPrintProcessor)},
    {"Datatype", &SpoolPrinter::Datatype, offsetof(PRINTER_INFO_2A, pDatatype)},
    {"Parameters", &SpoolPrinter::Parameters, offsetof(PRINTER_INFO_2A, pParameters)},
};

// Id and GrantedAccess have no place in PRINTER_INFO_2A, so they are stored in the file but left
// alone when a record is taken or given.
inline const NumberField<SpoolPrinter> PrinterNumberFields[] = {
    {"Id", &SpoolPrinter::Id, SIZE_MAX},
    {"Attributes", &SpoolPrinter::Attributes, offsetof(PRINTER_INFO_2A, Attributes)},
    {"Priority", &SpoolPrinter::Priority, offsetof(PRINTER_INFO_2A, Priority)},
    {"DefaultPriority", &SpoolPrinter::DefaultPriority, offsetof(PRINTER_INFO_2A, DefaultPriority)},
    {"StartTime", &SpoolPrinter::StartTime, offsetof(PRINTER_INFO_2A, StartTime)},
    {"UntilTime", &SpoolPrinter::UntilTime, offsetof(PRINTER_INFO_2A, UntilTime)},
    {"Status", &SpoolPrinter::Status, offsetof(PRINTER_INFO_2A, Status)},
    {"AveragePPM", &SpoolPrinter::AveragePPM, offsetof(PRINTER_INFO_2A, AveragePPM)},
    {"GrantedAccess", &SpoolPrinter::GrantedAccess, SIZE_MAX},
};

// The offsets belong to JOB_INFO_2A, so these rows must never be used with a printer record.
// StatusText goes to pStatus, apart from the numeric Status in the number table.
inline const TextField<SpoolJob> JobTextFields[] = {
    {"Machine", &SpoolJob::MachineName, offsetof(JOB_INFO_2A, pMachineName)},
    {"User", &SpoolJob::UserName, offsetof(JOB_INFO_2A, pUserName)},
    {"Document", &SpoolJob::Document, offsetof(JOB_INFO_2A, pDocument)},
    {"NotifyName", &SpoolJob::NotifyName, offsetof(JOB_INFO_2A, pNotifyName)},
    {"Datatype", &SpoolJob::Datatype, offsetof(JOB_INFO_2A, pDatatype)},
    {"PrintProcessor", &SpoolJob::PrintProcessor, offsetof(JOB_INFO_2A, pPrintProcessor)},
    {"Parameters", &SpoolJob::Parameters, offsetof(JOB_INFO_2A, pParameters)},
    {"Driver", &SpoolJob::DriverName, offsetof(JOB_INFO_2A, pDriverName)},
    {"StatusText", &SpoolJob::StatusText, offsetof(JOB_INFO_2A, pStatus)},
};

inline const NumberField<SpoolJob> JobNumberFields[] = {
    {"Id", &SpoolJob::Id, offsetof(JOB_INFO_2A, JobId)},
    {"Status", &SpoolJob::Status, offsetof(JOB_INFO_2A, Status)},
    {"Priority", &SpoolJob::Priority, offsetof(JOB_INFO_2A, Priority)},
    {"StartTime", &SpoolJob::StartTime, offsetof(JOB_INFO_2A, StartTime)},
    {"UntilTime", &SpoolJob::UntilTime, offsetof(JOB_INFO_2A, UntilTime)},
    {"TotalPages", &SpoolJob::TotalPages, offsetof(JOB_INFO_2A, TotalPages)},
    {"Size", &SpoolJob::Size, offsetof(JOB_INFO_2A, Size)},
    {"PagesPrinted", &SpoolJob::PagesPrinted, offsetof(JOB_INFO_2A, PagesPrinted)},
    {"ElapsedMs", &SpoolJob::ElapsedMs, offsetof(JOB_INFO_2A, Time)},
};

// Copies the fields a table names from a Win32 record into an owner.
template <class Owner, size_t TextCount, size_t NumberCount>
void TakeRecordFields(Owner& owner, const void* record, const TextField<Owner> (&texts)[TextCount],
                      const NumberField<Owner> (&numbers)[NumberCount])
{
    // The record is addressed by byte offset, so it must really be of the type the tables were
    // built for: PRINTER_INFO_2A for a printer, JOB_INFO_2A for a job. Nothing here can check
    // that.
    const BYTE* bytes = static_cast<const BYTE*>(record);
    // Every row of both text tables has a real offset, and this loop relies on it: unlike the
    // number loop below, it does not look for SIZE_MAX.
    for (const TextField<Owner>& field : texts) {
        const char* text;
        std::memcpy(&text, bytes + field.RecordOffset, sizeof text);
        // The string is copied, so the caller's record may go away afterwards. A null pointer
        // clears the field, while a pointer to "" stores an empty text.
        owner.*field.Member = text ? SpoolerText(text) : std::nullopt;
    }
    // Fields without a place in the record keep the owner's value, so taking a record over an
    // existing printer does not change its Id or GrantedAccess.
    for (const NumberField<Owner>& field : numbers)
        if (field.RecordOffset != SIZE_MAX)
            std::memcpy(&(owner.*field.Member), bytes + field.RecordOffset, sizeof(DWORD));
}

// Points a Win32 record's fields at an owner's values (valid while the
// owner is unchanged).
template <class Owner, size_t TextCount, size_t NumberCount>
void GiveRecordFields(const Owner& owner, void* record, const TextField<Owner> (&texts)[TextCount],
                      const NumberField<Owner> (&numbers)[NumberCount])
{
    // Only the fields in the tables are filled. Members such as pDevMode, and Submitted and
    // Position of a job, are left as they were and are up to the caller.
    BYTE* bytes = static_cast<BYTE*>(record);
    for (const TextField<Owner>& field : texts) {
        const SpoolerText& value = owner.*field.Member;
        // The pointer leads into the owner's own string. Moving or destroying the owner also ends
        // its validity, for example when the vector that holds it grows.
        const char* text = value ? value->c_str() : nullptr;
        std::memcpy(bytes + field.RecordOffset, &text, sizeof text);
    }
    for (const NumberField<Owner>& field : numbers)
        if (field.RecordOffset != SIZE_MAX)
            std::memcpy(bytes + field.RecordOffset, &(owner.*field.Member), sizeof(DWORD));
}

// --- Small helpers -------------------------------------------------------------

// ASCII case folding, the rule printer names compare by.
inline std::string FoldName(std::string_view name)
{
    // Works on a copy and touches only a to z, whatever the locale. Bytes above 127 stay as they
    // are, so accented letters in different case count as different.
    std::string folded(name);
    for (char& c : folded)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return folded;
}

// Gives the same answer as comparing two FoldName results, but without building strings. The two
// must keep the same folding rule, or a name could match in one place and not in another.
inline bool SameName(std::string_view first, std::string_view second)
{
    // Folding never changes a length, so names of different size cannot match. The check also
    // keeps the index within second.
    if (first.size() != second.size())
        return false;
    for (size_t index = 0; index < first.size(); ++index) {
        char a = first[index], b = second[index];
        if (a >= 'a' && a <= 'z')
            a = static_cast<char>(a - 'a' + 'A');
        if (b >= 'a' && b <= 'z')
            b = static_cast<char>(b - 'a' + 'A');
        if (a != b)
            return false;
    }
    return true;
}

// Day of the week (0 Sunday) of a Gregorian date, for submission times
// read back from the text form.
inline WORD DayOfWeek(unsigned year, unsigned month, unsigned day)
{
    static const unsigned offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // A job whose Submitted was never set is stored as "0000-00-00 00:00:00.000" and comes back
    // with month 0. Without this check the table would be read before its start.
    if (month < 1 || month > 12)
        return 0;
    // January and February count as the end of the year before, so that a leap day falls after
    // every month it must not affect.
    if (month < 3)
        year -= 1;
    // Each year moves the weekday by one and each leap year by one more; the table adds the shift
    // of the month. For year 2000, month 1, day 1 the year becomes 1999, and 1999 + 499 - 19 + 4 +
    // 0 + 1 = 2484, which leaves 6, a Saturday.
    return static_cast<WORD>((year + year / 4 - year / 100 + year / 400 + offsets[month - 1] + day) % 7);
}

// --- Writing the text form ---------------------------------------------------------

inline void AppendEscaped(std::string& out, std::string_view value)
{
    // Read as unsigned, so bytes from 128 up, such as those of UTF-8 text, are not taken for
    // control characters and stay readable. A tab between a and b followed by a percent sign, for
    // example, becomes "a%09b%25".
    for (unsigned char c : value) {
        if (c < 32 || c == 127 || c == '%') {
            out += '%';
            AppendHexByte(out, c);
        } else {
            out += static_cast<char>(c);
        }
    }
}

inline void AppendText(std::string& out, const char* key, const SpoolerText& value)
{
    // Leaving the line out is how null is stored; writing "Key=" here would turn null into an
    // empty text on the next load.
    if (!value)
        return;
    out += key;
    out += '=';
    AppendEscaped(out, *value);
    out += '\n';
}

inline void AppendNumber(std::string& out, const char* key, uint64_t value)
{
    // The largest 64-bit value has 20 digits, so with the closing zero it always fits and the
    // length needs no check.
    char digits[24];
    int length = std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(value));
    out += key;
    out += '=';
    out.append(digits, static_cast<size_t>(length));
    out += '\n';
}

template <class Owner, size_t TextCount, size_t NumberCount>
void AppendFields(std::string& out, const Owner& owner, const TextField<Owner> (&texts)[TextCount],
                  const NumberField<Owner> (&numbers)[NumberCount])
{
    // The Id goes first so that a person sees at once which printer or job a section is about; the
    // reader takes the keys in any order. The comparison goes through string_view because
    // comparing two const char pointers would compare addresses.
    for (const NumberField<Owner>& field : numbers)
        if (field.Key == std::string_view("Id"))
            AppendNumber(out, field.Key, owner.*field.Member);
    for (const TextField<Owner>& field : texts)
        AppendText(out, field.Key, owner.*field.Member);
    for (const NumberField<Owner>& field : numbers)
        if (field.Key != std::string_view("Id"))
            AppendNumber(out, field.Key, owner.*field.Member);
}

inline std::string FormatSpoolState(const SpoolState& state)
{
    std::string out;
    size_t jobs = 0;
    for (const SpoolPrinter& printer : state.Printers)
        jobs += printer.Jobs.size();
    // Only an estimate to save reallocations; longer texts simply make the string grow.
    out.reserve(1024 + state.Printers.size() * 400 + jobs * 400);

    // The reader skips the lines that begin with "#", but it insists on the Version line and
    // accepts no value except 1. New keys can be added under version 1, because older readers skip
    // them.
    out += "# Print spooler state, as its job store (spooler.db) holds it. Documents: jobs/ (waiting)\n"
           "# and printed/ (done), one file per job id, holding the exact bytes written.\n"
           "[Spooler]\nVersion=1\n";
    AppendNumber(out, "NextJobId", state.NextJobId);
    AppendNumber(out, "NextPrinterId", state.NextPrinterId);
    AppendNumber(out, "DrainRate", state.DrainRate);
    if (state.DevicesHeld)
        AppendNumber(out, "DevicesHeld", 1);
    AppendText(out, "Default", state.DefaultPrinter);
    if (state.Drivers) {
        // The count line must come before the names. The reader does not use its number, but
        // starts a new empty list when it meets the key, so a count written last would throw the
        // names away.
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
        AppendFields(out, printer, PrinterTextFields, PrinterNumberFields);
        AppendNumber(out, "Connection", printer.Connection ? 1 : 0);
        // Jobs follow their own printer directly, because the reader adds each job to the printer
        // it met last. Their order in the file is the queue order after loading.
        for (const SpoolJob& job : printer.Jobs) {
            out += "[Job]\n";
            AppendFields(out, job, JobTextFields, JobNumberFields);
            char submitted[64];
            const SYSTEMTIME& time = job.Submitted;
            // Even with seven five-digit values the line takes 52 characters, so the buffer is
            // large enough. ParseSubmitted reads back only fields of the usual width: a four-digit
            // year, two digits for the others and three for the milliseconds.
            int length = std::snprintf(submitted, sizeof submitted, "Submitted=%04u-%02u-%02u %02u:%02u:%02u.%03u\n",
                                       time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond,
                                       time.wMilliseconds);
            out.append(submitted, static_cast<size_t>(length));
            if (job.PrintingSince)
                AppendNumber(out, "PrintingSince", job.PrintingSince);
        }
    }
    if (state.Network) {
        out += "\n[Network]\n";
        AppendNumber(out, "Resources", state.Network->size());
        for (const NetworkResource& resource : *state.Network) {
            out += "[Resource]\n";
            // The text form has no sign, so the number is shifted up by one: -1 is written as 0
            // and 3 as 4.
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

// --- Reading the text form ---------------------------------------------------------

inline bool Unescape(std::string_view value, std::string& out)
{
    // The output is cleared but usually keeps its memory, which is why callers pass the same
    // scratch string for line after line. It must not be the string that value looks into. After a
    // failure it holds the part decoded so far.
    out.clear();
    out.reserve(value.size());
    for (size_t index = 0; index < value.size(); ++index) {
        if (value[index] != '%') {
            out += value[index];
            continue;
        }
        // Both hex digits must lie inside the value. In "%41" the index is 0 and 2 is still below
        // the size 3; in "%4" it is not, so the value is refused.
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

inline bool ParseNumber(std::string_view value, uint64_t& number)
{
    // An empty value is malformed, not 0. Signs, spaces and hex are refused by the digit check
    // below.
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

inline bool ParseDword(std::string_view value, DWORD& number)
{
    uint64_t wide;
    // The value is read in 64 bits first so that one just too large is noticed: "4294967295"
    // passes and "4294967296" fails. The target keeps its old value on a failure.
    if (!ParseNumber(value, wide) || wide > 0xFFFFFFFFu)
        return false;
    number = static_cast<DWORD>(wide);
    return true;
}

// "YYYY-MM-DD hh:mm:ss.mmm"
inline bool ParseSubmitted(std::string_view value, SYSTEMTIME& time)
{
    // The size is tested first, which makes the fixed positions after it valid to read. Only the
    // exact layout passes.
    if (value.size() != 23 || value[4] != '-' || value[7] != '-' || value[10] != ' ' || value[13] != ':' ||
        value[16] != ':' || value[19] != '.')
        return false;
    DWORD parts[7];
    const size_t starts[] = {0, 5, 8, 11, 14, 17, 20};
    const size_t lengths[] = {4, 2, 2, 2, 2, 2, 3};
    // All seven parts are read before the first is stored, so a bad one leaves time unchanged. At
    // most four digits are read for a part, so each fits a WORD.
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
    // The weekday is not stored in the text form, so it is worked out again from the date.
    time.wDayOfWeek = DayOfWeek(parts[0], parts[1], parts[2]);
    return true;
}

// Sets the field of a table that key names; false when the value is
// malformed. An unknown key is not an error.
template <class Owner, size_t TextCount, size_t NumberCount>
bool ParseField(Owner& owner, std::string_view key, std::string_view value,
                const TextField<Owner> (&texts)[TextCount], const NumberField<Owner> (&numbers)[NumberCount],
                std::string& scratch, bool& known)
{
    // Stays true on a malformed value, so callers look at the result first and at known only after
    // a success.
    known = true;
    for (const TextField<Owner>& field : texts)
        if (key == field.Key) {
            if (!Unescape(value, scratch))
                return false;
            // A key that appears twice in a section overwrites the earlier value.
            owner.*field.Member = scratch;
            return true;
        }
    for (const NumberField<Owner>& field : numbers)
        if (key == field.Key)
            return ParseDword(value, owner.*field.Member);
    // The caller can now try the keys it handles itself, such as "Connection" or "Submitted". If
    // it does not know the key either, the line is skipped.
    known = false;
    return true;
}

// Reads the text form; false (state untouched) when it is not one. The
// line of the first fault goes into faultLine.
inline bool ParseSpoolState(std::string_view text, SpoolState& result, size_t& faultLine)
{
    enum class Section { None, Spooler, Printer, Job, Unknown, End };
    // Everything is read into this local state and moved to result only at the very end, so a
    // fault on any line costs the caller nothing.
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
        // The last line may lack its line break; the rest then becomes empty and the loop ends.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (current.empty() || current[0] == '#')
            continue;

        // Blank lines and comments may still follow "[End]", but anything else means that the file
        // is not one complete state.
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
                // A job needs a printer to belong to. Without this check back() would be called on
                // an empty vector.
                if (state.Printers.empty()) {
                    faultLine = line;
                    return false;
                }
                section = Section::Job;
                state.Printers.back().Jobs.emplace_back();
            } else
                section = Section::Unknown;
            continue;
        }

        // Applies in unknown sections too: their keys are ignored, but each line must still have
        // the "Key=value" form. Only the first "=" separates, so a value may contain more of them.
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
                state.DefaultPrinter = scratch;
            } else if (key == "Drivers")
                state.Drivers.emplace();
            else if (key == "PrintProcessors")
                state.PrintProcessors.emplace();
            else if (key == "Ports")
                state.Ports.emplace();
            else if (key == "Driver" || key == "PrintProcessor" || key == "Port") {
                // A reference to the chosen list, so that the lines below change the state itself.
                // Names without a count line before them still start a list.
                auto& list = key == "Driver" ? state.Drivers : key == "Port" ? state.Ports : state.PrintProcessors;
                ok = Unescape(value, scratch);
                if (!list)
                    list.emplace();
                list->push_back(scratch);
            }
            break;
        case Section::Printer: {
            // Looked up again for each line, since a reference kept across lines would dangle once
            // the vector grows for the next printer.
            SpoolPrinter& printer = state.Printers.back();
            ok = ParseField(printer, key, value, PrinterTextFields, PrinterNumberFields, scratch, known);
            if (ok && !known && key == "Connection") {
                DWORD connection = 0;
                ok = ParseDword(value, connection);
                printer.Connection = connection != 0;
            }
            break;
        }
        case Section::Job: {
            SpoolJob& job = state.Printers.back().Jobs.back();
            ok = ParseField(job, key, value, JobTextFields, JobNumberFields, scratch, known);
            if (ok && !known) {
                if (key == "Submitted")
                    ok = ParseSubmitted(value, job.Submitted);
                else if (key == "PrintingSince")
                    ok = ParseNumber(value, job.PrintingSince);
            }
            break;
        }
        // A key line before the first section header is a fault. End cannot arrive here, because
        // the check at the top of the loop returns first.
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
        faultLine = line;
        return false;
    }
    for (const SpoolPrinter& printer : state.Printers)
        if (!printer.PrinterName || printer.PrinterName->empty() || printer.Id == 0) {
            // Checked only after the whole text is read, because Id and Name may stand anywhere in
            // their section. The line given is therefore the last one of the file, not that of the
            // printer.
            faultLine = line;
            return false;
        }
    result = std::move(state);
    return true;
}

#endif // !_WIN32

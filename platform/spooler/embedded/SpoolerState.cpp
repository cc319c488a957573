/*
 * Moves field values between the spooler's own printer and job structs and the level-2 Win32
 * records, using tables that pair a member with its byte offset in the record. Taking copies texts
 * and numbers into the owner; giving writes numbers and bare text pointers into the caller's
 * record and allocates nothing. Members that no table names stay as they were on either side.
 */
#include "SpoolerState.h"

#include "SpoolerFields.h"

#ifndef _WIN32

#include <cstdint>
#include <cstring>

namespace {

// Copies the fields a table names from a Win32 record into an owner.
template <class Owner>
void TakeRecordFields(Owner& owner, const void* record, const FieldTable<Owner>& table)
{
    const BYTE* bytes = static_cast<const BYTE*>(record);
    for (const TextField<Owner>& field : table.Texts) {
        const char* text;
        std::memcpy(&text, bytes + field.RecordOffset, sizeof text);
        // A null pointer becomes nullopt and "" an empty text, so the difference survives a round
        // trip.
        owner.*field.Member = text ? SpoolerText(text) : std::nullopt;
    }
    // An offset of SIZE_MAX marks a number with no place in the record; the member then keeps its
    // value. Texts have no such mark and need a real offset.
    for (const NumberField<Owner>& field : table.Numbers)
        if (field.RecordOffset != SIZE_MAX)
            std::memcpy(&(owner.*field.Member), bytes + field.RecordOffset, sizeof(DWORD));
}

// Points a Win32 record's fields at an owner's values.
template <class Owner>
void GiveRecordFields(const Owner& owner, void* record, const FieldTable<Owner>& table)
{
    BYTE* bytes = static_cast<BYTE*>(record);
    for (const TextField<Owner>& field : table.Texts) {
        const SpoolerText& value = owner.*field.Member;
        const char* text = value ? value->c_str() : nullptr;
        std::memcpy(bytes + field.RecordOffset, &text, sizeof text);
    }
    for (const NumberField<Owner>& field : table.Numbers)
        if (field.RecordOffset != SIZE_MAX)
            std::memcpy(bytes + field.RecordOffset, &(owner.*field.Member), sizeof(DWORD));
}

} // namespace

void TakePrinterRecord(SpoolPrinter& printer, const PRINTER_INFO_2A& record)
{
    TakeRecordFields(printer, &record, PrinterFields);
}

void GivePrinterRecord(const SpoolPrinter& printer, PRINTER_INFO_2A& record)
{
    GiveRecordFields(printer, &record, PrinterFields);
}

void TakeJobRecord(SpoolJob& job, const JOB_INFO_2A& record)
{
    TakeRecordFields(job, &record, JobFields);
}

void GiveJobTexts(const char* const* texts, JOB_INFO_2A& record)
{
    BYTE* bytes = reinterpret_cast<BYTE*>(&record);
    // Advances in step with the table, so texts must hold an entry for every row of
    // JobFields.Texts.
    size_t index = 0;
    for (const TextField<SpoolJob>& field : JobFields.Texts)
        std::memcpy(bytes + field.RecordOffset, &texts[index++], sizeof(const char*));
}

void GiveJobRecord(const SpoolJob& job, JOB_INFO_2A& record)
{
    GiveRecordFields(job, &record, JobFields);
}

#endif // !_WIN32

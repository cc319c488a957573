// The fields of a printer and of a job that have a key in the stored state
// and (most of them) a place in the level-2 Win32 record: each field is
// named once, here, for the record copies (SpoolerState.cpp), the store's
// columns (SpoolerStoreSql.cpp, SpoolerStoreRows.cpp) and the text dump
// (SpoolerStateDump.cpp).
// (Linux layer only.)
#pragma once

#include "SpoolerState.h"

#ifndef _WIN32

#include <cstddef>

template <class Owner>
struct TextField
{
    const char* Key;
    SpoolerText Owner::*Member;
    size_t RecordOffset;   // of the LPSTR in the level-2 record; SIZE_MAX: none
};

template <class Owner>
struct NumberField
{
    const char* Key;
    DWORD Owner::*Member;
    size_t RecordOffset;   // of the DWORD in the level-2 record; SIZE_MAX: none
};

// A run of table rows that a range-for can walk.
template <class Row>
struct FieldRows
{
    const Row* First;
    size_t Count;
    const Row* begin() const { return First; }
    const Row* end() const { return First + Count; }
};

template <class Owner>
struct FieldTable
{
    FieldRows<TextField<Owner>> Texts;
    FieldRows<NumberField<Owner>> Numbers;
};

extern const FieldTable<SpoolPrinter> PrinterFields;
extern const FieldTable<SpoolJob> JobFields;

#endif // !_WIN32

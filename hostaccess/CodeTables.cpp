// Code-page selectors, their names and conversion.
//
// The console (OEM) code page is the pivot of every conversion: a text goes
// from its own table to the console page, then from the console page to the
// printer's table. Host character tables are asked for afresh on every use,
// since the user can redefine them in the host at any time.
#include "CodeTables.h"

#include <algorithm>
#include <cstring>

#include "Host.h"

const char* const TableNameOem = ".dos/default (OEM)";
const char* const TableNameAnsi = ".windows (ANSI)";
const char* const TableNameDetect = ".autodetect";
const char* const TableNameDefault = ".default";

namespace {

constexpr int32_t DetectLimit = 16384;          // longest text the host's detection takes

char FoldLatinLetter(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Compares two names ignoring the case of a to z only: table names are in
// the console code page, whose other letters have no fixed case pairs.
bool SameTableName(const char* first, const char* second)
{
    for (;; ++first, ++second) {
        if (FoldLatinLetter(*first) != FoldLatinLetter(*second))
            return false;
        if (*first == '\0')
            return true;
    }
}

// Replaces every byte b of bytes by map[b].
void MapBytes(const uint8_t* map, char* bytes, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char>(map[static_cast<uint8_t>(bytes[i])]);
}

// CharToOemBuffA or OemToCharBuffA, and the matching map of a host table.
using WindowsConversion = BOOL(WINAPI*)(LPCSTR source, LPSTR destination, DWORD length);
using TableMap = uint8_t (CodeTableRecord::*)[256];

// Convert - one direction of the conversion through the console page.
void Convert(TableIndex table, char* bytes, int32_t count, WindowsConversion windowsConversion, TableMap map)
{
    if (count <= 0)
        return;
    if (table == TableAnsi) {
        windowsConversion(bytes, bytes, static_cast<DWORD>(count));
        return;
    }
    CodeTableRecord record;
    if (QueryHostTable(table, record))
        MapBytes(record.*map, bytes, count);
}

} // namespace

// HostHasCodeTables - see the header.
bool HostHasCodeTables()
{
    return HostLevel() >= HostLevelCodeTables;
}

// QueryHostTable - see the header.
bool QueryHostTable(TableIndex table, CodeTableRecord& record)
{
    if (table < 0)
        return false;
    std::memset(&record, 0, sizeof record);
    return HostCodeTableQuery(table, &record) >= 0;
}

// TableCaption - see the header.
std::string TableCaption(const CodeTableRecord& record)
{
    const char* caption = record.TableCaption;
    return std::string(caption, strnlen(caption, sizeof record.TableCaption));
}

// TableIndexName - the name under which a table is shown and stored.
//
// A host table gives its own caption; a table number the host no longer
// knows, and every host selector on a host without character tables, gives
// the console page's name. Never fails.
std::string TableIndexName(TableIndex table)
{
    if (table >= TableDetect && !HostHasCodeTables())
        table = TableOem;

    switch (table) {
    case TableOemAlias:
    case TableOem:
        return TableNameOem;
    case TableAnsi:
        return TableNameAnsi;
    case TableDetect:
        return TableNameDetect;
    default:
        break;
    }

    CodeTableRecord record;
    if (QueryHostTable(table, record))
        return TableCaption(record);
    return TableNameOem;
}

// TableIndexFromName - the selector a stored or shown name stands for.
//
// Letters a to z match regardless of case, every other byte exactly.
// ".default" is read as the console page. Host tables are searched from
// number 0 up to the first one the host does not report. A name that
// matches nothing, a null name included, reads as the console page.
TableIndex TableIndexFromName(const char* name)
{
    if (name == nullptr)
        return TableOem;
    if (SameTableName(name, TableNameDefault) || SameTableName(name, TableNameOem))
        return TableOem;
    if (SameTableName(name, TableNameAnsi))
        return TableAnsi;
    if (!HostHasCodeTables())
        return TableOem;
    if (SameTableName(name, TableNameDetect))
        return TableDetect;

    CodeTableRecord record;
    for (TableIndex table = 0; QueryHostTable(table, record); ++table) {
        if (SameTableName(name, TableCaption(record).c_str()))
            return table;
    }
    return TableOem;
}

// ResolveTable - settles a selector before its first conversion.
//
// table is changed in place: on a host without character tables every host
// selector becomes the console page, and detection asks the host once,
// about at most the first 16384 bytes of text, leaving the table it found
// or the console page when it found none. The caller keeps the result, so
// a print run detects only once. Returns true when text in this table
// needs a conversion step, false for the console page.
bool ResolveTable(TableIndex& table, const char* text, int32_t count)
{
    if (table >= TableDetect && !HostHasCodeTables())
        table = TableOem;
    if (table == TableOemAlias || table == TableOem)
        return false;

    if (table == TableDetect) {
        const int32_t length = std::max<int32_t>(0, std::min(count, DetectLimit));
        const int32_t detected = HostDetectCodeTable(text, length);
        table = detected >= 0 ? detected : TableOem;
    }
    return table != TableOem;
}

// ConvertToOem - converts count bytes in place from table to the console
// code page.
//
// The Windows page goes through the system's conversion, a host table
// through its map, fetched from the host once for the whole call. Bytes in
// a table the host does not report, or in the console page, stay as they
// are. Never fails.
void ConvertToOem(TableIndex table, char* bytes, int32_t count)
{
    Convert(table, bytes, count, CharToOemBuffA, &CodeTableRecord::ToOemMap);
}

// ConvertFromOem - converts count bytes in place from the console code page
// to table; the counterpart of ConvertToOem, with the same limits.
void ConvertFromOem(TableIndex table, char* bytes, int32_t count)
{
    Convert(table, bytes, count, OemToCharBuffA, &CodeTableRecord::FromOemMap);
}

// Code-page selectors, their names and conversion.
#pragma once

#include <cstdint>
#include <string>

#include "HostRecords.h"

typedef int32_t TableIndex;

constexpr TableIndex TableOemAlias = -4;   // read as the console page
constexpr TableIndex TableOem = -3;
constexpr TableIndex TableAnsi = -2;
constexpr TableIndex TableDetect = -1;

extern const char* const TableNameOem;     // ".dos/default (OEM)"
extern const char* const TableNameAnsi;    // ".windows (ANSI)"
extern const char* const TableNameDetect;  // ".autodetect"
extern const char* const TableNameDefault; // ".default"

std::string TableIndexName(TableIndex table);
TableIndex TableIndexFromName(const char* name);
// Resolves detection in place; true when a conversion step is needed.
bool ResolveTable(TableIndex& table, const char* text, int32_t count);
void ConvertToOem(TableIndex table, char* bytes, int32_t count);
void ConvertFromOem(TableIndex table, char* bytes, int32_t count);

// True when the host's record holds the character-table service; below
// that level every selector from detection up means the console page.
bool HostHasCodeTables();

// Fills record with host table number table. Returns false when the host
// has no such table (negative numbers never name one).
bool QueryHostTable(TableIndex table, CodeTableRecord& record);

// The caption of a queried table, even when the host left it unterminated.
std::string TableCaption(const CodeTableRecord& record);

// Code-page selectors, their names, conversion and the table menu.
#pragma once

#include <cstdint>
#include <string>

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
TableIndex ChooseTable(TableIndex current, bool offerDetection);

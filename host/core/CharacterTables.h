// The stand-in host's character tables: real 8-bit code pages offered as
// host tables, mapped against the console (OEM) code page in force, and the
// detection of the table a text is written in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "HostRecords.h"

// One host table: the caption the host shows and the iconv name of its
// code page.
struct CharacterTable
{
    std::string Caption;
    std::string Charset;
};

// KOI8-R, ISO 8859-5 and Windows-1251: three Cyrillic pages that share no
// layout, so that conversion and detection are both put to the test.
std::vector<CharacterTable> DefaultCharacterTables();

class CharacterTables
{
public:
    explicit CharacterTables(std::vector<CharacterTable> tables = DefaultCharacterTables());

    int32_t Count() const { return static_cast<int32_t>(m_tables.size()); }
    const std::vector<CharacterTable>& Tables() const { return m_tables; }

    // Fills record for table number index against the current console code
    // page: ToOemMap[b] is the console byte of the same character, FromOemMap
    // the way back; a character the other page lacks becomes '?'. False for
    // a number that names no table or a page iconv does not know.
    bool Fill(int32_t index, CodeTableRecord& record) const;

    // The number of the table the text is written in, or -1 when none fits
    // better than the console code page itself, when the text has no byte
    // above 127, or when too few of those bytes read as letters under any
    // table. Scores Russian letter frequencies and letter case.
    int32_t Detect(const unsigned char* text, int32_t length) const;

private:
    std::vector<CharacterTable> m_tables;
};

// The Unicode character of each byte of an iconv code page (0xFFFF where
// the page has none); false when iconv does not know the page.
bool CharsetToUnicode(const std::string& charset, uint16_t table[256]);

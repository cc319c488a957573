// The code-page tables of the Win32 API itself, for the OEM/ANSI pairs of
// Windows' locales whose pages glibc's iconv knows too: each pair's two
// cross tables (what OemToCharBuffA and CharToOemBuffA make of every byte,
// best-fit characters included: 0x84 of 1252 becomes ',' in 437) and each
// page's byte-to-Unicode table, as MultiByteToWideChar gives it.
// CodePageTables.inc is printed by a Windows program asking the real API
// (generate/, under Wine); nothing in it is typed in. The layer takes its
// pairs from here, and the conformance tests hold both targets to it.
#pragma once

#include "Win32.h"

namespace CodePageTables {

struct PairTables
{
    UINT Oem;
    UINT Ansi;
    BYTE OemToAnsi[256];
    BYTE AnsiToOem[256];
};

struct PageCharacters
{
    UINT Page;
    WCHAR Characters[256];
};

#include "CodePageTables.inc"

// The tables of a pair, or null when Windows has no locale with it.
inline const PairTables* FindPair(UINT oem, UINT ansi)
{
    for (const PairTables& pair : Pairs)
        if (pair.Oem == oem && pair.Ansi == ansi)
            return &pair;
    return nullptr;
}

// The characters of a page, or null when no pair has it.
inline const PageCharacters* FindPage(UINT page)
{
    for (const PageCharacters& characters : Pages)
        if (characters.Page == page)
            return &characters;
    return nullptr;
}

} // namespace CodePageTables

// The stand-in host's character tables and their detection.
#include "CharacterTables.h"

#include <cmath>
#include <cstring>

#ifndef _WIN32
#include <iconv.h>
#endif

#include "PlatformControl.h"

namespace {

constexpr uint16_t NoCharacter = 0xFFFF;

// Relative frequencies (per mille) of the Russian letters U+0430..U+044F in
// ordinary prose; U+0451 (yo) is rare and scored like the hard sign.
const double LetterFrequency[32] = {
    80.1, 15.9, 45.4, 17.0, 29.8, 84.5, 9.4,  16.5, // a b v g d e zh z
    73.5, 12.1, 34.9, 44.0, 32.1, 67.0, 109.7, 28.1, // i j k l m n o p
    47.3, 54.7, 62.6, 26.2, 2.6,  9.7,  4.8,  14.4, // r s t u f h c ch
    7.3,  3.6,  0.4,  19.0, 17.4, 3.2,  6.4,  20.1, // sh shch hard y soft e yu ya
};

// The score of one character of a candidate reading: common lower-case
// letters score high, capitals lower (they are rarer in running text), and
// anything that is not a Cyrillic letter is all but ruled out.
double CharacterScore(uint16_t character, bool& isLetter)
{
    isLetter = true;
    if (character >= 0x0430 && character <= 0x044F)
        return std::log(LetterFrequency[character - 0x0430] / 1000.0);
    if (character == 0x0451)
        return std::log(0.4 / 1000.0);
    if (character >= 0x0410 && character <= 0x042F)
        return std::log(LetterFrequency[character - 0x0410] / 1000.0) - 2.0;
    if (character == 0x0401)
        return std::log(0.4 / 1000.0) - 2.0;
    isLetter = false;
    return std::log(1e-5);
}

// The console code page's characters, as the platform maps them.
bool ConsoleToUnicode(uint16_t table[256])
{
    WCHAR wide[256];
#ifdef _WIN32
    // One byte at a time: a byte the page leaves undefined must not shift
    // the rest.
    for (int i = 0; i < 256; ++i) {
        const char byte = static_cast<char>(i);
        if (MultiByteToWideChar(CP_OEMCP, 0, &byte, 1, &wide[i], 1) != 1)
            wide[i] = static_cast<WCHAR>(i);
    }
#else
    if (!PlatformCodePageToUnicode(CP_OEMCP, wide))
        return false;
#endif
    for (int i = 0; i < 256; ++i)
        table[i] = wide[i];
    return true;
}

// The byte of page that holds character, or '?' when it has none. Bytes
// below 128 are tried first so that ASCII maps onto itself.
uint8_t ByteOf(const uint16_t page[256], uint16_t character)
{
    if (character != NoCharacter)
        for (int i = 0; i < 256; ++i)
            if (page[i] == character)
                return static_cast<uint8_t>(i);
    return '?';
}

} // namespace

std::vector<CharacterTable> DefaultCharacterTables()
{
    return {{"KOI8-R", "KOI8-R"}, {"ISO 8859-5", "ISO-8859-5"}, {"Windows-1251", "CP1251"}};
}

#ifdef _WIN32

// Windows has no iconv: the tables' charsets by their code page numbers.
bool CharsetToUnicode(const std::string& charset, uint16_t table[256])
{
    static const struct
    {
        const char* Charset;
        UINT CodePage;
    } Pages[] = {{"KOI8-R", 20866}, {"ISO-8859-5", 28595}, {"CP1251", 1251}, {"CP866", 866}, {"CP437", 437},
                 {"CP1252", 1252}};
    UINT codePage = 0;
    for (const auto& page : Pages)
        if (charset == page.Charset)
            codePage = page.CodePage;
    if (codePage == 0)
        return false;
    for (int byte = 0; byte < 256; ++byte) {
        const char in = static_cast<char>(byte);
        WCHAR out = 0;
        table[byte] = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, &in, 1, &out, 1) == 1
                          ? static_cast<uint16_t>(out)
                          : NoCharacter;
    }
    return true;
}

#else

bool CharsetToUnicode(const std::string& charset, uint16_t table[256])
{
    iconv_t converter = iconv_open("UCS-2LE", charset.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1))
        return false;
    for (int byte = 0; byte < 256; ++byte) {
        char in = static_cast<char>(byte);
        unsigned char out[4] = {};
        char* inPointer = &in;
        char* outPointer = reinterpret_cast<char*>(out);
        size_t inLeft = 1;
        size_t outLeft = sizeof(out);
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        const size_t result = iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
        table[byte] = (result == static_cast<size_t>(-1) || outLeft != 2)
                          ? NoCharacter
                          : static_cast<uint16_t>(out[0] | (out[1] << 8));
    }
    iconv_close(converter);
    return true;
}

#endif

CharacterTables::CharacterTables(std::vector<CharacterTable> tables) : m_tables(std::move(tables)) { }

bool CharacterTables::Fill(int32_t index, CodeTableRecord& record) const
{
    if (index < 0 || index >= Count())
        return false;
    uint16_t table[256];
    uint16_t console[256];
    if (!CharsetToUnicode(m_tables[index].Charset, table) || !ConsoleToUnicode(console))
        return false;
    std::memset(&record, 0, sizeof(record));
    for (int b = 0; b < 256; ++b) {
        record.ToOemMap[b] = ByteOf(console, table[b]);
        record.FromOemMap[b] = ByteOf(table, console[b]);
    }
    std::strncpy(record.TableCaption, m_tables[index].Caption.c_str(), sizeof(record.TableCaption) - 1);
    return true;
}

int32_t CharacterTables::Detect(const unsigned char* text, int32_t length) const
{
    // Only the bytes above 127 tell the pages apart.
    if (text == nullptr)
        return -1;
    int32_t highBytes = 0;
    for (int32_t i = 0; i < length; ++i)
        if (text[i] >= 128)
            ++highBytes;
    if (highBytes == 0)
        return -1;

    // Candidate -1 is the console page: a text already in it needs no table.
    int32_t best = -2;
    double bestScore = 0;
    for (int32_t candidate = -1; candidate < Count(); ++candidate) {
        uint16_t page[256];
        if (candidate < 0 ? !ConsoleToUnicode(page) : !CharsetToUnicode(m_tables[candidate].Charset, page))
            continue;
        double score = 0;
        int32_t letters = 0;
        for (int32_t i = 0; i < length; ++i) {
            if (text[i] < 128)
                continue;
            bool isLetter = false;
            score += CharacterScore(page[text[i]], isLetter);
            letters += isLetter ? 1 : 0;
        }
        // A reading in which a tenth of the bytes are no letters is no
        // reading of Cyrillic text at all.
        if (letters * 10 < highBytes * 9)
            continue;
        if (best == -2 || score > bestScore) {
            best = candidate;
            bestScore = score;
        }
    }
    return best >= 0 ? best : -1;
}

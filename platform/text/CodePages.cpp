// Code pages: the OEM/ANSI pair, conversions between them, to and from
// UTF-16 and UTF-8, and the string comparison of the user's locale.
//
// The pairs are those of Windows' locales that text/CodePageTables.h holds,
// tables the Win32 API itself printed: OemToCharBuffA and CharToOemBuffA
// convert with the pair's two cross tables byte for byte as Windows does,
// best-fit characters included (0x84 of 1252 becomes ',' in 437, the
// bullet 0x95 becomes 0x07). A page of those pairs maps its bytes to
// Unicode as Windows does too. Any other single-byte page (for
// MultiByteToWideChar and WideCharToMultiByte by number) comes from glibc's
// iconv when first used: bytes it leaves undefined map to U+0080..U+009F of
// the same value (as Windows does for the holes of 1252 and 1251), or to
// U+F000 + byte above 0x9F, so every byte has a character and round-trips.
//
// Characters going into a page that has no exact counterpart take a
// best-fit byte: Windows' own for every character of a page the page is
// paired with (from the pair's cross table); for the others glibc's
// transliteration in the C.UTF-8 locale, when it yields one byte other than
// '?' (accented letters lose their accents, typographic quotes become plain
// ones); otherwise the default character ('?' unless the caller gives one).
// WC_NO_BEST_FIT_CHARS turns the best fit off.
//
// Case folding (CompareStringA with NORM_IGNORECASE) uses towlower_l in the
// C.UTF-8 locale, so it covers every letter of the ANSI page in force
// (Cyrillic of 1251 and accented Latin of 1252 alike).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <locale.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include <wctype.h>

#include "PlatformControl.h"
#include "kernel/ExceptionErrors.h"
#include "text/CodePageTables.h"

namespace {

// FromUnicode entry bits: the low byte is the page's byte for the character.
constexpr uint16_t ExactMapping = 0x0100;   // the page has this very character
constexpr uint16_t NoCounterpart = 0x4000;  // neither exact nor best fit
constexpr uint16_t NotComputed = 0x8000;    // best fit not looked up yet
constexpr UINT AsciiPage = 20127;           // base letters for NORM_IGNORENONSPACE

// The C.UTF-8 locale, for case mapping and transliteration; null when the
// system lacks it (then only ASCII letters fold and there is no best fit).
locale_t Utf8Locale()
{
    static locale_t locale = newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return locale;
}

// Makes the C.UTF-8 locale the thread's own for the holder's life, since
// iconv transliterates by the thread's locale.
class ThreadLocaleHolder
{
public:
    ThreadLocaleHolder()
    {
        if (Utf8Locale() != nullptr)
            m_previous = uselocale(Utf8Locale());
    }
    ~ThreadLocaleHolder()
    {
        if (m_previous != nullptr)
            uselocale(m_previous);
    }
    ThreadLocaleHolder(const ThreadLocaleHolder&) = delete;
    ThreadLocaleHolder& operator=(const ThreadLocaleHolder&) = delete;

private:
    locale_t m_previous = nullptr;
};

// An iconv conversion descriptor, closed with its holder.
class IconvHolder
{
public:
    IconvHolder(const std::string& to, const std::string& from) : m_cd(iconv_open(to.c_str(), from.c_str())) {}
    ~IconvHolder()
    {
        if (IsOpen())
            iconv_close(m_cd);
    }
    IconvHolder(const IconvHolder&) = delete;
    IconvHolder& operator=(const IconvHolder&) = delete;
    bool IsOpen() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts one whole input; the count of output bytes, or -1 with errno.
    int Convert(const void* input, size_t inputLength, void* output, size_t outputLength)
    {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char* in = static_cast<char*>(const_cast<void*>(input));
        char* out = static_cast<char*>(output);
        size_t inLeft = inputLength, outLeft = outputLength;
        if (iconv(m_cd, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1))
            return -1;
        if (inLeft != 0) {
            errno = EINVAL;
            return -1;
        }
        return static_cast<int>(outputLength - outLeft);
    }

private:
    iconv_t m_cd;
};

struct CodePage
{
    UINT Number = 0;
    std::string IconvName;
    WCHAR ToUnicode[256] = {};
    std::vector<uint16_t> FromUnicode;        // 65536 entries, bits above
    std::unique_ptr<IconvHolder> Transliterator;
};

std::mutex g_codePageLock;                      // guards everything below
std::map<UINT, std::unique_ptr<CodePage>> g_pages;
std::map<UINT, bool> g_unknownPages;            // pages iconv refused
CodePage* g_oem = nullptr;
CodePage* g_ansi = nullptr;
BYTE g_oemToAnsi[256];
BYTE g_ansiToOem[256];

// The iconv names a Windows page number may go by.
std::vector<std::string> IconvNamesOf(UINT number)
{
    if (number == AsciiPage)
        return {"ASCII"};
    const std::string digits = std::to_string(number);
    return {"CP" + digits, "IBM" + digits, "WINDOWS-" + digits};
}

// Windows' best fit into a page for the characters of the pages it is
// paired with: what the pair's cross table makes of each of their bytes.
// A '?' for a character other than '?' is Windows' default character, not
// a best fit, and stays without counterpart.
void AddPairedBestFits(CodePage& page)
{
    for (const CodePageTables::PairTables& pair : CodePageTables::Pairs) {
        if (pair.Oem != page.Number && pair.Ansi != page.Number)
            continue;
        const bool intoOem = pair.Oem == page.Number;
        const CodePageTables::PageCharacters* other = CodePageTables::FindPage(intoOem ? pair.Ansi : pair.Oem);
        const BYTE* table = intoOem ? pair.AnsiToOem : pair.OemToAnsi;
        for (int byte = 0; byte < 256; ++byte) {
            const WCHAR character = other->Characters[byte];
            uint16_t& entry = page.FromUnicode[character];
            if (!(entry & NotComputed))
                continue;
            entry = table[byte] == '?' && character != '?' ? NoCounterpart : table[byte];
        }
    }
}

// Builds a page's tables: its characters from the Win32 tables when a pair
// has it, else from iconv; null when iconv knows no such page or the page
// is not single-byte (a byte iconv calls incomplete input starts a
// multi-byte sequence). Caller holds g_codePageLock.
std::unique_ptr<CodePage> LoadCodePage(UINT number)
{
    const CodePageTables::PageCharacters* windows = CodePageTables::FindPage(number);
    for (const std::string& name : IconvNamesOf(number)) {
        IconvHolder decoder("UCS-2LE", name);
        if (!decoder.IsOpen())
            continue;
        auto page = std::make_unique<CodePage>();
        page->Number = number;
        page->IconvName = name;
        for (int byte = 0; byte < 256; ++byte) {
            if (windows != nullptr) {
                page->ToUnicode[byte] = windows->Characters[byte];
                continue;
            }
            const char input = static_cast<char>(byte);
            unsigned char output[8];
            const int length = decoder.Convert(&input, 1, output, sizeof output);
            if (length == 2)
                page->ToUnicode[byte] = static_cast<WCHAR>(output[0] | (output[1] << 8));
            else if (length < 0 && errno == EINVAL)
                return nullptr;
            else
                page->ToUnicode[byte] = static_cast<WCHAR>(byte < 0xA0 ? byte : 0xF000 + byte);
        }
        page->FromUnicode.assign(65536, NotComputed);
        for (int byte = 255; byte >= 0; --byte)   // the lowest byte wins a shared character
            page->FromUnicode[page->ToUnicode[byte]] = static_cast<uint16_t>(ExactMapping | byte);
        AddPairedBestFits(*page);
        page->Transliterator = std::make_unique<IconvHolder>(name + "//TRANSLIT", "UCS-2LE");
        return page;
    }
    return nullptr;
}

// The page of a number (loading it on first use), or null. Caller holds
// g_codePageLock.
CodePage* FindPageLocked(UINT number)
{
    if (number < 4 || number == CP_UTF8 || g_unknownPages.count(number))
        return nullptr;
    auto found = g_pages.find(number);
    if (found != g_pages.end())
        return found->second.get();
    std::unique_ptr<CodePage> page = LoadCodePage(number);
    if (!page) {
        g_unknownPages[number] = true;
        return nullptr;
    }
    CodePage* result = page.get();
    g_pages[number] = std::move(page);
    return result;
}

// The byte for a character in a page: exact, else best fit when allowed;
// false when there is none. Caller holds g_codePageLock.
bool ByteForCharacter(CodePage& page, WCHAR character, bool bestFit, BYTE& byte)
{
    uint16_t& entry = page.FromUnicode[character];
    if (entry & ExactMapping) {
        byte = static_cast<BYTE>(entry);
        return true;
    }
    if (!bestFit)
        return false;
    if (entry & NotComputed) {
        entry = NoCounterpart;
        const bool surrogate = character >= 0xD800 && character <= 0xDFFF;
        if (!surrogate && page.Transliterator && page.Transliterator->IsOpen()) {
            ThreadLocaleHolder utf8;
            const unsigned char input[2] = {static_cast<unsigned char>(character),
                                            static_cast<unsigned char>(character >> 8)};
            unsigned char output[8];
            const int length = page.Transliterator->Convert(input, 2, output, sizeof output);
            if (length == 1 && output[0] != '?')
                entry = output[0];
        }
    }
    if (entry & NoCounterpart)
        return false;
    byte = static_cast<BYTE>(entry);
    return true;
}

// Makes a pair the one in force; false (nothing changed) when Windows has
// no such pair or a page cannot be had. Caller holds g_codePageLock.
bool SelectPairLocked(UINT oemNumber, UINT ansiNumber)
{
    const CodePageTables::PairTables* tables = CodePageTables::FindPair(oemNumber, ansiNumber);
    if (tables == nullptr)
        return false;
    CodePage* oem = FindPageLocked(oemNumber);
    CodePage* ansi = FindPageLocked(ansiNumber);
    if (oem == nullptr || ansi == nullptr)
        return false;
    g_oem = oem;
    g_ansi = ansi;
    std::memcpy(g_oemToAnsi, tables->OemToAnsi, sizeof g_oemToAnsi);
    std::memcpy(g_ansiToOem, tables->AnsiToOem, sizeof g_ansiToOem);
    return true;
}

// On first use: the pair named by QUILLET_CODEPAGES ("866/1251"), else
// 437/1252. A setting that cannot be used is reported once on stderr.
// Caller holds g_codePageLock.
void EnsurePairLocked()
{
    if (g_oem != nullptr)
        return;
    const char* setting = std::getenv(PLATFORM_CODEPAGES_ENV);
    if (setting != nullptr && *setting != '\0') {
        char* rest = nullptr;
        const unsigned long oem = std::strtoul(setting, &rest, 10);
        if (*rest == '/') {
            const unsigned long ansi = std::strtoul(rest + 1, &rest, 10);
            if (*rest == '\0' && SelectPairLocked(static_cast<UINT>(oem), static_cast<UINT>(ansi)))
                return;
        }
        std::fprintf(stderr, "quillet-platform: %s=\"%s\" is not a usable OEM/ANSI pair; using 437/1252\n",
                     PLATFORM_CODEPAGES_ENV, setting);
    }
    if (!SelectPairLocked(437, 1252)) {
        std::fprintf(stderr, "quillet-platform: iconv knows neither CP437 nor CP1252\n");
        std::abort();
    }
}

// The page for a code-page argument (CP_ACP, CP_OEMCP, CP_THREAD_ACP or a
// number); null for UTF-8 and unknown pages. Caller holds g_codePageLock.
CodePage* ResolvePageLocked(UINT codePage)
{
    EnsurePairLocked();
    switch (codePage) {
    case CP_ACP:
    case CP_THREAD_ACP:
        return g_ansi;
    case CP_OEMCP:
        return g_oem;
    default:
        return FindPageLocked(codePage);
    }
}

// Copies a finished conversion to the caller's buffer with Windows' rules:
// size 0 asks for the count; a buffer too small gets what fits and the call
// fails with ERROR_INSUFFICIENT_BUFFER.
template <typename Unit>
int DeliverOutput(const std::basic_string<Unit>& output, Unit* buffer, int size)
{
    const int needed = static_cast<int>(output.size());
    if (size == 0)
        return needed;
    if (needed > size) {
        std::memcpy(buffer, output.data(), size * sizeof(Unit));
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, output.data(), needed * sizeof(Unit));
    return needed;
}

// Encodes UTF-16 as UTF-8; a lone surrogate becomes U+FFFD, or fails the
// conversion when strict.
bool EncodeUtf8(const WCHAR* wide, int length, bool strict, std::string& output)
{
    for (int i = 0; i < length; ++i) {
        uint32_t code = wide[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < length && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            if (strict)
                return false;
            code = 0xFFFD;
        }
        if (code < 0x80) {
            output += static_cast<char>(code);
        } else if (code < 0x800) {
            output += static_cast<char>(0xC0 | (code >> 6));
            output += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            output += static_cast<char>(0xE0 | (code >> 12));
            output += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            output += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            output += static_cast<char>(0xF0 | (code >> 18));
            output += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            output += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            output += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return true;
}

// Decodes UTF-8 to UTF-16. Each maximal ill-formed part (a stray
// continuation byte, a truncated or overlong sequence, an encoded
// surrogate, a value past U+10FFFF) becomes one U+FFFD, or fails the
// conversion when strict.
bool DecodeUtf8(const unsigned char* bytes, int length, bool strict, std::u16string& output)
{
    int i = 0;
    while (i < length) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            output += static_cast<char16_t>(lead);
            ++i;
            continue;
        }
        int continuations;
        unsigned char low = 0x80, high = 0xBF;   // allowed range of the first continuation byte
        uint32_t code;
        if (lead >= 0xC2 && lead <= 0xDF) {
            continuations = 1;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            continuations = 2;
            code = lead & 0x0F;
            if (lead == 0xE0)
                low = 0xA0;
            if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            continuations = 3;
            code = lead & 0x07;
            if (lead == 0xF0)
                low = 0x90;
            if (lead == 0xF4)
                high = 0x8F;
        } else {
            continuations = -1;
            code = 0;
        }
        int next = i + 1;
        bool valid = continuations > 0;
        for (int k = 0; valid && k < continuations; ++k, ++next) {
            if (next >= length || bytes[next] < low || bytes[next] > high) {
                valid = false;
                break;
            }
            code = (code << 6) | (bytes[next] & 0x3F);
            low = 0x80;
            high = 0xBF;
        }
        if (!valid) {
            if (strict)
                return false;
            output += static_cast<char16_t>(0xFFFD);
            i = next;
            continue;
        }
        if (code >= 0x10000) {
            output += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            output += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            output += static_cast<char16_t>(code);
        }
        i = next;
    }
    return true;
}

int WideLength(const WCHAR* text)
{
    int length = 0;
    while (text[length] != 0)
        ++length;
    return length;
}

// Converts one buffer between the pages of the pair with a cross table; in
// place allowed.
BOOL ConvertWithTable(LPCSTR source, LPSTR destination, DWORD length, const BYTE* table)
{
    if (source == nullptr || destination == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(g_codePageLock);
    EnsurePairLocked();
    const unsigned char* in = reinterpret_cast<const unsigned char*>(source);
    for (DWORD i = 0; i < length; ++i)
        destination[i] = static_cast<char>(table[in[i]]);
    return TRUE;
}

} // namespace

// GetACP: the ANSI page in force.
UINT WINAPI GetACP(void)
{
    std::lock_guard<std::mutex> lock(g_codePageLock);
    EnsurePairLocked();
    return g_ansi->Number;
}

// GetOEMCP: the OEM (console) page in force.
UINT WINAPI GetOEMCP(void)
{
    std::lock_guard<std::mutex> lock(g_codePageLock);
    EnsurePairLocked();
    return g_oem->Number;
}

// OemToCharBuffA: length bytes from the OEM to the ANSI page, NULs
// included; source and destination may be the same buffer. Always TRUE,
// except FALSE with ERROR_INVALID_PARAMETER for a null buffer.
BOOL WINAPI OemToCharBuffA(LPCSTR source, LPSTR destination, DWORD length)
{
    try {
        return ConvertWithTable(source, destination, length, g_oemToAnsi);
    } catch (...) {
        SetLastError(CurrentExceptionError());
        return FALSE;
    }
}

// CharToOemBuffA: the reverse of OemToCharBuffA.
BOOL WINAPI CharToOemBuffA(LPCSTR source, LPSTR destination, DWORD length)
{
    try {
        return ConvertWithTable(source, destination, length, g_ansiToOem);
    } catch (...) {
        SetLastError(CurrentExceptionError());
        return FALSE;
    }
}

// OemToCharA: a NUL-terminated text from the OEM to the ANSI page, NUL
// included; in place allowed.
BOOL WINAPI OemToCharA(LPCSTR source, LPSTR destination)
{
    try {
        if (source == nullptr || destination == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        return OemToCharBuffA(source, destination, static_cast<DWORD>(std::strlen(source) + 1));
    } catch (...) {
        SetLastError(CurrentExceptionError());
        return FALSE;
    }
}

// CharToOemA: the reverse of OemToCharA.
BOOL WINAPI CharToOemA(LPCSTR source, LPSTR destination)
{
    try {
        if (source == nullptr || destination == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        return CharToOemBuffA(source, destination, static_cast<DWORD>(std::strlen(source) + 1));
    } catch (...) {
        SetLastError(CurrentExceptionError());
        return FALSE;
    }
}

// WideCharToMultiByte: UTF-16 to a single-byte page or UTF-8. A wide length
// of -1 converts up to and including the NUL. Returns the bytes written, or
// with a multi size of 0 the bytes needed. For a single-byte page a
// character without counterpart takes its best fit, or (with
// WC_NO_BEST_FIT_CHARS, or when there is none) the first byte of
// defaultChar, '?' when that is null; usedDefaultChar, when given, tells
// whether that happened. WC_COMPOSITECHECK, WC_DISCARDNS, WC_SEPCHARS and
// WC_DEFAULTCHAR are accepted and change nothing (our input is taken as
// precomposed). For UTF-8 a lone surrogate becomes U+FFFD, or fails with
// ERROR_NO_UNICODE_TRANSLATION under WC_ERR_INVALID_CHARS.
// Fails (0) with ERROR_INSUFFICIENT_BUFFER when the buffer is too small
// (what fits is written), ERROR_INVALID_PARAMETER for null or empty input,
// a negative size, an unknown page or (UTF-8) a default character argument,
// ERROR_INVALID_FLAGS for flags the page does not take.
int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR multi,
                               int multiLength, LPCSTR defaultChar, LPBOOL usedDefaultChar)
{
    try {
        if (wide == nullptr || wideLength == 0 || (multi == nullptr && multiLength != 0) || multiLength < 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        if (wideLength < 0)
            wideLength = WideLength(wide) + 1;

        std::string output;
        if (codePage == CP_UTF8) {
            if (defaultChar != nullptr || usedDefaultChar != nullptr) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return 0;
            }
            if (flags & ~static_cast<DWORD>(WC_ERR_INVALID_CHARS)) {
                SetLastError(ERROR_INVALID_FLAGS);
                return 0;
            }
            if (!EncodeUtf8(wide, wideLength, (flags & WC_ERR_INVALID_CHARS) != 0, output)) {
                SetLastError(ERROR_NO_UNICODE_TRANSLATION);
                return 0;
            }
            return DeliverOutput(output, multi, multiLength);
        }

        std::lock_guard<std::mutex> lock(g_codePageLock);
        CodePage* page = ResolvePageLocked(codePage);
        if (page == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        if (flags & ~static_cast<DWORD>(WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR |
                                        WC_NO_BEST_FIT_CHARS)) {
            SetLastError(ERROR_INVALID_FLAGS);
            return 0;
        }
        const bool bestFit = (flags & WC_NO_BEST_FIT_CHARS) == 0;
        const char fallback = defaultChar != nullptr ? defaultChar[0] : '?';
        bool usedDefault = false;
        output.reserve(wideLength);
        for (int i = 0; i < wideLength; ++i) {
            BYTE byte;
            if (ByteForCharacter(*page, wide[i], bestFit, byte)) {
                output += static_cast<char>(byte);
            } else {
                output += fallback;
                usedDefault = true;
            }
        }
        if (usedDefaultChar != nullptr)
            *usedDefaultChar = usedDefault ? TRUE : FALSE;
        return DeliverOutput(output, multi, multiLength);
    } catch (...) {
        SetLastError(CurrentExceptionError());
        return 0;
    }
}

// MultiByteToWideChar: a single-byte page or UTF-8 to UTF-16. A multi
// length of -1 converts up to and including the NUL. Returns the characters
// written, or with a wide size of 0 the characters needed. Every byte of a
// single-byte page has a character; MB_PRECOMPOSED, MB_COMPOSITE and
// MB_USEGLYPHCHARS are accepted and change nothing. Ill-formed UTF-8 becomes
// U+FFFD, or fails with ERROR_NO_UNICODE_TRANSLATION under
// MB_ERR_INVALID_CHARS. Fails (0) with ERROR_INSUFFICIENT_BUFFER when the
// buffer is too small (what fits is written), ERROR_INVALID_PARAMETER for
// null or empty input, a negative size or an unknown page,
// ERROR_INVALID_FLAGS for flags the page does not take (also MB_PRECOMPOSED
// with MB_COMPOSITE).
int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multi, int multiLength, WCHAR* wide,
                               int wideLength)
{
    try {
        if (multi == nullptr || multiLength == 0 || (wide == nullptr && wideLength != 0) || wideLength < 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        if (multiLength < 0)
            multiLength = static_cast<int>(std::strlen(multi)) + 1;
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(multi);

        std::u16string output;
        if (codePage == CP_UTF8) {
            if (flags & ~static_cast<DWORD>(MB_ERR_INVALID_CHARS)) {
                SetLastError(ERROR_INVALID_FLAGS);
                return 0;
            }
            if (!DecodeUtf8(bytes, multiLength, (flags & MB_ERR_INVALID_CHARS) != 0, output)) {
                SetLastError(ERROR_NO_UNICODE_TRANSLATION);
                return 0;
            }
        } else {
            std::lock_guard<std::mutex> lock(g_codePageLock);
            CodePage* page = ResolvePageLocked(codePage);
            if (page == nullptr) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return 0;
            }
            if ((flags &
                 ~static_cast<DWORD>(MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS)) ||
                ((flags & MB_PRECOMPOSED) && (flags & MB_COMPOSITE))) {
                SetLastError(ERROR_INVALID_FLAGS);
                return 0;
            }
            output.reserve(multiLength);
            for (int i = 0; i < multiLength; ++i)
                output += static_cast<char16_t>(page->ToUnicode[bytes[i]]);
        }
        static_assert(sizeof(char16_t) == sizeof(WCHAR), "UTF-16 units");
        return DeliverOutput(output, reinterpret_cast<char16_t*>(wide), wideLength);
    } catch (...) {
        SetLastError(CurrentExceptionError());
        return 0;
    }
}

namespace {

// One text of CompareStringA as the comparison sees it: UTF-16 through the
// ANSI page, symbols dropped and accents stripped when the flags say so.
std::u16string ComparisonKey(LPCSTR text, int length, DWORD flags)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    if (length < 0)
        length = static_cast<int>(std::strlen(text));
    CodePage* ascii = (flags & NORM_IGNORENONSPACE) ? FindPageLocked(AsciiPage) : nullptr;
    std::u16string key;
    key.reserve(length);
    for (int i = 0; i < length; ++i) {
        WCHAR character = g_ansi->ToUnicode[bytes[i]];
        if ((flags & NORM_IGNORESYMBOLS) && !(Utf8Locale() ? iswalnum_l(character, Utf8Locale()) : iswalnum(character)))
            continue;
        BYTE base;
        if (ascii != nullptr && character >= 0x80 && ByteForCharacter(*ascii, character, true, base) &&
            (Utf8Locale() ? iswalpha_l(base, Utf8Locale()) : iswalpha(base)))
            character = base;
        key += static_cast<char16_t>(character);
    }
    return key;
}

wint_t FoldCase(wint_t character)
{
    return Utf8Locale() ? towlower_l(character, Utf8Locale()) : towlower(character);
}

bool IsLowerCase(wint_t character)
{
    return Utf8Locale() ? iswlower_l(character, Utf8Locale()) : iswlower(character);
}

// -1, 0 or 1: the order of two keys.
int CompareKeys(const std::u16string& first, const std::u16string& second, bool ignoreCase)
{
    const size_t common = first.size() < second.size() ? first.size() : second.size();
    for (size_t i = 0; i < common; ++i) {
        const wint_t a = FoldCase(first[i]), b = FoldCase(second[i]);
        if (a != b)
            return a < b ? -1 : 1;
    }
    if (first.size() != second.size())
        return first.size() < second.size() ? -1 : 1;
    if (ignoreCase)
        return 0;
    // Same letters: the first difference in case decides, lower case first.
    for (size_t i = 0; i < common; ++i) {
        if (first[i] == second[i])
            continue;
        const bool aLower = IsLowerCase(first[i]), bLower = IsLowerCase(second[i]);
        if (aLower != bLower)
            return aLower ? -1 : 1;
        return first[i] < second[i] ? -1 : 1;
    }
    return 0;
}

} // namespace

// CompareStringA: compares two ANSI-page texts by the user's locale. A
// negative length means up to the NUL. The order compares case-folded
// Unicode characters; when they agree and case is not ignored, the first
// difference in case decides (lower case first). NORM_IGNORECASE folds
// every letter of the page; NORM_IGNORESYMBOLS drops all but letters and
// digits; NORM_IGNORENONSPACE compares accented letters as their base
// letters; SORT_STRINGSORT, NORM_IGNOREKANATYPE, NORM_IGNOREWIDTH and
// LOCALE_USE_CP_ACP are accepted and change nothing for these pages.
// Returns CSTR_LESS_THAN, CSTR_EQUAL or CSTR_GREATER_THAN; 0 with
// ERROR_INVALID_FLAGS for other flags, ERROR_INVALID_PARAMETER for an
// unknown locale or a null text.
int WINAPI CompareStringA(LCID locale, DWORD flags, LPCSTR first, int firstLength, LPCSTR second,
                          int secondLength)
{
    try {
        if ((locale != LOCALE_NEUTRAL && locale != LOCALE_INVARIANT && locale != LOCALE_USER_DEFAULT &&
             locale != LOCALE_SYSTEM_DEFAULT && locale != 0x0409) ||
            first == nullptr || second == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        if (flags & ~static_cast<DWORD>(NORM_IGNORECASE | NORM_IGNORENONSPACE | NORM_IGNORESYMBOLS | SORT_STRINGSORT |
                                        NORM_IGNOREKANATYPE | NORM_IGNOREWIDTH | LOCALE_USE_CP_ACP)) {
            SetLastError(ERROR_INVALID_FLAGS);
            return 0;
        }
        std::lock_guard<std::mutex> lock(g_codePageLock);
        EnsurePairLocked();
        const int order = CompareKeys(ComparisonKey(first, firstLength, flags),
                                      ComparisonKey(second, secondLength, flags),
                                      (flags & NORM_IGNORECASE) != 0);
        return order < 0 ? CSTR_LESS_THAN : order == 0 ? CSTR_EQUAL : CSTR_GREATER_THAN;
    } catch (...) {
        SetLastError(CurrentExceptionError());
        return 0;
    }
}

// PlatformSetCodePages: makes a pair the one in force.
BOOL WINAPI PlatformSetCodePages(UINT oemCodePage, UINT ansiCodePage)
{
    try {
        std::lock_guard<std::mutex> lock(g_codePageLock);
        EnsurePairLocked();
        if (!SelectPairLocked(oemCodePage, ansiCodePage)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        return TRUE;
    } catch (...) {
        SetLastError(CurrentExceptionError());
        return FALSE;
    }
}

// PlatformCodePageToUnicode: the byte-to-Unicode table of a single-byte page.
BOOL WINAPI PlatformCodePageToUnicode(UINT codePage, WCHAR table[256])
{
    try {
        if (table == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        std::lock_guard<std::mutex> lock(g_codePageLock);
        CodePage* page = ResolvePageLocked(codePage);
        if (page == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        std::memcpy(table, page->ToUnicode, sizeof page->ToUnicode);
        return TRUE;
    } catch (...) {
        SetLastError(CurrentExceptionError());
        return FALSE;
    }
}

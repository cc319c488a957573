// The stand-in host's reader of a plug-in language file.
#include "LanguageFile.h"

#include <cctype>
#include <fstream>
#include <sstream>

#include "LanguageMessages.h"

namespace {

// Turns the contents of a language file into a list whose index is the message number.
// ReadLanguageFile loads the bytes and hands them to ParseLanguageText, which splits them into
// lines and gives those that are neither blank nor comments to ParseMessageLine. That function
// walks the line once, left to right, with a single position. The first fault ends the whole parse
// with a LanguageFileError, so a partial list is never returned; a line number of 0 leaves the
// line out of its message.
std::string Describe(const std::string& path, int line, const std::string& reason)
{
    return line > 0 ? path + ":" + std::to_string(line) + ": " + reason : path + ": " + reason;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Gives -1 for anything that is not a hexadecimal digit, which keeps it apart from a real 0; 'b'
// gives 1 + 10 = 11.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Parses one message line, `<number> "<text>" [# comment]`; raises with
// the reason on a malformed line.
void ParseMessageLine(const std::string& line, const std::string& path, int lineNumber, long& number,
                      std::string& text)
{
    // Always throws, so the code after each check can rely on it having held; std::stol, for one,
    // never sees an empty string.
    auto fail = [&](const std::string& reason) { throw LanguageFileError(path, lineNumber, reason); };

    size_t at = 0;
    while (at < line.size() && IsBlank(line[at]))
        ++at;
    const size_t digitsStart = at;
    // The cast is needed because std::isdigit is undefined for negative values, which bytes above
    // 127 become where char is signed.
    while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at])))
        ++at;
    if (at == digitsStart)
        fail("expected a message number");
    // Nine digits give at most 999999999, which fits even a 32-bit long, so std::stol cannot
    // overflow. Leading zeros count as digits too.
    if (at - digitsStart > 9)
        fail("message number too large");
    number = std::stol(line.substr(digitsStart, at - digitsStart));

    if (at >= line.size() || !IsBlank(line[at]))
        fail("expected a blank after the message number");
    while (at < line.size() && IsBlank(line[at]))
        ++at;
    if (at >= line.size() || line[at] != '"')
        fail("expected a text in double quotes");
    ++at;

    text.clear();
    bool closed = false;
    while (at < line.size()) {
        const char c = line[at++];
        // Only an unescaped quote gets here, since the escape branch below takes the character
        // after a backslash with it.
        if (c == '"') {
            closed = true;
            break;
        }
        if (c != '\\') {
            text += c;
            continue;
        }
        // A backslash as the last character leaves closed false, so the line is reported as
        // unterminated.
        if (at >= line.size())
            break;
        const char escape = line[at++];
        switch (escape) {
        case '"':
        case '\\':
            text += escape;
            break;
        case 't':
            text += '\t';
            break;
        case 'x': {
            // A digit beyond the end of the line counts as -1, the same as a wrong one. With \x41
            // the two are 4 and 1, and 4 * 16 + 1 = 65 adds the letter A.
            const int high = at < line.size() ? HexDigit(line[at]) : -1;
            const int low = at + 1 < line.size() ? HexDigit(line[at + 1]) : -1;
            if (high < 0 || low < 0)
                fail("\\x needs two hexadecimal digits");
            // A text is one line, also when written as an escape.
            if (high * 16 + low == '\n')
                fail("\\x0a would put a line feed in the text");
            text += static_cast<char>(high * 16 + low);
            at += 2;
            break;
        }
        default:
            fail(std::string("unknown escape \\") + escape);
        }
    }
    if (!closed)
        fail("unterminated text");

    while (at < line.size() && IsBlank(line[at]))
        ++at;
    // A comment may follow the closing quote directly; no blank is required before it.
    if (at < line.size() && line[at] != '#')
        fail("unexpected characters after the text");
}

} // namespace

// The base class gets the composed message, while the parts are kept separately so that a caller
// can read the line or reason without taking the message apart.
LanguageFileError::LanguageFileError(const std::string& path, int line, const std::string& reason)
    : std::runtime_error(Describe(path, line, reason)), m_path(path), m_line(line), m_reason(reason)
{
}

// ParseLanguageText - every message of a language file's contents, in
// order. Comment and blank lines are skipped; message lines must number
// 0, 1, 2, ... without gaps, and at least requiredCount of them must be
// there. Raises LanguageFileError on the first fault.
std::vector<std::string> ParseLanguageText(const std::string& contents, const std::string& path,
                                           size_t requiredCount)
{
    std::vector<std::string> texts;
    std::istringstream input(contents);
    std::string line;
    int lineNumber = 0;
    while (std::getline(input, line)) {
        ++lineNumber;
        // Files with CR LF line ends leave a CR here, which would otherwise be refused as a
        // character after the text.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        size_t first = 0;
        while (first < line.size() && IsBlank(line[first]))
            ++first;
        if (first == line.size() || line[first] == '#')
            continue;

        long number = 0;
        std::string text;
        ParseMessageLine(line, path, lineNumber, number, text);
        // The number of texts so far is the next number due, so one comparison catches gaps,
        // repeats and wrong order: after messages 0 and 1 only 2 is accepted.
        const long expected = static_cast<long>(texts.size());
        if (number != expected)
            throw LanguageFileError(path, lineNumber,
                                    "expected message " + std::to_string(expected) + ", found " +
                                        std::to_string(number));
        texts.push_back(std::move(text));
    }
    // Tested even when requiredCount is 0, and before the next check, whose size() - 1 would wrap
    // around on an empty list.
    if (texts.empty())
        throw LanguageFileError(path, 0, "no message line");
    // With 3 texts and 5 required, the error says that message 3 is missing and that the file ends
    // after message 2.
    if (texts.size() < requiredCount)
        throw LanguageFileError(path, lineNumber,
                                "message " + std::to_string(texts.size()) + " missing: the file ends after message " +
                                    std::to_string(texts.size() - 1));
    return texts;
}

// ReadLanguageFile - reads and parses the file at path. Raises
// LanguageFileError when it cannot be opened or is malformed.
std::vector<std::string> ReadLanguageFile(const std::string& path, size_t requiredCount)
{
    // Binary mode keeps the bytes as they are in the file; the parser deals with the CR itself.
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw LanguageFileError(path, 0, "cannot be opened");
    std::ostringstream contents;
    // An empty file puts nothing into the stream and is then refused by the parser as having no
    // message line.
    contents << file.rdbuf();
    return ParseLanguageText(contents.str(), path, requiredCount);
}

// ReadCatalogueLanguageFile - the file, then the catalogue's rows in their
// order: the first whose number the file does not reach is the one named.
std::vector<std::string> ReadCatalogueLanguageFile(const std::string& path)
{
    std::vector<std::string> texts = ReadLanguageFile(path);
    for (const MessageCatalogueRow& row : MessageCatalogue) {
        const size_t number = static_cast<size_t>(MessageNumber(row.Message));
        if (number >= texts.size())
            throw LanguageFileError(path, 0,
                                    "message " + std::to_string(number) + " (" + row.Name +
                                        ") missing: the file ends after message " + std::to_string(texts.size() - 1));
    }
    return texts;
}

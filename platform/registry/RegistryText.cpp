// The text form of the registry's file (RegistryText.h, RegistryFormat.md).
#include "RegistryText.h"
#include "text/HexDigits.h"

#include <cstring>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Registry {

namespace {

// Value types that the shared header does not carry.
constexpr DWORD RegDwordBigEndian = 5;
constexpr DWORD RegLink = 6;
constexpr DWORD RegQword = 11;

constexpr const char* FormatName = "QuilletRegistry";
constexpr const char* FormatHeader = "QuilletRegistry 1";

struct TypeName
{
    DWORD Type;
    const char* Name;
};

// Types written by name; any other type is written as its decimal number.
const TypeName TypeNames[] = {
    {REG_NONE, "none"},       {REG_SZ, "sz"},
    {REG_EXPAND_SZ, "expand_sz"}, {REG_BINARY, "binary"},
    {REG_DWORD, "dword"},     {RegDwordBigEndian, "dword_big_endian"},
    {RegLink, "link"},        {REG_MULTI_SZ, "multi_sz"},
    {RegQword, "qword"},
};

// AppendQuoted: bytes as a quoted text: printable ASCII as itself, a quote
// and a backslash behind a backslash, every other byte as \xHH.
void AppendQuoted(std::string& out, const std::string& bytes)
{
    out += '"';
    for (char c : bytes) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte >= 0x20 && byte <= 0x7E) {
            out += c;
        } else {
            out += "\\x";
            AppendHexByte(out, byte);
        }
    }
    out += '"';
}

// AppendKeyName: one key name in a section line: printable ASCII as itself,
// "%", "[" and "]" and every other byte as %HH (a key name never holds a
// backslash, which separates the names of a path).
void AppendKeyName(std::string& out, const std::string& name)
{
    for (char c : name) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte <= 0x7E && c != '%' && c != '[' && c != ']') {
            out += c;
        } else {
            out += '%';
            AppendHexByte(out, byte);
        }
    }
}

// AppendValue: one value line: "name"=type:data (@ for the default value's
// name). A four-byte REG_DWORD is written as eight hex digits of its number,
// everything else as quoted bytes.
void AppendValue(std::string& out, const RegistryValue& value)
{
    if (value.Name.empty())
        out += '@';
    else
        AppendQuoted(out, value.Name);
    out += '=';
    const char* typeName = nullptr;
    for (const TypeName& entry : TypeNames)
        if (entry.Type == value.Type)
            typeName = entry.Name;
    out += typeName ? std::string(typeName) : std::to_string(value.Type);
    out += ':';
    if (value.Type == REG_DWORD && value.Data.size() == 4) {
        for (int index = 3; index >= 0; --index) {
            unsigned char byte = static_cast<unsigned char>(value.Data[index]);
            AppendHexByte(out, byte);
        }
    } else {
        AppendQuoted(out, value.Data);
    }
    out += '\n';
}

// AppendKey: the section of node and those of its subkeys, parents first,
// subkeys in name order. A root gets a section only when it has values.
void AppendKey(std::string& out, const RegistryNode& node, const std::string& path)
{
    if (!node.IsRoot || !node.Values.empty()) {
        out += "\n[" + path + "]\n";
        for (const RegistryValue& value : node.Values)
            AppendValue(out, value);
    }
    for (const auto& child : node.Children) {
        std::string childPath = path + '\\';
        AppendKeyName(childPath, child.second->Name);
        AppendKey(out, *child.second, childPath);
    }
}

// ParseQuoted: a quoted text at *cursor into bytes; the cursor ends behind
// the closing quote. Fails on a missing quote or a bad escape.
bool ParseQuoted(const char*& cursor, const char* end, std::string& bytes, std::string& reason)
{
    if (cursor == end || *cursor != '"') {
        reason = "quote expected";
        return false;
    }
    ++cursor;
    bytes.clear();
    while (cursor != end && *cursor != '"') {
        if (*cursor != '\\') {
            bytes += *cursor++;
            continue;
        }
        ++cursor;
        if (cursor != end && (*cursor == '"' || *cursor == '\\')) {
            bytes += *cursor++;
        } else if (cursor != end && *cursor == 'x' && end - cursor >= 3 && HexValue(cursor[1]) >= 0 &&
                   HexValue(cursor[2]) >= 0) {
            bytes += static_cast<char>(HexValue(cursor[1]) * 16 + HexValue(cursor[2]));
            cursor += 3;
        } else {
            reason = "bad escape";
            return false;
        }
    }
    if (cursor == end) {
        reason = "unterminated quoted text";
        return false;
    }
    ++cursor;
    return true;
}

// ParseSection: a section line "[ROOT\name\...]": finds or creates the key,
// which becomes the current one. Fails on an unknown root, an empty or
// badly escaped name, or a key that already had its section.
bool ParseSection(const std::string& line, RegistryTree& tree, std::unordered_set<RegistryNode*>& declared,
                  RegistryNode*& current, std::string& reason)
{
    if (line.size() < 2 || line.back() != ']') {
        reason = "section does not end in ]";
        return false;
    }
    std::vector<std::string> names;
    std::string name;
    for (size_t index = 1; index + 1 < line.size(); ++index) {
        char c = line[index];
        if (c == '\\') {
            names.push_back(name);
            name.clear();
        } else if (c == '%') {
            if (index + 3 >= line.size() || HexValue(line[index + 1]) < 0 || HexValue(line[index + 2]) < 0) {
                reason = "bad % escape in key name";
                return false;
            }
            name += static_cast<char>(HexValue(line[index + 1]) * 16 + HexValue(line[index + 2]));
            index += 2;
        } else {
            name += c;
        }
    }
    names.push_back(name);

    int root = -1;
    for (int candidate = 0; candidate < RootCount; ++candidate)
        if (names[0] == RootNames[candidate])
            root = candidate;
    if (root < 0) {
        reason = "unknown root key";
        return false;
    }
    if (names.size() - 1 > MaxKeyDepth) {
        reason = "key deeper than 512 levels";
        return false;
    }
    RegistryNode* node = tree.Roots[root].get();
    for (size_t index = 1; index < names.size(); ++index) {
        if (names[index].empty()) {
            reason = "empty key name";
            return false;
        }
        if (names[index].size() > MaxKeyNameLength) {
            reason = "key name longer than 255 characters";
            return false;
        }
        NodePointer child = FindChild(*node, names[index]);
        node = child ? child.get() : AddChild(*node, names[index]).get();
    }
    if (!declared.insert(node).second) {
        reason = "key listed twice";
        return false;
    }
    current = node;
    return true;
}

// ParseValue: a value line into the current key. Fails on a malformed name,
// type or data, or a name the key already has.
bool ParseValue(const std::string& line, RegistryNode& current, std::string& reason)
{
    const char* cursor = line.data();
    const char* end = cursor + line.size();
    RegistryValue value;
    if (*cursor == '@') {
        ++cursor;
    } else if (!ParseQuoted(cursor, end, value.Name, reason)) {
        return false;
    }
    if (value.Name.size() > MaxValueNameLength) {
        reason = "value name longer than 16383 characters";
        return false;
    }
    if (cursor == end || *cursor != '=') {
        reason = "= expected after the value name";
        return false;
    }
    ++cursor;

    const char* typeStart = cursor;
    while (cursor != end && *cursor != ':')
        ++cursor;
    if (cursor == end) {
        reason = ": expected after the type";
        return false;
    }
    const std::string typeText(typeStart, cursor);
    ++cursor;
    bool typeKnown = false;
    for (const TypeName& entry : TypeNames)
        if (typeText == entry.Name) {
            value.Type = entry.Type;
            typeKnown = true;
        }
    if (!typeKnown) {
        const bool isNumber = !typeText.empty() && typeText.size() <= 10 &&
                              typeText.find_first_not_of("0123456789") == std::string::npos;
        if (!isNumber || std::stoull(typeText) > 0xFFFFFFFFull) {
            reason = "unknown value type";
            return false;
        }
        value.Type = static_cast<DWORD>(std::stoull(typeText));
    }

    if (cursor != end && *cursor == '"') {
        if (!ParseQuoted(cursor, end, value.Data, reason))
            return false;
    } else if (value.Type == REG_DWORD && end - cursor == 8) {
        DWORD number = 0;
        for (int index = 0; index < 8; ++index) {
            int digit = HexValue(cursor[index]);
            if (digit < 0) {
                reason = "bad dword digits";
                return false;
            }
            number = number * 16 + static_cast<DWORD>(digit);
        }
        cursor = end;
        for (int index = 0; index < 4; ++index)
            value.Data += static_cast<char>((number >> (8 * index)) & 0xFF);
    } else {
        reason = "bad value data";
        return false;
    }
    if (cursor != end) {
        reason = "text after the value data";
        return false;
    }
    if (FindValue(current, value.Name) >= 0) {
        reason = "value listed twice";
        return false;
    }
    current.Values.push_back(std::move(value));
    return true;
}

} // namespace

// SerializeRegistry: the whole file text of tree.
std::string SerializeRegistry(const RegistryTree& tree)
{
    std::string out = std::string(FormatHeader) + "\n";
    for (int root = 0; root < RootCount; ++root)
        AppendKey(out, *tree.Roots[root], RootNames[root]);
    return out;
}

// ParseRegistryText: the file text into tree (which starts empty). An empty
// text is an empty registry. Fails with the line number and reason of the
// first fault.
bool ParseRegistryText(const std::string& text, RegistryTree& tree, ParseFailure& failure)
{
    if (text.empty())
        return true;
    std::unordered_set<RegistryNode*> declared;
    RegistryNode* current = nullptr;
    size_t lineStart = 0;
    for (size_t lineNumber = 1; lineStart < text.size(); ++lineNumber) {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = text.size();
        std::string line = text.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        // A file edited on Windows may end its lines in CR LF.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();

        failure.Line = lineNumber;
        if (lineNumber == 1) {
            if (line == FormatHeader)
                continue;
            failure.Reason = line.compare(0, std::strlen(FormatName) + 1, std::string(FormatName) + " ") == 0
                                 ? "unsupported format version"
                                 : "not a registry file (header line missing)";
            return false;
        }
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            if (!ParseSection(line, tree, declared, current, failure.Reason))
                return false;
        } else if (line[0] == '"' || line[0] == '@') {
            if (!current) {
                failure.Reason = "value before the first section";
                return false;
            }
            if (!ParseValue(line, *current, failure.Reason))
                return false;
        } else {
            failure.Reason = "neither a section nor a value";
            return false;
        }
    }
    return true;
}

} // namespace Registry

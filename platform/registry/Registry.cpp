// The registry of the Linux platform: keys and values held in memory and
// kept in one human-readable text file (its format: RegistryFormat.md).
//
// Several processes may share the file (the host, the plug-in it loads,
// tests and their children). So every call first takes an exclusive lock on
// a side file ("<file>.lock") and re-reads the file if it changed on disk
// since this process last saw it, and every change is written back before
// the call returns: a temporary file in the same directory, flushed to disk,
// then renamed over the old one. A reader therefore always sees a whole
// file, and a crash at any point leaves either the old or the new one.
//
// Semantics follow Windows NT's ANSI registry calls, with these limits:
// - names compare case-insensitively in ASCII only (Windows folds every
//   letter of the ANSI code page);
// - there are no security descriptors, so the only rights checked are those
//   granted to a handle: query needs KEY_QUERY_VALUE, set and delete of a
//   value need KEY_SET_VALUE. Opening, creating and deleting subkeys need no
//   right on the handle (Windows checks these against the keys' security,
//   which gives their owner everything);
// - REG_OPTION_VOLATILE is accepted but the key is kept in the file like any
//   other, and class names and security attributes are ignored.
#include "PlatformControl.h"
#include "kernel/ExceptionErrors.h"
#include "kernel/FaultSites.h"
#include "text/HexDigits.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

// Codes and rights that the shared header does not carry.
constexpr LSTATUS ErrorBadPathname = 161;  // ERROR_BAD_PATHNAME
constexpr LSTATUS ErrorNoAccess = 998;     // ERROR_NOACCESS
constexpr REGSAM GenericRead = 0x80000000u;
constexpr REGSAM GenericWrite = 0x40000000u;
constexpr REGSAM GenericExecute = 0x20000000u;
constexpr REGSAM GenericAll = 0x10000000u;
constexpr REGSAM MaximumAllowed = 0x02000000u;
constexpr DWORD RegDwordBigEndian = 5;
constexpr DWORD RegLink = 6;
constexpr DWORD RegQword = 11;

constexpr const char* FormatName = "QuilletRegistry";
constexpr const char* FormatHeader = "QuilletRegistry 1";

constexpr int RootCount = 4;
const char* const RootNames[RootCount] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
                                          "HKEY_USERS"};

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

// ---------------------------------------------------------------------------
// Types
// ---------------------------------------------------------------------------

struct RegistryValue
{
    std::string Name;  // as first set; empty for the default value
    DWORD Type = REG_NONE;
    std::string Data;  // the bytes exactly as set
};

struct RegistryNode;
using NodePointer = std::shared_ptr<RegistryNode>;

struct RegistryNode
{
    std::string Name;                 // as first created; empty for a root
    RegistryNode* Parent = nullptr;   // null for a root and for a deleted key
    int Root = 0;                     // index into RootNames
    bool IsRoot = false;
    bool Deleted = false;             // gone, but still held by open handles
    std::map<std::string, NodePointer> Children;  // by folded name, so sorted
    std::vector<RegistryValue> Values;            // in the order first set
};

struct RegistryTree
{
    NodePointer Roots[RootCount];
};

// Windows' limits, which hold here too: a key name of at most 255
// characters, a value name of at most 16,383, and keys at most 512 levels
// below their root. A call beyond them fails with ERROR_INVALID_PARAMETER,
// a file holding more is damaged.
constexpr size_t MaxKeyNameLength = 255;
constexpr size_t MaxValueNameLength = 16383;
constexpr size_t MaxKeyDepth = 512;

// How many levels below its root a key lies (0 for the root itself).
size_t DepthOf(const RegistryNode& node)
{
    size_t depth = 0;
    for (const RegistryNode* above = node.Parent; above; above = above->Parent)
        ++depth;
    return depth;
}

// What an open handle refers to.
struct OpenKey
{
    NodePointer Node;
    REGSAM Access = 0;
};

// Identity of the file as last read or written: a changed inode, size or
// modification time means another process (or a person) changed it. The
// store keeps that file open, so its inode number cannot be reused by a
// later file while the identity is in use.
struct FileIdentity
{
    bool Present = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    time_t ModifiedSeconds = 0;
    long ModifiedNanoseconds = 0;

    static FileIdentity Of(const struct stat& status)
    {
        FileIdentity identity;
        identity.Present = true;
        identity.Device = status.st_dev;
        identity.Inode = status.st_ino;
        identity.Size = status.st_size;
        identity.ModifiedSeconds = status.st_mtim.tv_sec;
        identity.ModifiedNanoseconds = status.st_mtim.tv_nsec;
        return identity;
    }

    bool Matches(const struct stat& status) const
    {
        return Present && Device == status.st_dev && Inode == status.st_ino && Size == status.st_size &&
               ModifiedSeconds == status.st_mtim.tv_sec && ModifiedNanoseconds == status.st_mtim.tv_nsec;
    }
};

// Owns a file descriptor and closes it on every way out.
class FileDescriptor
{
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int descriptor) : m_descriptor(descriptor) { }
    ~FileDescriptor() { Reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : m_descriptor(other.m_descriptor) { other.m_descriptor = -1; }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        if (this != &other) {
            Reset();
            m_descriptor = other.m_descriptor;
            other.m_descriptor = -1;
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return m_descriptor; }
    explicit operator bool() const { return m_descriptor >= 0; }
    void Reset()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        m_descriptor = -1;
    }

private:
    int m_descriptor = -1;
};

// Everything the registry holds; one per process, guarded by Mutex.
struct RegistryStore
{
    std::mutex Mutex;
    bool PathChosen = false;
    std::string Path;               // the file; empty when none could be chosen
    bool Loaded = false;            // Tree reflects Identity
    FileIdentity Identity;          // the file Tree was read from or written to
    FileDescriptor HeldFile;        // that file, kept open (see FileIdentity)
    bool DamagedInPlace = false;    // unparseable and could not be moved aside
    bool Unreadable = false;        // exists but could not be read
    bool WarnedUnreadable = false;
    RegistryTree Tree;
    std::unordered_map<uintptr_t, OpenKey> Handles;
    uintptr_t NextHandle = 0x1000;
};

struct ParseFailure
{
    size_t Line = 0;
    std::string Reason;
};

// ---------------------------------------------------------------------------
// File-scope functions: names and the tree
// ---------------------------------------------------------------------------

// RegistryStoreInstance: the process's one store. Never destroyed, so that
// calls made while other modules shut down still find it.
RegistryStore& RegistryStoreInstance()
{
    static RegistryStore* store = new RegistryStore;
    return *store;
}

// FoldName: the form in which names compare (ASCII letters lowered; other
// bytes unchanged).
std::string FoldName(const std::string& name)
{
    std::string folded = name;
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

// MakeEmptyTree: the four roots and nothing below them.
RegistryTree MakeEmptyTree()
{
    RegistryTree tree;
    for (int root = 0; root < RootCount; ++root) {
        tree.Roots[root] = std::make_shared<RegistryNode>();
        tree.Roots[root]->Root = root;
        tree.Roots[root]->IsRoot = true;
    }
    return tree;
}

// FindChild: the subkey of node with the given name, or null.
NodePointer FindChild(const RegistryNode& node, const std::string& name)
{
    auto found = node.Children.find(FoldName(name));
    return found == node.Children.end() ? nullptr : found->second;
}

// AddChild: a new, empty subkey of parent (which must not have one of that
// name).
NodePointer AddChild(RegistryNode& parent, const std::string& name)
{
    NodePointer child = std::make_shared<RegistryNode>();
    child->Name = name;
    child->Parent = &parent;
    child->Root = parent.Root;
    parent.Children[FoldName(name)] = child;
    return child;
}

// FindValue: index of the value of that name in node, or -1.
int FindValue(const RegistryNode& node, const std::string& name)
{
    const std::string folded = FoldName(name);
    for (size_t index = 0; index < node.Values.size(); ++index)
        if (FoldName(node.Values[index].Name) == folded)
            return static_cast<int>(index);
    return -1;
}

// PathOf: the names from the root down to node (which must be live).
std::vector<std::string> PathOf(const RegistryNode& node)
{
    std::vector<std::string> names;
    for (const RegistryNode* step = &node; step && !step->IsRoot; step = step->Parent)
        names.insert(names.begin(), step->Name);
    return names;
}

// FindBelow: the key at the path names below node, or null when a key on
// the way is missing.
NodePointer FindBelow(NodePointer node, const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        node = FindChild(*node, name);
        if (!node)
            return nullptr;
    }
    return node;
}

// FindPath: the key at names below a root of tree, or null.
NodePointer FindPath(const RegistryTree& tree, int root, const std::vector<std::string>& names)
{
    return FindBelow(tree.Roots[root], names);
}

// ReplaceTree: makes tree the store's content. Each open handle moves to the
// key of the same path in the new tree; one whose key is not there any more
// refers to a deleted key from now on. All paths are taken before anything
// is marked, since a deleted key loses its parent link.
void ReplaceTree(RegistryStore& store, RegistryTree tree)
{
    std::vector<std::pair<OpenKey*, NodePointer>> moves;
    for (auto& entry : store.Handles) {
        OpenKey& key = entry.second;
        if (!key.Node->Deleted)
            moves.emplace_back(&key, FindPath(tree, key.Node->Root, PathOf(*key.Node)));
    }
    for (auto& move : moves) {
        if (move.second) {
            move.first->Node = move.second;
        } else {
            move.first->Node->Deleted = true;
            move.first->Node->Parent = nullptr;
        }
    }
    store.Tree = std::move(tree);
}

// ---------------------------------------------------------------------------
// File-scope functions: the text form
// ---------------------------------------------------------------------------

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

// SerializeRegistry: the whole file text of tree.
std::string SerializeRegistry(const RegistryTree& tree)
{
    std::string out = std::string(FormatHeader) + "\n";
    for (int root = 0; root < RootCount; ++root)
        AppendKey(out, *tree.Roots[root], RootNames[root]);
    return out;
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

// ---------------------------------------------------------------------------
// File-scope functions: the file
// ---------------------------------------------------------------------------

// MakeAbsolute: path relative to the current directory made absolute, so a
// later change of directory does not move the registry.
std::string MakeAbsolute(const std::string& path)
{
    if (path.empty() || path[0] == '/')
        return path;
    char directory[4096];
    if (!::getcwd(directory, sizeof directory))
        return path;
    return std::string(directory) + "/" + path;
}

// ChooseRegistryPath: the file named by the environment: QUILLET_REGISTRY,
// else $XDG_CONFIG_HOME/quillet/registry.txt, else
// ~/.config/quillet/registry.txt. Empty when there is no home either.
std::string ChooseRegistryPath()
{
    const char* explicitPath = std::getenv(PLATFORM_REGISTRY_ENV);
    if (explicitPath && *explicitPath)
        return MakeAbsolute(explicitPath);
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    // The XDG rules ignore a relative XDG_CONFIG_HOME.
    if (configHome && configHome[0] == '/')
        return std::string(configHome) + "/quillet/registry.txt";
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const struct passwd* user = ::getpwuid(::getuid());
        home = user ? user->pw_dir : nullptr;
    }
    if (!home || !*home)
        return std::string();
    return std::string(home) + "/.config/quillet/registry.txt";
}

// CreateParentDirectories: every missing directory above path, private to
// the user as the XDG rules ask. Returns false when one cannot be made.
bool CreateParentDirectories(const std::string& path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string directory = path.substr(0, slash);
        if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

// ReadWhole: the rest of an open file. Fails on a read error.
bool ReadWhole(int descriptor, std::string& text)
{
    text.clear();
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(descriptor, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        text.append(buffer, static_cast<size_t>(got));
    }
}

// WriteWhole: all of text to an open file. Fails on a write error or a
// short write that makes no progress (a full disk).
bool WriteWhole(int descriptor, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t wrote = ::write(descriptor, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += static_cast<size_t>(wrote);
    }
    return true;
}

// SyncDirectory: flushes the directory holding path, so that a rename in it
// survives a power cut. Failure is not reported: the data itself is safe.
void SyncDirectory(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string directory = slash == 0 ? std::string("/") : path.substr(0, slash);
    FileDescriptor handle(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (handle)
        ::fsync(handle.Get());
}

// DamagedName: the name a damaged file is moved to: the file's name,
// ".damaged-", the local date and time of the platform clock (so tests that
// fix the clock know it), and "-N" from the second one in the same second.
std::string DamagedName(const std::string& path, int attempt)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, ".damaged-%04u%02u%02u-%02u%02u%02u", now.wYear, now.wMonth, now.wDay,
                  now.wHour, now.wMinute, now.wSecond);
    std::string name = path + stamp;
    if (attempt > 1)
        name += "-" + std::to_string(attempt);
    return name;
}

// MoveAside: renames the damaged file at path to a free DamagedName, never
// replacing an earlier damaged file. Must run under the side lock. Returns
// false when the file could not be moved.
bool MoveAside(const std::string& path, std::string& movedTo)
{
    for (int attempt = 1; attempt <= 1000; ++attempt) {
        movedTo = DamagedName(path, attempt);
        // A hard link fails when the name is taken, so no earlier damaged
        // file can be replaced.
        if (::link(path.c_str(), movedTo.c_str()) == 0) {
            ::unlink(path.c_str());
            return true;
        }
        if (errno == EEXIST)
            continue;
        // A file system without hard links: the lock keeps other users of
        // this registry away between the check and the rename.
        struct stat status;
        if (::lstat(movedTo.c_str(), &status) == 0)
            continue;
        return errno == ENOENT && ::rename(path.c_str(), movedTo.c_str()) == 0;
    }
    return false;
}

// SideLock: the exclusive lock on "<file>.lock" that every user of the file
// holds while it reads, changes and writes the file. Opened afresh for
// every call: a descriptor inherited over fork would share its lock with
// the parent.
class SideLock
{
public:
    SideLock() = default;
    ~SideLock() = default;  // closing the descriptor releases the lock
    SideLock(const SideLock&) = delete;
    SideLock& operator=(const SideLock&) = delete;

    // Acquire: waits for the lock of the file at path; with
    // createDirectories, the file's directory is made first if missing.
    // Returns false when there is no lock file and none can be made.
    bool Acquire(const std::string& path, bool createDirectories)
    {
        if (path.empty())
            return false;
        const std::string lockPath = path + ".lock";
        m_file = FileDescriptor(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
        if (!m_file && errno == ENOENT && createDirectories && CreateParentDirectories(path))
            m_file = FileDescriptor(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
        if (!m_file && errno == EACCES)
            m_file = FileDescriptor(::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC));
        if (!m_file)
            return false;
        while (::flock(m_file.Get(), LOCK_EX) != 0) {
            if (errno != EINTR) {
                m_file.Reset();
                return false;
            }
        }
        return true;
    }

    bool Held() const { return static_cast<bool>(m_file); }

private:
    FileDescriptor m_file;
};

// EnsurePath: chooses the file from the environment on first use.
void EnsurePath(RegistryStore& store)
{
    if (!store.PathChosen) {
        store.Path = ChooseRegistryPath();
        store.PathChosen = true;
    }
}

// MarkUnreadable: the file exists but cannot be read: the registry reads as
// empty, is not written over the file, and says so once.
void MarkUnreadable(RegistryStore& store, int error)
{
    ReplaceTree(store, MakeEmptyTree());
    store.Loaded = false;
    store.Identity = FileIdentity();
    store.HeldFile.Reset();
    store.Unreadable = true;
    if (!store.WarnedUnreadable)
        std::fprintf(stderr, "registry: cannot read %s: %s; settings read as empty and are not saved\n",
                     store.Path.c_str(), std::strerror(error));
    store.WarnedUnreadable = true;
}

// Refresh: brings the in-memory copy up to date with the file.
//
// A file that does not parse is never used and never written over. When it
// is found (on the first load or on any later re-read) and the side lock is
// held, it is moved aside at once (DamagedName) and the registry starts
// empty; the next change writes a new file in its place. Without the lock
// (a read in a directory we cannot write) it stays where it is, the
// registry reads as empty and every change fails with ERROR_CANTWRITE until
// a call that holds the lock moves it. Either way one line on stderr names
// the file, the line that failed and what became of the file.
void Refresh(RegistryStore& store, bool lockHeld)
{
    if (store.Path.empty()) {
        if (!store.Loaded)
            ReplaceTree(store, MakeEmptyTree());
        store.Loaded = true;
        return;
    }

    struct stat status;
    if (::stat(store.Path.c_str(), &status) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) {
            MarkUnreadable(store, errno);
            return;
        }
        // No file: an empty registry (another process may have removed it).
        if (!store.Loaded || store.Identity.Present)
            ReplaceTree(store, MakeEmptyTree());
        store.Loaded = true;
        store.Identity = FileIdentity();
        store.HeldFile.Reset();
        store.DamagedInPlace = false;
        store.Unreadable = false;
        return;
    }
    if (store.Loaded && store.Identity.Matches(status)) {
        std::string movedTo;
        if (store.DamagedInPlace && lockHeld && MoveAside(store.Path, movedTo)) {
            std::fprintf(stderr, "registry: damaged file %s moved aside to %s\n", store.Path.c_str(),
                         movedTo.c_str());
            store.Identity = FileIdentity();
            store.HeldFile.Reset();
            store.DamagedInPlace = false;
        }
        return;
    }

    FileDescriptor file(::open(store.Path.c_str(), O_RDONLY | O_CLOEXEC));
    std::string text;
    if (!file || ::fstat(file.Get(), &status) != 0 || !ReadWhole(file.Get(), text)) {
        MarkUnreadable(store, errno);
        return;
    }
    store.Unreadable = false;
    store.WarnedUnreadable = false;
    store.Loaded = true;

    RegistryTree tree = MakeEmptyTree();
    ParseFailure failure;
    if (ParseRegistryText(text, tree, failure)) {
        ReplaceTree(store, std::move(tree));
        store.Identity = FileIdentity::Of(status);
        store.HeldFile = std::move(file);
        store.DamagedInPlace = false;
        return;
    }

    ReplaceTree(store, MakeEmptyTree());
    std::string movedTo;
    if (lockHeld && MoveAside(store.Path, movedTo)) {
        std::fprintf(stderr, "registry: damaged file %s, line %zu: %s; moved aside to %s, starting empty\n",
                     store.Path.c_str(), failure.Line, failure.Reason.c_str(), movedTo.c_str());
        store.Identity = FileIdentity();
        store.HeldFile.Reset();
        store.DamagedInPlace = false;
    } else {
        std::fprintf(stderr,
                     "registry: damaged file %s, line %zu: %s; could not move it aside, reading as empty and "
                     "not saving\n",
                     store.Path.c_str(), failure.Line, failure.Reason.c_str());
        store.Identity = FileIdentity::Of(status);
        store.HeldFile = std::move(file);
        store.DamagedInPlace = true;
    }
}

// SaveStore: writes the in-memory copy to the file: a temporary file beside it,
// flushed, then renamed over it, so the file is whole at every instant.
// Keeps the file's permission bits. Must run under the side lock. Fails
// with ERROR_CANTWRITE (the file unchanged) when there is no lock, the file
// must be left alone (damaged or unreadable), or writing fails.
LSTATUS SaveStore(RegistryStore& store, bool lockHeld)
{
    if (store.Path.empty() || !lockHeld || store.DamagedInPlace || store.Unreadable)
        return ERROR_CANTWRITE;
    const std::string text = SerializeRegistry(store.Tree);
    // Only one writer at a time holds the lock, so one fixed name suffices,
    // and a leftover from a writer that died is simply replaced.
    const std::string temporary = store.Path + ".tmp";
    ::unlink(temporary.c_str());
    FileDescriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!file)
        return ERROR_CANTWRITE;
    struct stat status;
    if (::stat(store.Path.c_str(), &status) == 0)
        ::fchmod(file.Get(), status.st_mode & 07777);
    if (!WriteWhole(file.Get(), text) || ::fsync(file.Get()) != 0 || ::fstat(file.Get(), &status) != 0 ||
        ::rename(temporary.c_str(), store.Path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return ERROR_CANTWRITE;
    }
    SyncDirectory(store.Path);
    store.Identity = FileIdentity::Of(status);
    store.HeldFile = std::move(file);
    store.Loaded = true;
    return ERROR_SUCCESS;
}

// RegistryCall: what every registry call starts with: the process's mutex,
// the side lock (made, with its directory, only for calls that may write)
// and a fresh copy of the file.
class RegistryCall
{
public:
    explicit RegistryCall(bool mayWrite) : m_store(RegistryStoreInstance()), m_guard(m_store.Mutex)
    {
        EnsurePath(m_store);
        m_lock.Acquire(m_store.Path, mayWrite);
        Refresh(m_store, m_lock.Held());
    }
    RegistryCall(const RegistryCall&) = delete;
    RegistryCall& operator=(const RegistryCall&) = delete;

    RegistryStore& Store() { return m_store; }
    LSTATUS Save() { return SaveStore(m_store, m_lock.Held()); }

private:
    RegistryStore& m_store;
    std::lock_guard<std::mutex> m_guard;
    SideLock m_lock;
};

// ---------------------------------------------------------------------------
// File-scope functions: handles and arguments
// ---------------------------------------------------------------------------

// PredefinedRoot: the root index of a predefined key, or -1.
int PredefinedRoot(HKEY key)
{
    const uintptr_t value = reinterpret_cast<uintptr_t>(key);
    const uintptr_t first = reinterpret_cast<uintptr_t>(HKEY_CLASSES_ROOT);
    return value >= first && value < first + RootCount ? static_cast<int>(value - first) : -1;
}

// ResolveKey: what a handle refers to: a predefined root (all rights) or an
// open key. Fails with ERROR_INVALID_HANDLE for anything else.
LSTATUS ResolveKey(RegistryStore& store, HKEY handle, OpenKey& key)
{
    const int root = PredefinedRoot(handle);
    if (root >= 0) {
        key.Node = store.Tree.Roots[root];
        key.Access = KEY_ALL_ACCESS;
        return ERROR_SUCCESS;
    }
    auto found = store.Handles.find(reinterpret_cast<uintptr_t>(handle));
    if (found == store.Handles.end())
        return ERROR_INVALID_HANDLE;
    key = found->second;
    return ERROR_SUCCESS;
}

// ResolveLiveKey: ResolveKey for a call that works on the key itself, which
// must still exist and, when rights is not 0, have been opened with all of
// them. Fails as ResolveKey does, then with ERROR_ACCESS_DENIED (a right
// missing) before ERROR_KEY_DELETED.
LSTATUS ResolveLiveKey(RegistryStore& store, HKEY handle, REGSAM rights, OpenKey& key)
{
    LSTATUS status = ResolveKey(store, handle, key);
    if (status != ERROR_SUCCESS)
        return status;
    if ((key.Access & rights) != rights)
        return ERROR_ACCESS_DENIED;
    if (key.Node->Deleted)
        return ERROR_KEY_DELETED;
    return ERROR_SUCCESS;
}

// MapAccess: the key rights a requested access mask grants (generic rights
// and MAXIMUM_ALLOWED mapped as Windows maps them for keys).
REGSAM MapAccess(REGSAM access)
{
    REGSAM granted = access & (KEY_ALL_ACCESS | SYNCHRONIZE);
    if (access & (GenericRead | GenericExecute))
        granted |= KEY_READ;
    if (access & GenericWrite)
        granted |= KEY_WRITE;
    if (access & (GenericAll | MaximumAllowed))
        granted |= KEY_ALL_ACCESS;
    return granted;
}

// NewHandle: a new open handle to node; handle values are never those of
// the predefined keys and not reused while open.
HKEY NewHandle(RegistryStore& store, const NodePointer& node, REGSAM access)
{
    while (store.Handles.count(store.NextHandle) || store.NextHandle >= 0x80000000u) {
        store.NextHandle += 4;
        if (store.NextHandle >= 0x80000000u)
            store.NextHandle = 0x1000;
    }
    const uintptr_t value = store.NextHandle;
    store.NextHandle += 4;
    store.Handles[value] = OpenKey{node, access};
    return reinterpret_cast<HKEY>(value);
}

// SplitSubKey: a subkey path into its names. Null or empty is no name (the
// key itself); one trailing backslash is allowed. Fails with
// ERROR_BAD_PATHNAME on a leading backslash or an empty name inside.
LSTATUS SplitSubKey(LPCSTR subKey, std::vector<std::string>& names)
{
    names.clear();
    if (!subKey || !*subKey)
        return ERROR_SUCCESS;
    std::string path(subKey);
    if (path[0] == '\\')
        return ErrorBadPathname;
    if (path.back() == '\\')
        path.pop_back();
    size_t start = 0;
    for (;;) {
        const size_t slash = path.find('\\', start);
        const std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (name.empty())
            return ErrorBadPathname;
        if (name.size() > MaxKeyNameLength)
            return ERROR_INVALID_PARAMETER;
        names.push_back(name);
        if (slash == std::string::npos)
            return ERROR_SUCCESS;
        start = slash + 1;
    }
}

// ResolveKeyPath: the live key a handle refers to and the names of the
// subkey path below it (SplitSubKey). Fails as ResolveLiveKey and
// SplitSubKey do.
LSTATUS ResolveKeyPath(RegistryStore& store, HKEY handle, LPCSTR subKey, OpenKey& key,
                       std::vector<std::string>& names)
{
    LSTATUS status = ResolveLiveKey(store, handle, 0, key);
    if (status != ERROR_SUCCESS)
        return status;
    return SplitSubKey(subKey, names);
}

// WithKeyPath: what the calls that name a subkey path share. Within one
// registry call (mayWrite as RegistryCall takes it) resolves parent and
// subKey and hands the call, the key and the names below it to body,
// whose status it returns. An exception anywhere answers its Win32 error
// (ERROR_NOT_ENOUGH_MEMORY when memory ran out).
template <class Body>
LSTATUS WithKeyPath(bool mayWrite, HKEY parent, LPCSTR subKey, Body body)
{
    try {
        RegistryCall call(mayWrite);
        OpenKey key;
        std::vector<std::string> names;
        LSTATUS status = ResolveKeyPath(call.Store(), parent, subKey, key, names);
        if (status != ERROR_SUCCESS)
            return status;
        return body(call, key, names);
    } catch (...) {
        return static_cast<LSTATUS>(CurrentExceptionError());
    }
}

// WithLiveKey: what the calls that work on the values of an open key
// share. Within one registry call (mayWrite as RegistryCall takes it)
// resolves key as ResolveLiveKey does with rights and hands the call and
// the key to body, whose status it returns. An exception anywhere answers
// its Win32 error (ERROR_NOT_ENOUGH_MEMORY when memory ran out).
template <class Body>
LSTATUS WithLiveKey(bool mayWrite, HKEY key, REGSAM rights, Body body)
{
    try {
        RegistryCall call(mayWrite);
        OpenKey open;
        LSTATUS status = ResolveLiveKey(call.Store(), key, rights, open);
        if (status != ERROR_SUCCESS)
            return status;
        return body(call, open);
    } catch (...) {
        return static_cast<LSTATUS>(CurrentExceptionError());
    }
}

// IsStringType: the types whose data the ANSI calls treat as text.
bool IsStringType(DWORD type)
{
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

} // namespace

// ---------------------------------------------------------------------------
// Public functions
// ---------------------------------------------------------------------------

// RegCreateKeyExA: opens subKey below parent, creating it and every missing
// key on its path. Null or empty subKey opens parent itself again.
// Results: ERROR_SUCCESS with a new handle in *result (to be closed with
// RegCloseKey) and REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY in
// *disposition when given. Failures (*result null): ERROR_INVALID_PARAMETER
// (no result, a name longer than 255 characters, or a new key deeper than
// 512 levels), ERROR_INVALID_HANDLE, ERROR_KEY_DELETED (parent was
// deleted), ERROR_BAD_PATHNAME, ERROR_CANTWRITE (the new key could not be
// saved; nothing is created), ERROR_NOT_ENOUGH_MEMORY.
WINBASEAPI LSTATUS WINAPI RegCreateKeyExA(HKEY parent, LPCSTR subKey, DWORD reserved, LPSTR className,
                                          DWORD options, REGSAM access, LPSECURITY_ATTRIBUTES security,
                                          PHKEY result, LPDWORD disposition)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    if (const DWORD error = SiteFailure(PLATFORM_SITE_REGISTRY, "RegCreateKeyExA"))
        return static_cast<LSTATUS>(error);
    return WithKeyPath(true, parent, subKey,
                       [&](RegistryCall& call, const OpenKey& key, const std::vector<std::string>& names) -> LSTATUS {
        NodePointer node = key.Node;
        size_t depth = 0;
        for (; depth < names.size(); ++depth) {
            NodePointer child = FindChild(*node, names[depth]);
            if (!child)
                break;
            node = child;
        }
        DWORD outcome = REG_OPENED_EXISTING_KEY;
        if (depth < names.size() && DepthOf(*node) + (names.size() - depth) > MaxKeyDepth)
            return ERROR_INVALID_PARAMETER;
        if (depth < names.size()) {
            // The first new key carries all the others: taking it out again
            // undoes the whole creation.
            RegistryNode& attachedTo = *node;
            const std::string firstName = FoldName(names[depth]);
            for (; depth < names.size(); ++depth)
                node = AddChild(*node, names[depth]);
            LSTATUS status = call.Save();
            if (status != ERROR_SUCCESS) {
                attachedTo.Children.erase(firstName);
                return status;
            }
            outcome = REG_CREATED_NEW_KEY;
        }
        *result = NewHandle(call.Store(), node, MapAccess(access));
        if (disposition)
            *disposition = outcome;
        return ERROR_SUCCESS;
    });
}

// RegOpenKeyExA: opens the existing key subKey below parent; null or empty
// subKey opens parent itself again. The handle has the rights asked for.
// Results: ERROR_SUCCESS with a new handle in *result. Failures (*result
// null): ERROR_INVALID_PARAMETER (no result, a name longer than 255
// characters), ERROR_INVALID_HANDLE, ERROR_KEY_DELETED, ERROR_BAD_PATHNAME,
// ERROR_FILE_NOT_FOUND (no such key), ERROR_NOT_ENOUGH_MEMORY.
WINBASEAPI LSTATUS WINAPI RegOpenKeyExA(HKEY parent, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    if (const DWORD error = SiteFailure(PLATFORM_SITE_REGISTRY, "RegOpenKeyExA"))
        return static_cast<LSTATUS>(error);
    return WithKeyPath(false, parent, subKey,
                       [&](RegistryCall& call, const OpenKey& key, const std::vector<std::string>& names) -> LSTATUS {
        const NodePointer node = FindBelow(key.Node, names);
        if (!node)
            return ERROR_FILE_NOT_FOUND;
        *result = NewHandle(call.Store(), node, MapAccess(access));
        return ERROR_SUCCESS;
    });
}

// RegSetValueExA: stores size bytes of data as the value valueName (null
// or empty: the key's default value) of the given type, replacing any
// value of that name (whose name keeps its first spelling).
//
// The bytes are stored exactly as given, for every type. Windows NT's
// RegSetValueExA does one thing more for REG_SZ, REG_EXPAND_SZ and
// REG_MULTI_SZ: when the last byte counted is not zero but the byte just
// after the counted ones is, it stores that zero too (size + 1 bytes), so a
// text passed with its length and a terminator behind it comes back from
// RegQueryValueExA one byte longer, ending in a zero. That needs a read
// past the caller's buffer, which we do not copy.
// Results: ERROR_SUCCESS. Failures (value unchanged): ERROR_INVALID_HANDLE,
// ERROR_ACCESS_DENIED (no KEY_SET_VALUE), ERROR_KEY_DELETED, ERROR_NOACCESS
// (null data with a size), ERROR_INVALID_PARAMETER (a name longer than
// 16,383 characters), ERROR_CANTWRITE, ERROR_NOT_ENOUGH_MEMORY.
WINBASEAPI LSTATUS WINAPI RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type,
                                         const BYTE* data, DWORD size)
{
    if (const DWORD error = SiteFailure(PLATFORM_SITE_REGISTRY, "RegSetValueExA"))
        return static_cast<LSTATUS>(error);
    return WithLiveKey(true, key, KEY_SET_VALUE, [&](RegistryCall& call, const OpenKey& open) -> LSTATUS {
        if (!data && size)
            return ErrorNoAccess;

        RegistryNode& node = *open.Node;
        const std::string name = valueName ? valueName : "";
        if (name.size() > MaxValueNameLength)
            return ERROR_INVALID_PARAMETER;
        const std::string bytes = size ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
        const int index = FindValue(node, name);
        LSTATUS status;
        if (index >= 0) {
            RegistryValue previous = node.Values[index];
            node.Values[index].Type = type;
            node.Values[index].Data = bytes;
            status = call.Save();
            if (status != ERROR_SUCCESS)
                node.Values[index] = std::move(previous);
        } else {
            node.Values.push_back(RegistryValue{name, type, bytes});
            status = call.Save();
            if (status != ERROR_SUCCESS)
                node.Values.pop_back();
        }
        return status;
    });
}

// RegQueryValueExA: the type and data of the value valueName (null or
// empty: the default value). With data null only the size is asked for
// (and with size null too, only whether the value exists).
//
// On success *size is the number of bytes stored, and data holds exactly
// those bytes. As Windows NT does, a string value (REG_SZ, REG_EXPAND_SZ,
// REG_MULTI_SZ) whose last byte is not zero gets one zero byte written
// after it when the buffer has room for it; that byte is not counted in
// *size. With no room the data comes back unterminated.
// Results: ERROR_SUCCESS. Failures: ERROR_INVALID_PARAMETER (reserved not
// null, or data without size), ERROR_INVALID_HANDLE, ERROR_ACCESS_DENIED (no
// KEY_QUERY_VALUE), ERROR_KEY_DELETED, ERROR_FILE_NOT_FOUND (no such
// value), ERROR_MORE_DATA (buffer too small: *type and *size, the size
// needed, are set; the buffer is left as it was), ERROR_NOT_ENOUGH_MEMORY.
WINBASEAPI LSTATUS WINAPI RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type,
                                           LPBYTE data, LPDWORD size)
{
    if (reserved || (data && !size))
        return ERROR_INVALID_PARAMETER;
    if (const DWORD error = SiteFailure(PLATFORM_SITE_REGISTRY, "RegQueryValueExA"))
        return static_cast<LSTATUS>(error);
    return WithLiveKey(false, key, KEY_QUERY_VALUE, [&](RegistryCall&, const OpenKey& open) -> LSTATUS {
        const int index = FindValue(*open.Node, valueName ? valueName : "");
        if (index < 0)
            return ERROR_FILE_NOT_FOUND;

        const RegistryValue& value = open.Node->Values[index];
        const DWORD length = static_cast<DWORD>(value.Data.size());
        if (type)
            *type = value.Type;
        if (data) {
            if (*size < length) {
                *size = length;
                return ERROR_MORE_DATA;
            }
            std::memcpy(data, value.Data.data(), length);
            if (IsStringType(value.Type) && length > 0 && length < *size && data[length - 1] != 0)
                data[length] = 0;
        }
        if (size)
            *size = length;
        return ERROR_SUCCESS;
    });
}

// RegDeleteValueA: removes the value valueName (null or empty: the default
// value). Results: ERROR_SUCCESS. Failures (nothing removed):
// ERROR_INVALID_HANDLE, ERROR_ACCESS_DENIED (no KEY_SET_VALUE),
// ERROR_KEY_DELETED, ERROR_FILE_NOT_FOUND, ERROR_CANTWRITE,
// ERROR_NOT_ENOUGH_MEMORY.
WINBASEAPI LSTATUS WINAPI RegDeleteValueA(HKEY key, LPCSTR valueName)
{
    if (const DWORD error = SiteFailure(PLATFORM_SITE_REGISTRY, "RegDeleteValueA"))
        return static_cast<LSTATUS>(error);
    return WithLiveKey(true, key, KEY_SET_VALUE, [&](RegistryCall& call, const OpenKey& open) -> LSTATUS {
        RegistryNode& node = *open.Node;
        const int index = FindValue(node, valueName ? valueName : "");
        if (index < 0)
            return ERROR_FILE_NOT_FOUND;
        RegistryValue removed = std::move(node.Values[index]);
        node.Values.erase(node.Values.begin() + index);
        const LSTATUS status = call.Save();
        if (status != ERROR_SUCCESS)
            node.Values.insert(node.Values.begin() + index, std::move(removed));
        return status;
    });
}

// RegDeleteKeyA: deletes the key subKey below key (empty: key itself) with
// its values. Only a key without subkeys can go, as on Windows NT; handles
// still open to it then fail with ERROR_KEY_DELETED.
// Results: ERROR_SUCCESS. Failures (nothing deleted): ERROR_INVALID_PARAMETER
// (null subKey, a name longer than 255 characters), ERROR_INVALID_HANDLE, ERROR_KEY_DELETED, ERROR_BAD_PATHNAME,
// ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED (a root key, or a key that has
// subkeys), ERROR_CANTWRITE, ERROR_NOT_ENOUGH_MEMORY.
WINBASEAPI LSTATUS WINAPI RegDeleteKeyA(HKEY key, LPCSTR subKey)
{
    if (!subKey)
        return ERROR_INVALID_PARAMETER;
    if (const DWORD error = SiteFailure(PLATFORM_SITE_REGISTRY, "RegDeleteKeyA"))
        return static_cast<LSTATUS>(error);
    return WithKeyPath(true, key, subKey,
                       [&](RegistryCall& call, const OpenKey& open, const std::vector<std::string>& names) -> LSTATUS {
        const NodePointer target = FindBelow(open.Node, names);
        if (!target)
            return ERROR_FILE_NOT_FOUND;
        if (target->IsRoot || !target->Children.empty())
            return ERROR_ACCESS_DENIED;

        RegistryNode& parent = *target->Parent;
        const std::string folded = FoldName(target->Name);
        parent.Children.erase(folded);
        LSTATUS status = call.Save();
        if (status != ERROR_SUCCESS) {
            parent.Children[folded] = target;
            return status;
        }
        target->Deleted = true;
        target->Parent = nullptr;
        return ERROR_SUCCESS;
    });
}

// RegCloseKey: closes a handle from RegCreateKeyExA or RegOpenKeyExA (also
// one whose key was deleted). Closing a predefined key does nothing and
// succeeds. Failure: ERROR_INVALID_HANDLE (not an open handle).
WINBASEAPI LSTATUS WINAPI RegCloseKey(HKEY key)
{
    if (PredefinedRoot(key) >= 0)
        return ERROR_SUCCESS;
    RegistryStore& store = RegistryStoreInstance();
    std::lock_guard<std::mutex> guard(store.Mutex);
    return store.Handles.erase(reinterpret_cast<uintptr_t>(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

// PlatformOpenRegistryKeys: the number of handles returned by
// RegCreateKeyExA and RegOpenKeyExA and not yet closed.
WINBASEAPI DWORD WINAPI PlatformOpenRegistryKeys(void)
{
    RegistryStore& store = RegistryStoreInstance();
    std::lock_guard<std::mutex> guard(store.Mutex);
    return static_cast<DWORD>(store.Handles.size());
}

// PlatformSetRegistryFile: makes path (null: the environment's choice, see
// ChooseRegistryPath) the registry's file and drops the in-memory copy; the
// next call reads the new file. Open handles stay open and refer to the key
// of the same path in the new file, or to a deleted key when it has none.
// Returns TRUE. Fails (FALSE, last error set, file unchanged) on an empty
// path (ERROR_INVALID_PARAMETER) or, for null, when no file can be chosen
// because there is no home directory (ERROR_PATH_NOT_FOUND).
WINBASEAPI BOOL WINAPI PlatformSetRegistryFile(LPCSTR path)
{
    if (path && !*path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    try {
        const std::string chosen = path ? MakeAbsolute(path) : ChooseRegistryPath();
        if (chosen.empty()) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return FALSE;
        }
        RegistryStore& store = RegistryStoreInstance();
        std::lock_guard<std::mutex> guard(store.Mutex);
        store.Path = chosen;
        store.PathChosen = true;
        store.Loaded = false;
        store.Identity = FileIdentity();
        store.HeldFile.Reset();
        store.DamagedInPlace = false;
        store.Unreadable = false;
        store.WarnedUnreadable = false;
        return TRUE;
    } catch (...) {
        SetLastError(CurrentExceptionError());
        return FALSE;
    }
}

// PlatformGetRegistryFile: the path of the registry's file into buffer.
// Returns its length without the terminating zero. When size is too small
// (or buffer null) returns the size needed, terminator included, leaves
// the buffer alone and sets ERROR_INSUFFICIENT_BUFFER. Returns 0 when no
// file could be chosen.
WINBASEAPI DWORD WINAPI PlatformGetRegistryFile(LPSTR buffer, DWORD size)
{
    try {
        RegistryStore& store = RegistryStoreInstance();
        std::lock_guard<std::mutex> guard(store.Mutex);
        EnsurePath(store);
        const DWORD length = static_cast<DWORD>(store.Path.size());
        if (!buffer || size <= length) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return length + 1;
        }
        std::memcpy(buffer, store.Path.c_str(), length + 1);
        return length;
    } catch (...) {
        SetLastError(CurrentExceptionError());
        return 0;
    }
}

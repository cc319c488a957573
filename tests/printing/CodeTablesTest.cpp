// Table selectors, their names, detection, conversion and the table menu,
// against a recording fake host with a few character tables of its own.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CodeTables.h"
#include "Exceptions.h"
#include "Host.h"
#include "MemoryBlocks.h"
#include "PlatformControl.h"
#include "TableMenu.h"

namespace {

// Not zero, so a call that passes the module number from a cleared record fails the checks in the
// fakes.
constexpr int32_t FakeModuleNumber = 77;
constexpr const char* MenuTitle = "Character table";

constexpr uint32_t VersionWord(uint32_t major, uint32_t minor, uint32_t build)
{
    // The build fills the high 16 bits, the major version the second byte and the minor the
    // lowest, so major and minor must each stay below 256. VersionWord(1, 70, 1069) gives
    // 0x042D0146.
    return build << 16 | major << 8 | minor;
}

// The hosts the gates tell apart: record size, and the version word the
// advanced command answers (0: the record holds no advanced command).
struct HostKind
{
    const char* Name;
    int32_t RecordSize;
    uint32_t Version;
};

// Modern and Host166 have the same record size and build, so only the minor version, 70 against
// 66, can tell them apart.
const HostKind Modern = {"1.70 build 1069", 372, VersionWord(1, 70, 1069)};
const HostKind Host166 = {"1.66 build 1069", 372, VersionWord(1, 66, 1069)};
const HostKind Host336 = {"336-byte record", 336, 0};
const HostKind Host324 = {"324-byte record", 324, 0};

// Fake tables: captions, and maps that differ from table to table.
const char* const Captions[] = {"koi8-r", "Iso-8859-5", "Mac\x8E", "Table 3", "Table 4", "Table 5"};

// Multiplying by an odd number keeps all 256 results distinct after the cut to eight bits, so a
// mixed-up byte can't hide behind a shared value. Table 1 turns 0x10 into 112 + 13 + 1 = 126, or
// 0x7E.
uint8_t FakeToOem(int32_t table, int byte)
{
    return static_cast<uint8_t>(byte * 7 + table * 13 + 1);
}

// The mask is 0x11 for table 0 and 0x66 for table 5, never zero for the tables used here, so a
// skipped conversion shows in each byte. This is not the inverse of FakeToOem: a conversion run in
// the wrong direction gives different bytes.
uint8_t FakeFromOem(int32_t table, int byte)
{
    return static_cast<uint8_t>(byte ^ (0x11 * (table + 1)));
}

// One call of the menu service. The entries are copied because ChooseTable has freed its menu
// block by the time the test looks at them; of the optional pointers, only whether they were given
// is kept.
struct MenuCall
{
    int32_t Module, X, Y, MaxHeight;
    uint32_t Flags;
    std::string Title;
    bool HasBottom, HasHelp, HasBreakKeys, HasBreakCode;
    std::vector<MenuEntry> Items;
    // Console events still queued at the moment the menu opens.
    DWORD PendingInput;
};

// Everything the fake host was asked, and what it answers.
struct FakeHost
{
    int32_t TableCount = 3;
    // -1 means that no table was recognized; otherwise this is the number of the detected table.
    int32_t DetectAnswer = -1;
    // Index of the chosen entry, with separators counted, or -1 for a menu closed without a
    // choice.
    int32_t MenuAnswer = -1;
    uint32_t Version = 0;                // answer of the advanced command
    std::vector<int32_t> TableQueries;   // table numbers asked for
    std::vector<int32_t> QuerySizes;     // buffer sizes passed with them
    std::vector<std::string> DetectTexts;
    std::vector<MenuCall> Menus;
};

// Global because the host services are plain function pointers with no context argument.
// InstallHost resets it, so logs and answers last until the next call of that function.
FakeHost g_host;

const char* HOSTAPI FakeLangString(int32_t module, int32_t message)
{
    EXPECT_EQ(module, FakeModuleNumber);
    // Any other message number gives an empty title, which the title check in the menu test then
    // reports.
    return message == 70 ? MenuTitle : "";
}

int32_t HOSTAPI FakeCodeTableQuery(int32_t command, void* buffer, int32_t size)
{
    // The command is either the detection request or a table number, and it decides what the
    // buffer is: text to examine with its length, or a record to fill. Detection is sorted out
    // first so that it never shows up in TableQueries.
    if (command == CodeTableDetect) {
        g_host.DetectTexts.emplace_back(static_cast<const char*>(buffer), static_cast<size_t>(size));
        return g_host.DetectAnswer;
    }
    // Logged before the range check, so that refused requests count too: asking for table 7 of 3
    // leaves a 7 in the log.
    g_host.TableQueries.push_back(command);
    g_host.QuerySizes.push_back(size);
    if (command < 0 || command >= g_host.TableCount)
        return -1;
    CodeTableRecord& record = *static_cast<CodeTableRecord*>(buffer);
    for (int b = 0; b < 256; ++b) {
        record.ToOemMap[b] = FakeToOem(command, b);
        record.FromOemMap[b] = FakeFromOem(command, b);
    }
    // Captions has six entries, so TableCount must not go above 6.
    std::strcpy(record.TableCaption, Captions[command]);
    return command;
}

int32_t HOSTAPI FakeShowMenu(int32_t module, int32_t x, int32_t y, int32_t maxHeight, uint32_t flags,
                             const char* title, const char* bottom, const char* helpTopic, const int32_t* breakKeys,
                             int32_t* breakCode, const MenuEntry* items, int32_t count)
{
    // The values follow the field order of MenuCall. A null title is replaced because a
    // std::string can't be made from a null pointer.
    MenuCall call{module, x, y, maxHeight, flags, title ? title : "(null)", bottom != nullptr,
                  helpTopic != nullptr, breakKeys != nullptr, breakCode != nullptr,
                  std::vector<MenuEntry>(items, items + count), 0};
    // Counted inside the call, since only here can it be seen whether the input queue was emptied
    // before the menu opened.
    GetNumberOfConsoleInputEvents(GetStdHandle(STD_INPUT_HANDLE), &call.PendingInput);
    g_host.Menus.push_back(call);
    return g_host.MenuAnswer;
}

// Gives the version word both through the parameter, when there is one, and as the result, so a
// caller may read either.
intptr_t HOSTAPI FakeVersionCommand(int32_t module, int32_t command, void* parameter)
{
    EXPECT_EQ(module, FakeModuleNumber);
    EXPECT_EQ(command, 0);
    if (parameter)
        std::memcpy(parameter, &g_host.Version, sizeof g_host.Version);
    return static_cast<intptr_t>(g_host.Version);
}

// Puts a host of the given kind in place as the startup copy would: the
// record cleared, then filled only as far as the host's size reaches.
void InstallHost(const HostKind& kind, int32_t tableCount = 3)
{
    // Comes first because it also puts the detection and menu answers back to -1 and empties the
    // logs. Tests must therefore set their answers after InstallHost, not before.
    g_host = FakeHost{};
    g_host.TableCount = tableCount;
    g_host.Version = kind.Version;

    HostInfoRecord record;
    std::memset(&record, 0, sizeof record);
    record.StructSize = kind.RecordSize;
    record.ModuleNumber = FakeModuleNumber;
    record.ShowMenu = FakeShowMenu;
    record.LangString = FakeLangString;
    record.CodeTableQuery = FakeCodeTableQuery;
    // With no version the pointer stays null from the memset above, which stands for a host
    // without the command.
    if (kind.Version != 0)
        record.AdvancedCommand = FakeVersionCommand;

    // Cleared before the shorter copy, or service pointers of a larger host from the previous case
    // would remain past the end of a 324-byte record.
    std::memset(&HostInfo, 0, sizeof HostInfo);
    std::memcpy(&HostInfo, &record, static_cast<size_t>(kind.RecordSize));
}

class CodeTablesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // ChooseTable takes its menu block from this heap, so it must exist before a test body
        // runs.
        CreatePrivateHeap();
        InstallHost(Modern);
    }
    void TearDown() override
    {
        // Leaves no pointers to the fakes behind for tests that run later in the same process.
        std::memset(&HostInfo, 0, sizeof HostInfo);
        DestroyPrivateHeap();
    }
};

// Queries lists the table numbers the lookup must ask the host for, in order; an empty list means
// the host must not be asked at all.
struct NameCase
{
    const HostKind* Host;
    TableIndex Table;
    const char* Expected;
    std::vector<int32_t> Queries;
};

TEST_F(CodeTablesTest, NamesEachSelector)
{
    const NameCase cases[] = {
        {&Modern, TableOemAlias, ".dos/default (OEM)", {}},
        {&Modern, TableOem, ".dos/default (OEM)", {}},
        {&Modern, TableAnsi, ".windows (ANSI)", {}},
        {&Modern, TableDetect, ".autodetect", {}},
        {&Modern, 0, "koi8-r", {0}},
        {&Modern, 2, "Mac\x8E", {2}},
        // A table the host no longer has reads as the console page.
        {&Modern, 7, ".dos/default (OEM)", {7}},
        {&Modern, -9, ".dos/default (OEM)", {}},
        {&Host336, 1, "Iso-8859-5", {1}},
        // Without the character-table service only the Windows page survives.
        {&Host324, TableDetect, ".dos/default (OEM)", {}},
        {&Host324, 0, ".dos/default (OEM)", {}},
        {&Host324, TableAnsi, ".windows (ANSI)", {}},
    };
    for (const NameCase& c : cases) {
        // Installed anew for each case, so the query log holds this case's requests alone.
        InstallHost(*c.Host);
        EXPECT_EQ(TableIndexName(c.Table), c.Expected) << c.Host->Name << ", table " << c.Table;
        EXPECT_EQ(g_host.TableQueries, c.Queries) << c.Host->Name << ", table " << c.Table;
        for (int32_t size : g_host.QuerySizes)
            EXPECT_EQ(size, 1152);
    }
}

struct FromNameCase
{
    const HostKind* Host;
    const char* Name;
    TableIndex Expected;
};

// Names are compared whole, so a trailing space is enough to miss. Whatever matches nothing,
// including an empty or null name, becomes TableOem.
TEST_F(CodeTablesTest, ReadsEachName)
{
    const FromNameCase cases[] = {
        {&Modern, ".default", TableOem},
        {&Modern, ".DOS/Default (oem)", TableOem},
        {&Modern, ".WINDOWS (ANSI)", TableAnsi},
        {&Modern, ".Autodetect", TableDetect},
        {&Modern, "KOI8-R", 0},
        {&Modern, "iso-8859-5", 1},
        {&Modern, "mac\x8E", 2},
        // Only a to z fold: 0x84 and 0x8E are a case pair in the console
        // page, yet they do not match.
        {&Modern, "mac\x84", TableOem},
        {&Modern, ".windows (ANSI) ", TableOem},
        {&Modern, "cp866", TableOem},
        {&Modern, "", TableOem},
        {&Modern, nullptr, TableOem},
        {&Host336, ".autodetect", TableDetect},
        {&Host336, "Iso-8859-5", 1},
        {&Host324, ".autodetect", TableOem},
        {&Host324, "koi8-r", TableOem},
        {&Host324, ".windows (ansi)", TableAnsi},
    };
    for (const FromNameCase& c : cases) {
        InstallHost(*c.Host);
        EXPECT_EQ(TableIndexFromName(c.Name), c.Expected)
            << c.Host->Name << ", name \"" << (c.Name ? c.Name : "(null)") << "\"";
        // These cases must all have a name that is not null, because it is streamed into the
        // message unguarded.
        if (c.Host == &Host324) {
            EXPECT_TRUE(g_host.TableQueries.empty()) << c.Name;
        }
    }
}

TEST_F(CodeTablesTest, SearchesHostTablesUpToTheFirstMissingOne)
{
    EXPECT_EQ(TableIndexFromName("Iso-8859-5"), 1);
    EXPECT_EQ(g_host.TableQueries, (std::vector<int32_t>{0, 1}));

    g_host.TableQueries.clear();
    // The fake has a caption for this name, but only three tables are in place: the query for
    // table 3 answers -1 and ends the search before table 4 is reached.
    EXPECT_EQ(TableIndexFromName("Table 4"), TableOem);
    EXPECT_EQ(g_host.TableQueries, (std::vector<int32_t>{0, 1, 2, 3}));
}

TEST_F(CodeTablesTest, NamesReadBackAsTheirSelector)
{
    for (TableIndex table : {TableOem, TableAnsi, TableDetect, 0, 1, 2})
        EXPECT_EQ(TableIndexFromName(TableIndexName(table).c_str()), table) << "table " << table;
    // The alias shares its name with TableOem, so it is the one selector here that does not come
    // back as itself.
    EXPECT_EQ(TableIndexFromName(TableIndexName(TableOemAlias).c_str()), TableOem);
}

// NeedsStep is the result of ResolveTable: true when the text must be converted, false for the
// console page. DetectLengths holds the size of each piece handed to detection.
struct ResolveCase
{
    const HostKind* Host;
    TableIndex Table;
    int32_t Count;
    int32_t DetectAnswer;
    TableIndex Expected;
    bool NeedsStep;
    std::vector<size_t> DetectLengths;
};

TEST_F(CodeTablesTest, ResolvesEachSelector)
{
    // Longer than the 16384 bytes that detection is given at most, so the 20000-byte case shows
    // the cut; the other cases use its first 10 bytes.
    const std::string text(20000, 'x');
    const ResolveCase cases[] = {
        {&Modern, TableOem, 10, 1, TableOem, false, {}},
        {&Modern, TableOemAlias, 10, 1, TableOemAlias, false, {}},
        {&Modern, TableAnsi, 10, 1, TableAnsi, true, {}},
        {&Modern, 2, 10, 1, 2, true, {}},
        {&Modern, TableDetect, 10, 1, 1, true, {10}},
        {&Modern, TableDetect, 20000, 0, 0, true, {16384}},
        {&Modern, TableDetect, 10, -1, TableOem, false, {10}},
        {&Host324, TableDetect, 10, 1, TableOem, false, {}},
        {&Host324, 2, 10, 1, TableOem, false, {}},
        {&Host324, TableAnsi, 10, 1, TableAnsi, true, {}},
    };
    for (const ResolveCase& c : cases) {
        InstallHost(*c.Host);
        g_host.DetectAnswer = c.DetectAnswer;
        // A copy, because ResolveTable replaces the selector in place and the second call below
        // must start from the replaced value.
        TableIndex table = c.Table;
        const std::string context = std::string(c.Host->Name) + ", table " + std::to_string(c.Table) +
                                    ", count " + std::to_string(c.Count);

        EXPECT_EQ(ResolveTable(table, text.data(), c.Count), c.NeedsStep) << context;
        EXPECT_EQ(table, c.Expected) << context;
        std::vector<size_t> lengths;
        for (const std::string& asked : g_host.DetectTexts)
            lengths.push_back(asked.size());
        EXPECT_EQ(lengths, c.DetectLengths) << context;

        // The settled selector is kept: a second piece of text detects nothing.
        g_host.DetectTexts.clear();
        EXPECT_EQ(ResolveTable(table, text.data(), c.Count), c.NeedsStep) << context;
        EXPECT_EQ(table, c.Expected) << context;
        EXPECT_TRUE(g_host.DetectTexts.empty()) << context;
    }
}

TEST_F(CodeTablesTest, DetectsFromTheTextItself)
{
    const std::string text = "\xC1\xD2\xC9\xD7\xC5\xD4";
    g_host.DetectAnswer = 0;
    TableIndex table = TableDetect;
    ResolveTable(table, text.data(), static_cast<int32_t>(text.size()));
    ASSERT_EQ(g_host.DetectTexts.size(), 1u);
    // The fixed text of the other test could only show a wrong length; distinct bytes also show a
    // wrong start.
    EXPECT_EQ(g_host.DetectTexts[0], text);
}

enum class Direction
{
    ToOem,
    FromOem,
};

struct ConvertCase
{
    TableIndex Table;
    Direction Way;
    std::vector<int32_t> Queries;
};

// What one byte becomes: the fake maps for host tables, the platform's own
// conversion for the Windows page, and the byte itself otherwise.
char ExpectedByte(const ConvertCase& c, int byte)
{
    char single = static_cast<char>(byte);
    if (c.Table == TableAnsi) {
        // The ANSI forms of these functions allow source and destination to be the same buffer.
        // The explicit length of 1 lets the zero byte be converted as well.
        if (c.Way == Direction::ToOem)
            CharToOemBuffA(&single, &single, 1);
        else
            OemToCharBuffA(&single, &single, 1);
        return single;
    }
    // The same range as in FakeCodeTableQuery, so table 9 of 6 falls through to the unchanged
    // byte, as the console page selectors do.
    if (c.Table >= 0 && c.Table < g_host.TableCount)
        return static_cast<char>(c.Way == Direction::ToOem ? FakeToOem(c.Table, byte) : FakeFromOem(c.Table, byte));
    return single;
}

TEST_F(CodeTablesTest, ConvertsEveryByteWithOneQueryPerCall)
{
    InstallHost(Modern, 6);
    const ConvertCase cases[] = {
        {2, Direction::ToOem, {2}},
        {5, Direction::FromOem, {5}},
        {TableAnsi, Direction::ToOem, {}},
        {TableAnsi, Direction::FromOem, {}},
        // A table that is gone, and the console page: the bytes pass as they are.
        {9, Direction::ToOem, {9}},
        {9, Direction::FromOem, {9}},
        {TableOem, Direction::ToOem, {}},
        {TableOemAlias, Direction::FromOem, {}},
    };
    for (const ConvertCase& c : cases) {
        // The host is installed once for all cases here, so the log has to be emptied by hand.
        g_host.TableQueries.clear();
        char bytes[256];
        for (int b = 0; b < 256; ++b)
            bytes[b] = static_cast<char>(b);

        if (c.Way == Direction::ToOem)
            ConvertToOem(c.Table, bytes, 256);
        else
            ConvertFromOem(c.Table, bytes, 256);

        const char* way = c.Way == Direction::ToOem ? "to" : "from";
        for (int b = 0; b < 256; ++b)
            ASSERT_EQ(bytes[b], ExpectedByte(c, b)) << "table " << c.Table << " " << way << " OEM, byte " << b;
        EXPECT_EQ(g_host.TableQueries, c.Queries) << "table " << c.Table << " " << way << " OEM";
    }
}

// The second conversion must load its own table and not reuse the first one. Byte 0 becomes 27
// (0x1B) through table 2, then 0x1B ^ 0x66 = 0x7D through table 5.
TEST_F(CodeTablesTest, ConvertsThroughTwoTablesByteForByte)
{
    InstallHost(Modern, 6);
    char bytes[256];
    for (int b = 0; b < 256; ++b)
        bytes[b] = static_cast<char>(b);

    ConvertToOem(2, bytes, 256);
    ConvertFromOem(5, bytes, 256);

    for (int b = 0; b < 256; ++b)
        ASSERT_EQ(static_cast<uint8_t>(bytes[b]), FakeFromOem(5, FakeToOem(2, b))) << "byte " << b;
    EXPECT_EQ(g_host.TableQueries, (std::vector<int32_t>{2, 5}));
}

TEST_F(CodeTablesTest, ConvertsOnlyTheCountGiven)
{
    char bytes[] = {'\x10', '\x20', '\x30', '\x40'};
    // Turns 0x10 into 0x7E and 0x20 into 0xEE; the two bytes after the count must stay.
    ConvertToOem(1, bytes, 2);
    EXPECT_EQ(static_cast<uint8_t>(bytes[0]), FakeToOem(1, 0x10));
    EXPECT_EQ(static_cast<uint8_t>(bytes[1]), FakeToOem(1, 0x20));
    EXPECT_EQ(bytes[2], '\x30');
    EXPECT_EQ(bytes[3], '\x40');

    ConvertFromOem(1, bytes, 0);
    EXPECT_EQ(bytes[0], static_cast<char>(FakeToOem(1, 0x10)));
}

// One menu entry as the tests write it: "-" is the separator.
const char* const Separator = "-";

// Answer and Highlight are positions in Entries, separator included. With detection offered, host
// table n stands at 4 + n, without it at 3 + n: current table 1 is highlighted at 5 in the first
// form, and answer 5 in the second form means table 2.
struct MenuCase
{
    const char* Name;
    const HostKind* Host;
    int32_t TableCount;
    bool OfferDetection;
    TableIndex Current;
    int32_t Answer;
    std::vector<std::string> Entries;
    int32_t Highlight;
    TableIndex Expected;
};

TEST_F(CodeTablesTest, MenuOffersHighlightsAndAnswers)
{
    const std::string oem = ".dos/default (OEM)", ansi = ".windows (ANSI)", detect = ".autodetect";
    const std::vector<std::string> withDetection = {oem, ansi, Separator, detect, "koi8-r", "Iso-8859-5", "Mac\x8E"};
    const std::vector<std::string> withoutDetection = {oem, ansi, Separator, "koi8-r", "Iso-8859-5", "Mac\x8E"};
    // What hosts without the longer menu get: no separator, no detection and no host tables, even
    // when detection is asked for.
    const std::vector<std::string> fixedOnly = {oem, ansi};

    const MenuCase cases[] = {
        {"detection chosen", &Modern, 3, true, TableDetect, 3, withDetection, 3, TableDetect},
        {"detection not offered, Esc", &Modern, 3, false, TableDetect, -1, withoutDetection, 0, TableOem},
        {"alias of the console page, Esc", &Modern, 3, true, TableOemAlias, -1, withDetection, 0, TableOemAlias},
        {"Windows page", &Modern, 3, true, TableAnsi, 1, withDetection, 1, TableAnsi},
        {"console page chosen", &Modern, 3, true, 1, 0, withDetection, 5, TableOem},
        {"first table with detection", &Modern, 3, true, TableOem, 4, withDetection, 0, 0},
        {"last table without detection", &Modern, 3, false, 1, 5, withoutDetection, 4, 2},
        {"table gone, Esc", &Modern, 3, false, 7, -1, withoutDetection, 0, 7},
        {"host without tables", &Modern, 0, true, TableDetect, -1, {oem, ansi, Separator, detect}, 3, TableDetect},
        {"1.60: table current", &Host336, 3, true, 0, -1, fixedOnly, 0, 0},
        {"1.60: Windows page", &Host336, 3, false, TableAnsi, 1, fixedOnly, 1, TableAnsi},
        // Detection keeps its value here: the menu has no table part to
        // take it out of.
        {"1.60: detection, Esc", &Host336, 3, false, TableDetect, -1, fixedOnly, 0, TableDetect},
        {"1.66 with a build number", &Host166, 3, true, 0, -1, fixedOnly, 0, 0},
        {"324-byte record", &Host324, 3, true, TableOem, 1, fixedOnly, 0, TableAnsi},
    };
    for (const MenuCase& c : cases) {
        InstallHost(*c.Host, c.TableCount);
        g_host.MenuAnswer = c.Answer;
        // Enter pressed and released, waiting in the console before the menu opens. Both events
        // must be gone by then, or the key could pick an entry the user has not seen.
        INPUT_RECORD typedAhead[2] = {};
        typedAhead[0].EventType = KEY_EVENT;
        typedAhead[0].Event.KeyEvent.bKeyDown = TRUE;
        typedAhead[0].Event.KeyEvent.uChar.AsciiChar = '\r';
        typedAhead[1] = typedAhead[0];
        typedAhead[1].Event.KeyEvent.bKeyDown = FALSE;
        ASSERT_TRUE(PlatformQueueConsoleInput(typedAhead, 2));

        EXPECT_EQ(ChooseTable(c.Current, c.OfferDetection), c.Expected) << c.Name;

        // Stops the test here if no menu was shown, since the next line takes the first record.
        ASSERT_EQ(g_host.Menus.size(), 1u) << c.Name;
        const MenuCall& menu = g_host.Menus[0];
        EXPECT_EQ(menu.PendingInput, 0u) << c.Name << ": keys typed ahead reached the menu";
        EXPECT_EQ(menu.Module, FakeModuleNumber) << c.Name;
        EXPECT_EQ(menu.X, -1) << c.Name;
        EXPECT_EQ(menu.Y, -1) << c.Name;
        EXPECT_EQ(menu.MaxHeight, 0) << c.Name;
        EXPECT_EQ(menu.Flags, 4u) << c.Name;
        EXPECT_EQ(menu.Title, MenuTitle) << c.Name;
        EXPECT_FALSE(menu.HasBottom || menu.HasHelp || menu.HasBreakKeys || menu.HasBreakCode) << c.Name;

        ASSERT_EQ(menu.Items.size(), c.Entries.size()) << c.Name;
        for (size_t i = 0; i < menu.Items.size(); ++i) {
            const MenuEntry& entry = menu.Items[i];
            const bool separator = c.Entries[i] == Separator;
            EXPECT_EQ(entry.IsSeparator, separator ? 1 : 0) << c.Name << ", entry " << i;
            // The "-" is only the mark these tests use, so a separator's text is not compared.
            if (!separator) {
                EXPECT_EQ(std::string(entry.Text), c.Entries[i]) << c.Name << ", entry " << i;
            }
            // Checked on each entry, so a second highlighted one fails as well as a missing one.
            EXPECT_EQ(entry.IsSelected, static_cast<int32_t>(i) == c.Highlight ? 1 : 0) << c.Name << ", entry " << i;
            EXPECT_EQ(entry.IsChecked, 0) << c.Name << ", entry " << i;
        }
        if (c.Entries.size() == 2) {
            EXPECT_TRUE(g_host.TableQueries.empty()) << c.Name << ": host tables asked for";
        }
        // The block must be freed on each way out, whether an entry was chosen or the menu was
        // closed.
        EXPECT_EQ(PlatformHeapLiveBlocks(PrivateHeap()), 0u) << c.Name << ": menu block left";
    }
}

TEST_F(CodeTablesTest, MenuBlockIsFreedWhenItCannotGrow)
{
    // The first allocation makes the block, the second grows it.
    for (DWORD failing : {1u, 2u}) {
        InstallHost(Modern);
        // The argument is the number of the allocation to fail, counted from this call; 0 turns
        // the failure off again.
        PlatformFailHeapAllocation(failing);
        EXPECT_THROW(ChooseTable(TableOem, true), SystemError) << "allocation " << failing;
        PlatformFailHeapAllocation(0);
        // The error must come before the host is called, so that no half-built menu is shown.
        EXPECT_TRUE(g_host.Menus.empty()) << "allocation " << failing;
        EXPECT_EQ(PlatformHeapLiveBlocks(PrivateHeap()), 0u) << "allocation " << failing;
    }
}

} // namespace

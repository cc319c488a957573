// The host's character tables and its detection command, against the
// platform's console code page.
#include <gtest/gtest.h>

#include <iconv.h>

#include <cstdlib>
#include <string>

#include "CharacterTables.h"
#include "PlatformControl.h"
#include "ScriptedHost.h"

namespace {

// A Russian sentence in UTF-8, long enough to read like prose.
const char* const Russian = "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xbd\xd1\x82\xd0\xb5\xd1\x80 \xd0\xbf\xd0\xb5\xd1\x87\xd0"
                            "\xb0\xd1\x82\xd0\xb0\xd0\xb5\xd1\x82 \xd0\xb4\xd0\xbb\xd0\xb8\xd0\xbd\xd0\xbd\xd1\x8b"
                            "\xd0\xb9 \xd1\x82\xd0\xb5\xd0\xba\xd1\x81\xd1\x82 \xd0\xbd\xd0\xb0 \xd1\x80\xd1\x83\xd1"
                            "\x81\xd1\x81\xd0\xba\xd0\xbe\xd0\xbc \xd1\x8f\xd0\xb7\xd1\x8b\xd0\xba\xd0\xb5, \xd0\xb0 "
                            "\xd0\xbc\xd1\x8b \xd1\x81\xd0\xbc\xd0\xbe\xd1\x82\xd1\x80\xd0\xb8\xd0\xbc.";

// Converts UTF-8 to a single-byte or other charset, giving the tests their input and expected
// bytes independently of the tables under test.
std::string Encode(const std::string& utf8, const char* charset)
{
    iconv_t converter = iconv_open(charset, "UTF-8");
    // An EXPECT, because gtest's fatal assertions cannot be used in a function that returns a
    // value.
    EXPECT_NE(converter, reinterpret_cast<iconv_t>(-1)) << charset;
    std::string out(utf8.size() * 4, '\0');
    // iconv takes a non-const pointer, although it only reads the input.
    char* in = const_cast<char*>(utf8.data());
    char* to = out.data();
    size_t inLeft = utf8.size();
    size_t outLeft = out.size();
    iconv(converter, &in, &inLeft, &to, &outLeft);
    iconv_close(converter);
    // iconv lowers outLeft by what it writes, so the difference is the length used. A Cyrillic
    // letter of two bytes in UTF-8 becomes one byte in the charsets used here.
    out.resize(out.size() - outLeft);
    return out;
}

class CharacterTablesTest : public testing::Test
{
protected:
    // The expected bytes are CP866, so the console page must be set before a test builds its
    // tables or host.
    void SetUp() override { ASSERT_TRUE(PlatformSetCodePages(866, 1251)); }
    void TearDown() override { PlatformSetCodePages(437, 1252); }
};

TEST_F(CharacterTablesTest, MapEachTableToTheConsolePageAndBack)
{
    const CharacterTables tables;
    const std::string console = Encode(Russian, "CP866");
    // The order must match the table indexes 0 to 2.
    const char* const charsets[] = {"KOI8-R", "ISO-8859-5", "CP1251"};
    for (int32_t index = 0; index < 3; ++index) {
        SCOPED_TRACE(charsets[index]);
        CodeTableRecord record;
        ASSERT_TRUE(tables.Fill(index, record));
        EXPECT_STREQ(record.TableCaption, tables.Tables()[index].Caption.c_str());

        const std::string text = Encode(Russian, charsets[index]);
        std::string toConsole = text;
        // The cast to unsigned char matters: where char is signed, bytes above 127 would be
        // negative indexes.
        for (char& c : toConsole)
            c = static_cast<char>(record.ToOemMap[static_cast<unsigned char>(c)]);
        EXPECT_EQ(toConsole, console);

        // The way back starts from the independently encoded console text, so an error in one map
        // cannot hide one in the other.
        std::string back = console;
        for (char& c : back)
            c = static_cast<char>(record.FromOemMap[static_cast<unsigned char>(c)]);
        EXPECT_EQ(back, text);
        for (int b = 0; b < 128; ++b)
            ASSERT_EQ(record.ToOemMap[b], b) << "ASCII byte " << b;
    }
    CodeTableRecord record;
    // The indexes just outside the range on either side are refused.
    EXPECT_FALSE(tables.Fill(3, record));
    EXPECT_FALSE(tables.Fill(-1, record));
}

TEST_F(CharacterTablesTest, DetectionFindsTheTableATextIsWrittenIn)
{
    struct Case
    {
        const char* Name;
        std::string Text;
        int32_t Table;
    };
    std::string noise;
    // A fixed seed repeats the same sequence on every run with the same C library.
    std::srand(7);
    for (int i = 0; i < 400; ++i)
        noise += static_cast<char>(std::rand() & 0xFF);
    // Table is the index the detection must return; -1 means none fits, which also holds for text
    // already in the console page, for pure ASCII and for empty input.
    const Case cases[] = {
        {"KOI8-R", Encode(Russian, "KOI8-R"), 0},
        {"ISO 8859-5", Encode(Russian, "ISO-8859-5"), 1},
        {"Windows-1251", Encode(Russian, "CP1251"), 2},
        {"the console page itself", Encode(Russian, "CP866"), -1},
        {"plain ASCII", "Nothing above 127 in here.", -1},
        {"random bytes", noise, -1},
        {"nothing", "", -1},
    };
    const CharacterTables tables;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The length is passed along because the random bytes may include zeros.
        EXPECT_EQ(tables.Detect(reinterpret_cast<const unsigned char*>(c.Text.data()),
                                static_cast<int32_t>(c.Text.size())),
                  c.Table);
    }
}

TEST_F(CharacterTablesTest, TheHostServesQueriesAndDetectionThroughItsRecord)
{
    HostOptions options;
    options.LoadPlugin = false;
    ScriptedHost host(options);
    const HostInfoRecord& record = host.StartupRecord();

    CodeTableRecord table;
    // A successful query returns the index it was asked for, a failed one a negative number.
    EXPECT_EQ(record.CodeTableQuery(1, &table, sizeof(table)), 1);
    EXPECT_STREQ(table.TableCaption, "ISO 8859-5");
    EXPECT_LT(record.CodeTableQuery(3, &table, sizeof(table)), 0);

    std::string text = Encode(Russian, "CP1251");
    // With the detect command the buffer is input, and the result is the index of the matching
    // table, here 2 for CP1251.
    EXPECT_EQ(record.CodeTableQuery(CodeTableDetect, text.data(), static_cast<int32_t>(text.size())), 2);

    // The failed query is logged as well, so the three entries follow the order of the calls
    // above.
    ASSERT_EQ(host.CodeTableQueries().size(), 3u);
    EXPECT_FALSE(host.CodeTableQueries()[0].Detect);
    EXPECT_EQ(host.CodeTableQueries()[1].Result, -1);
    EXPECT_TRUE(host.CodeTableQueries()[2].Detect);
    EXPECT_EQ(host.CodeTableQueries()[2].Text, text);
    EXPECT_TRUE(host.Violations().empty());
}

} // namespace

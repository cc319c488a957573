// The host's language file reader, and the English file the plug-in ships.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "LanguageFile.h"
#include "LanguageMessages.h"
#include "ScratchFolder.h"
#include "PluginLibrary.h"
#include "ScriptedHost.h"

namespace {

// Turns both outcomes into a string. A faulty text that parses without complaint gives "(no
// error)", which then shows up as an ordinary mismatch with the expected message.
std::string ErrorOf(const std::string& contents, size_t required = 0)
{
    try {
        ParseLanguageText(contents, "test.lng", required);
    } catch (const LanguageFileError& error) {
        return error.what();
    }
    return "(no error)";
}

// Starts the scripted host on the language file at path, which it must
// refuse before it loads the plug-in: what the refusal says ("(the host
// started)" when there was none). Nothing of the plug-in stays loaded and
// no host core is left either way.
std::string HostRefusal(const std::string& path)
{
    HostOptions options;
    options.LanguagePath = path;
    std::string refusal = "(the host started)";
    try {
        ScriptedHost host(options);
    } catch (const LanguageFileError& error) {
        refusal = error.what();
    }
    EXPECT_FALSE(PluginLibrary::IsLoaded(ScriptedHost::DefaultPluginPath()));
    EXPECT_EQ(HostCore::Current(), nullptr);
    return refusal;
}

TEST(LanguageFile, ReadsNumberedTextsWithEscapesCommentsAndBlankLines)
{
    const std::vector<std::string> texts = ParseLanguageText("# heading\n"
                                                             "0 \"\"\n"
                                                             "\n"
                                                             "  1 \"OK\"   # the button\r\n"
                                                             "2 \"say \\\"hi\\\" \\\\ \\t \\x41\\xc4 100%%\"\n",
                                                             "test.lng");
    EXPECT_EQ(texts, (std::vector<std::string>{"", "OK", "say \"hi\" \\ \t A\xc4 100%%"}));
}

TEST(LanguageFile, NamesTheFileAndLineOfEveryFault)
{
    struct Case
    {
        std::string Contents;
        size_t Required;
        std::string Error;
    };
    const Case cases[] = {
        {"0 \"a\"\n2 \"c\"\n", 0, "test.lng:2: expected message 1, found 2"},
        {"0 \"a\"\n0 \"again\"\n", 0, "test.lng:2: expected message 1, found 0"},
        {"1 \"a\"\n", 0, "test.lng:1: expected message 0, found 1"},
        {"0 \"a\"\n# gap\n\nx \"b\"\n", 0, "test.lng:4: expected a message number"},
        {"0\"a\"\n", 0, "test.lng:1: expected a blank after the message number"},
        {"0 a\n", 0, "test.lng:1: expected a text in double quotes"},
        {"0 \"open\n", 0, "test.lng:1: unterminated text"},
        {"0 \"a\" b\n", 0, "test.lng:1: unexpected characters after the text"},
        {"0 \"\\q\"\n", 0, "test.lng:1: unknown escape \\q"},
        {"0 \"\\x4\"\n", 0, "test.lng:1: \\x needs two hexadecimal digits"},
        {"0 \"a\\x0Ab\"\n", 0, "test.lng:1: \\x0a would put a line feed in the text"},
        {"# nothing\n", 0, "test.lng: no message line"},
        {"0 \"a\"\n1 \"b\"\n", 3, "test.lng:2: message 2 missing: the file ends after message 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Contents);
        EXPECT_EQ(ErrorOf(c.Contents, c.Required), c.Error);
    }
}

TEST(LanguageFile, AMissingFileIsNamed)
{
    try {
        ReadLanguageFile("/nonexistent/Quillet.en.lng");
        FAIL() << "no error";
    } catch (const LanguageFileError& error) {
        EXPECT_EQ(std::string(error.what()), "/nonexistent/Quillet.en.lng: cannot be opened");
        EXPECT_EQ(error.Line(), 0);
    }
}

TEST(LanguageFile, TheHostRefusesToStartOnAFaultyFileBeforeLoadingThePlugin)
{
    const std::string path = TestScratchDirectory() + "/faulty.lng";
    {
        std::ofstream file(path);
        file << "0 \"\"\n1 \"OK\"\n3 \"gap\"\n";
    }
    EXPECT_EQ(HostRefusal(path), path + ":3: expected message 2, found 3");
}

// The host holds a file to the catalogue of messages, not to a count: one
// that ends a message early is refused at the start, naming that message.
TEST(LanguageFile, TheHostRefusesAFileThatLacksAMessageOfTheCatalogue)
{
    std::ifstream english(ScriptedHost::DefaultLanguagePath());
    const std::string path = TestScratchDirectory() + "/cut.lng";
    {
        std::ofstream cut(path);
        for (std::string line; std::getline(english, line) && line.rfind("148 ", 0) != 0;)
            cut << line << "\n";
    }
    EXPECT_EQ(HostRefusal(path), path + ": message 148 (DefaultKeyLabel) missing: the file ends after message 147");
}

// What the shipped English texts must be: every message of the catalogue,
// the placeholders each one's role needs and no others.
TEST(EnglishTexts, HoldEveryMessageWithExactlyThePlaceholdersOfItsRole)
{
    const std::vector<std::string> texts = ReadLanguageFile(ScriptedHost::DefaultLanguagePath());
    // One line for every number up to the catalogue's last (80 has none).
    const auto last = MessageCatalogue[std::size(MessageCatalogue) - 1].Message;
    ASSERT_EQ(texts.size(), static_cast<size_t>(last) + 1);
    EXPECT_EQ(texts[0], "");

    const std::map<int, std::string> placeholders = {
        {9, "%d"}, {11, "%d"}, {12, "%s%s"}, {13, "%s"}, {61, "%s"}, {62, "%d"}, {98, "%s"}, {99, "%d"}, {152, "%s"},
        {156, "%d"}, {157, "%d"}, {163, "%s"}, {165, "%s"}, {166, "%s"}, {167, "%s"}, {173, "%d%d"},
    };
    for (int number = 0; number < static_cast<int>(texts.size()); ++number) {
        SCOPED_TRACE("message " + std::to_string(number) + " \"" + texts[number] + "\"");
        const std::string& text = texts[number];
        std::string found;
        for (size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at + 2))
            found += text.substr(at, 2);
        const auto expected = placeholders.find(number);
        EXPECT_EQ(found, expected == placeholders.end() ? std::string() : expected->second);

        for (char c : text)
            EXPECT_TRUE(std::isprint(static_cast<unsigned char>(c))) << "byte " << int(static_cast<unsigned char>(c));
        if (number != 0 && number != 80) {
            EXPECT_FALSE(text.empty());
        }
    }
    for (int label : {17, 18, 19, 20, 21, 22, 23, 24, 148, 149, 150, 151, 153, 162, 164})
        EXPECT_LE(texts[label].size(), 6u) << "key-bar label " << label << " \"" << texts[label] << "\"";
}

} // namespace

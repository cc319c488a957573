// The message names and the English language file, held together: every
// named number has its text, with the conversions the code formats into it,
// and every text of the file has a name.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "LanguageFile.h"
#include "LanguageMessages.h"

namespace {

// The conversions of a format text, in order ("%s%d"); "%%" is a percent
// sign, not a conversion. Flags, width and precision are kept with their
// conversion.
std::string Conversions(const std::string& text)
{
    std::string found;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%')
            continue;
        if (i + 1 < text.size() && text[i + 1] == '%') {
            ++i;
            continue;
        }
        size_t end = i + 1;
        while (end < text.size() && !std::isalpha(static_cast<unsigned char>(text[end])))
            ++end;
        found += text.substr(i, end + 1 - i);
        i = end;
    }
    return found;
}

const std::vector<std::string>& EnglishTexts()
{
    static const std::vector<std::string> texts = ReadLanguageFile(QUILLET_LANGUAGE_PATH);
    return texts;
}

TEST(LanguageMessagesTest, ConversionsAreFoundInOrder)
{
    struct Case
    {
        const char* Text;
        const char* Conversions;
    };
    const Case cases[] = {
        {"Printers", ""},
        {"%s in %s", "%s%s"},
        {"Do you want to cancel %d print jobs?", "%d"},
        {"100%% done, %5d left", "%5d"},
        {"%-10s|%.3s", "%-10s%.3s"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Conversions(c.Text), c.Conversions) << c.Text;
}

TEST(LanguageMessagesTest, EveryNamedMessageHasItsTextAndConversions)
{
    const std::vector<std::string>& texts = EnglishTexts();
    for (const MessageCatalogueRow& row : MessageCatalogue) {
        const int32_t number = MessageNumber(row.Message);
        ASSERT_GE(number, 0) << row.Name;
        ASSERT_LT(static_cast<size_t>(number), texts.size()) << row.Name << " (" << number << ") has no line";
        const std::string& text = texts[static_cast<size_t>(number)];
        if (row.Message == Msg::Blank)
            EXPECT_EQ(text, "") << "the blank must be empty";
        else
            EXPECT_NE(text, "") << row.Name << " (" << number << ") has an empty text";
        EXPECT_EQ(Conversions(text), row.Placeholders) << row.Name << " (" << number << "): \"" << text << '"';
    }
}

TEST(LanguageMessagesTest, EveryNumberHasOneNameAndEveryTextAName)
{
    std::set<int32_t> named;
    for (const MessageCatalogueRow& row : MessageCatalogue)
        EXPECT_TRUE(named.insert(MessageNumber(row.Message)).second) << row.Name << " shares its number";

    const std::vector<std::string>& texts = EnglishTexts();
    for (size_t number = 0; number < texts.size(); ++number) {
        if (!texts[number].empty()) {
            EXPECT_EQ(named.count(static_cast<int32_t>(number)), 1u)
                << "message " << number << " (\"" << texts[number] << "\") has no name";
        }
    }
}

} // namespace

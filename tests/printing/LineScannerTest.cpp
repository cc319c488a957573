// The line scanner, with each classifier the processor runs, against a
// byte-by-byte reading of the same buffers: line ends and tabs at the
// edges of the 16-byte blocks, the 32-bit words of bits and the windows,
// short tails, and bytes that differ from CR, LF and tab in one bit.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "LineScanner.h"

namespace {

struct Classifier
{
    const char* Name;
    ScanClassifier Classify;
};

// Every classifier this processor can run.
std::vector<Classifier> Classifiers()
{
    std::vector<Classifier> classifiers = {{"portable", ClassifyBytesPortable}};
    if (ScanClassifier sse2 = Sse2Classifier())
        classifiers.push_back({"SSE2", sse2});
    return classifiers;
}

bool IsLineEnd(char byte)
{
    return byte == '\r' || byte == '\n';
}

struct Case
{
    std::string Name;
    std::string Text;
};

std::string Run(char byte, size_t count)
{
    return std::string(count, byte);
}

std::vector<Case> Cases()
{
    const std::string x15 = Run('x', 15), x16 = Run('x', 16), x31 = Run('x', 31), x32 = Run('x', 32);
    std::vector<Case> cases = {
        {"CR as the last byte of the first block", x15 + "\rabc"},
        {"LF as the first byte of the second block", x16 + "\nabc"},
        {"CR LF across two words", x31 + "\r\n" + x16},
        {"a line end as the first byte of the second word", x32 + "\n"},
        {"a buffer that ends in CR", "abc\r"},
        {"a buffer that ends in a tab after full words", x32 + "\t"},
        {"line ends only", "\r\n\r\r\n\n\n\r" + Run('\n', 40) + Run('\r', 33)},
        {"tabs next to line ends at word edges", x15 + "\t\n\t" + Run('y', 12) + "\t\r\t" + x31 + "\t"},
        {"no line end, no tab", Run('q', 100)},
        {"bytes one bit away from CR, LF and tab are data",
         std::string("\x8D\x8A\x89\x0B\x0C\x0E\x08\x00\x1D\x1A\x19\x2D\x0F", 13) + "\r" +
             std::string("\x8D\x8A\x89", 3) + "\t\x8D"},
        {"a line end as the window's last byte", Run('w', ScanWindow - 1) + "\n" + Run('w', 10)},
        {"a line end as the next window's first byte", Run('w', ScanWindow) + "\r" + Run('w', 10)},
        {"a line across the window edge with tabs on both sides",
         Run('w', ScanWindow - 100) + "\n" + Run('v', 90) + "\t" + Run('v', 20) + "\t\n" + Run('w', 20)},
        {"three windows without a line end, one tab in the middle",
         Run('w', ScanWindow + 500) + "\t" + Run('w', ScanWindow + 700)},
        {"exactly one window, ended by LF", Run('w', ScanWindow - 1) + "\n"},
    };

    // Every length of a short buffer: the last block and word are partial in
    // every way, with the line end, then a tab, as the last byte.
    for (size_t length = 1; length <= 70; ++length) {
        cases.push_back({"length " + std::to_string(length) + ", line end last", Run('a', length - 1) + "\n"});
        cases.push_back({"length " + std::to_string(length) + ", tab last", Run('a', length - 1) + "\t"});
    }

    // Mixed bytes over several windows; fixed seed.
    std::string mixed;
    uint32_t seed = 99;
    for (int i = 0; i < 3 * static_cast<int>(ScanWindow) + 77; ++i) {
        seed = seed * 1103515245u + 12345u;
        const uint32_t pick = (seed >> 16) % 64;
        mixed += pick == 0 ? '\r' : pick == 1 ? '\n' : pick == 2 ? '\t' : pick == 3 ? '\x8D'
                                                                       : static_cast<char>('a' + pick % 26);
    }
    cases.push_back({"mixed text over several windows", mixed});
    return cases;
}

// Walks the buffer one line end at a time, and from each line end's next
// byte (so also from a CR whose LF follows), checking the line's end, its
// tab flag and every tab NextTab finds in it against a plain reading.
TEST(LineScannerTest, FindsEveryLineEndAndTabAsAPlainReadingDoes)
{
    for (const Classifier& classifier : Classifiers()) {
        for (const Case& c : Cases()) {
            SCOPED_TRACE(std::string(classifier.Name) + ": " + c.Name);
            const std::string& text = c.Text;
            const uint32_t count = static_cast<uint32_t>(text.size());
            LineScanner scanner(text.data(), count, classifier.Classify);
            for (uint32_t from = 0; from < count;) {
                uint32_t end = from;
                std::vector<uint32_t> tabs;
                for (; end < count && !IsLineEnd(text[end]); ++end)
                    if (text[end] == '\t')
                        tabs.push_back(end);

                bool hasTab = tabs.empty();   // the wrong answer, which the call must replace
                ASSERT_EQ(scanner.NextLineEnd(from, hasTab), end) << "from " << from;
                EXPECT_EQ(hasTab, !tabs.empty()) << "from " << from;

                std::vector<uint32_t> found;
                for (uint32_t tab = scanner.NextTab(from, end); tab < end; tab = scanner.NextTab(tab + 1, end))
                    found.push_back(tab);
                EXPECT_EQ(found, tabs) << "from " << from;
                from = end + 1;
            }
        }
    }
}

} // namespace

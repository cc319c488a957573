// The viewer's file read in pieces: the rows found forward and backward are
// the same, a line longer than the row limit breaks at aligned offsets
// only, and offsets past 4 GB are read on 32-bit Linux.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <unistd.h>
#include <vector>

#include "ScratchFolder.h"
#include "ViewedFile.h"

namespace {

using Starts = std::vector<uint64_t>;

class ViewedFileTest : public testing::Test
{
protected:
    std::string Write(const std::string& bytes)
    {
        const std::string name = m_folder.Path() + "/file";
        std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
        return name;
    }

    ScratchFolder m_folder = ScratchFolder::Unique("viewedfile");
};

TEST_F(ViewedFileTest, FindsTheSameRowsForwardAndBackward)
{
    struct Case
    {
        const char* Name;
        std::string Bytes;
        Starts Rows;                        // with a row limit of 8
        std::vector<std::string> Texts;
    };
    const Case cases[] = {
        {"empty", "", {0}, {""}},
        {"lines", "ab\ncd\r\n\nef", {0, 3, 7, 8}, {"ab", "cd", "", "ef"}},
        {"final line feed", "ab\ncd\n", {0, 3}, {"ab", "cd"}},
        // A short line across a multiple of the limit is not broken.
        {"across the limit", "abcdef\nghijk\n", {0, 7}, {"abcdef", "ghijk"}},
        // No line feed at all: a break at every multiple of the limit.
        {"one long line", std::string(20, 'x'), {0, 8, 16}, {"xxxxxxxx", "xxxxxxxx", "xxxx"}},
        // A line that starts after a line feed breaks at the first multiple
        // with no line feed in the limit's bytes before it.
        {"long after short", "ab\n" + std::string(20, 'y') + "\nz",
         {0, 3, 16, 24},
         {"ab", std::string(13, 'y'), std::string(7, 'y'), "z"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ViewedFile file(8);
        ASSERT_TRUE(file.Open(Write(c.Bytes)));
        ASSERT_EQ(file.Size(), c.Bytes.size());
        Starts forward = {0};
        while (file.NextRowStart(forward.back()) < file.Size())
            forward.push_back(file.NextRowStart(forward.back()));
        EXPECT_EQ(forward, c.Rows);
        Starts backward;
        for (uint64_t start = file.Size(); start > 0;)
            backward.insert(backward.begin(), start = file.PreviousRowStart(start));
        if (backward.empty())
            backward.push_back(0);
        EXPECT_EQ(backward, c.Rows);
        std::vector<std::string> texts;
        for (uint64_t start : forward)
            texts.push_back(file.RowText(start));
        EXPECT_EQ(texts, c.Texts);
        // Every offset inside a row leads back to its start.
        for (size_t row = 0; row < c.Rows.size(); ++row) {
            const uint64_t end = row + 1 < c.Rows.size() ? c.Rows[row + 1] : file.Size();
            for (uint64_t offset = c.Rows[row]; offset < end; ++offset)
                EXPECT_EQ(file.RowStartAt(offset), c.Rows[row]) << offset;
        }
    }
}

TEST_F(ViewedFileTest, ReadsPastFourGigabytesOfASparseFile)
{
    const std::string name = Write("");
    const uint64_t size = 5ull << 30;
    const std::string tail = "\nnext to last\nlast line\n";
    {
        const int descriptor = open(name.c_str(), O_WRONLY);
        ASSERT_GE(descriptor, 0);
        ASSERT_EQ(pwrite(descriptor, tail.data(), tail.size(), static_cast<off_t>(size - tail.size())),
                  static_cast<ssize_t>(tail.size()));
        close(descriptor);
    }
    ViewedFile file;
    ASSERT_TRUE(file.Open(name));
    EXPECT_EQ(file.Size(), size);
    const uint64_t last = file.PreviousRowStart(size);
    EXPECT_EQ(last, size - 10);
    EXPECT_EQ(file.RowText(last), "last line");
    const uint64_t before = file.PreviousRowStart(last);
    EXPECT_EQ(file.RowText(before), "next to last");
    // The zeros before it end at a multiple of the limit, short of it.
    const uint64_t zeros = file.PreviousRowStart(before);
    EXPECT_EQ(zeros % ViewedFile::DefaultRowLimit, 0u);
    EXPECT_LT(before - zeros, ViewedFile::DefaultRowLimit);
    EXPECT_EQ(file.RowText(zeros), std::string(before - zeros - 1, '\0'));
    EXPECT_EQ(file.Read(size - 10, 100), "last line\n");
}

TEST_F(ViewedFileTest, RefusesAFolderAndAMissingFile)
{
    ViewedFile file;
    EXPECT_FALSE(file.Open(m_folder.Path()));
    EXPECT_FALSE(file.Open(m_folder.Path() + "/missing"));
}

} // namespace

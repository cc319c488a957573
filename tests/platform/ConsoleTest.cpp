// Console input: the standard input handle over the queue the host feeds.
#include <gtest/gtest.h>

#include "Conformance.h"
#include "PlatformControl.h"

namespace {

// Checks the console input calls against a queue that PlatformQueueConsoleInput fills with records
// built here. The fixture fetches the standard input handle once and empties the queue before and
// after a test, so the counts in the tests start from zero. The tests then queue keys, peek, read
// or flush them, and follow the number waiting; the last test turns to handles that are not
// console input and to a null record array.
INPUT_RECORD KeyDown(WORD virtualKey, char character)
{
    INPUT_RECORD record {};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = TRUE;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
    record.Event.KeyEvent.uChar.AsciiChar = character;
    return record;
}

// Each test starts and ends with an empty queue.
class Console : public testing::Test
{
protected:
    void SetUp() override
    {
        m_input = GetStdHandle(STD_INPUT_HANDLE);
        ASSERT_NE(m_input, INVALID_HANDLE_VALUE);
        ASSERT_NE(m_input, nullptr);
        ASSERT_TRUE(FlushConsoleInputBuffer(m_input));
    }
    void TearDown() override { FlushConsoleInputBuffer(m_input); }

    DWORD Waiting()
    {
        // The odd starting value makes a call that reports success without storing a count show up
        // as 12345 waiting events.
        DWORD count = 12345;
        EXPECT_TRUE(GetNumberOfConsoleInputEvents(m_input, &count));
        return count;
    }

    HANDLE m_input = nullptr;
};

TEST_F(Console, StandardHandlesAreStableAndDistinct)
{
    EXPECT_EQ(GetStdHandle(STD_INPUT_HANDLE), m_input);
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    EXPECT_NE(output, m_input);
    EXPECT_NE(GetStdHandle(STD_ERROR_HANDLE), output);
    ArmLastError();
    EXPECT_EQ(GetStdHandle(static_cast<DWORD>(-99)), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(Console, PeekLeavesEventsAndReadTakesThemInOrder)
{
    const INPUT_RECORD keys[] = {KeyDown('A', 'a'), KeyDown('B', 'b'), KeyDown(VK_ESCAPE, 27)};
    ASSERT_TRUE(PlatformQueueConsoleInput(keys, 3));
    EXPECT_EQ(Waiting(), 3u);

    INPUT_RECORD buffer[4] {};
    // Starts at a value that no call here can return, so the 2 checked below must have been
    // written by the peek.
    DWORD read = 99;
    ArmLastError();
    ASSERT_TRUE(PeekConsoleInputA(m_input, buffer, 2, &read));
    EXPECT_EQ(GetLastError(), LastErrorMarker);
    EXPECT_EQ(read, 2u);
    EXPECT_EQ(buffer[0].Event.KeyEvent.wVirtualKeyCode, 'A');
    EXPECT_EQ(buffer[1].Event.KeyEvent.wVirtualKeyCode, 'B');
    EXPECT_EQ(Waiting(), 3u) << "peeking removes nothing";

    ASSERT_TRUE(ReadConsoleInputA(m_input, buffer, 2, &read));
    EXPECT_EQ(read, 2u);
    EXPECT_EQ(buffer[1].Event.KeyEvent.wVirtualKeyCode, 'B');
    // Three keys were queued and two read, so only the escape key is left for the next read.
    EXPECT_EQ(Waiting(), 1u);

    // Asking for more than waits gives what waits.
    ASSERT_TRUE(ReadConsoleInputA(m_input, buffer, 4, &read));
    EXPECT_EQ(read, 1u);
    EXPECT_EQ(buffer[0].Event.KeyEvent.wVirtualKeyCode, VK_ESCAPE);
    EXPECT_TRUE(buffer[0].Event.KeyEvent.bKeyDown);
    EXPECT_EQ(Waiting(), 0u);
}

TEST_F(Console, EmptyQueueAnswersAtOnceWithNoEvents)
{
    INPUT_RECORD buffer[2] {};
    // Peeks first and then reads; both must succeed with a count of 0 and leave the last error
    // marker as it was.
    for (bool remove : {false, true}) {
        DWORD read = 99;
        ArmLastError();
        const BOOL result = remove ? ReadConsoleInputA(m_input, buffer, 2, &read)
                                   : PeekConsoleInputA(m_input, buffer, 2, &read);
        EXPECT_TRUE(result);
        EXPECT_EQ(read, 0u);
        EXPECT_EQ(GetLastError(), LastErrorMarker);
    }
}

TEST_F(Console, FlushDiscardsEverythingWaiting)
{
    const INPUT_RECORD keys[] = {KeyDown('X', 'x'), KeyDown('Y', 'y')};
    ASSERT_TRUE(PlatformQueueConsoleInput(keys, 2));
    // A second call adds to what waits instead of replacing it: 2 records and then 1 make 3.
    ASSERT_TRUE(PlatformQueueConsoleInput(keys, 1));
    EXPECT_EQ(Waiting(), 3u);
    EXPECT_TRUE(FlushConsoleInputBuffer(m_input));
    EXPECT_EQ(Waiting(), 0u);
}

TEST_F(Console, CallsOnOtherHandlesFailWithInvalidHandle)
{
    int notAHandle = 0;
    // The output handle is valid but of the wrong kind, and the address of a local variable is a
    // non-null pointer that was never given out as a handle.
    const HANDLE handles[] = {GetStdHandle(STD_OUTPUT_HANDLE), nullptr, INVALID_HANDLE_VALUE, &notAHandle};
    for (HANDLE handle : handles) {
        INPUT_RECORD buffer[1];
        DWORD count = 0;
        // The marker is set again before each call, since the error left by the previous one would
        // otherwise satisfy the next check.
        ArmLastError();
        EXPECT_FALSE(FlushConsoleInputBuffer(handle));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        ArmLastError();
        EXPECT_FALSE(GetNumberOfConsoleInputEvents(handle, &count));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        ArmLastError();
        EXPECT_FALSE(PeekConsoleInputA(handle, buffer, 1, &count));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        ArmLastError();
        EXPECT_FALSE(ReadConsoleInputA(handle, buffer, 1, &count));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
    ArmLastError();
    // The count of 1 promises a record that the null pointer cannot supply, so this is a parameter
    // error and not a handle error.
    EXPECT_FALSE(PlatformQueueConsoleInput(nullptr, 1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

} // namespace

// The private heap for a unit-test program: the library's load hook is not
// run in unit tests, so the program creates the heap before its first test
// and destroys it after the last one.
#pragma once

#include <gtest/gtest.h>

#include "MemoryBlocks.h"

class PrivateHeapEnvironment : public testing::Environment
{
public:
    void SetUp() override { CreatePrivateHeap(); }
    void TearDown() override { DestroyPrivateHeap(); }
};

// Registered while the program starts, before the test main runs the tests.
inline testing::Environment* const g_privateHeapEnvironment =
    testing::AddGlobalTestEnvironment(new PrivateHeapEnvironment);

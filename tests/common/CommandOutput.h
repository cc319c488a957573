// What a command run through the shell writes, for tests that drive a
// program or a shell script in a process of its own.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

// CommandOutput - runs command with /bin/sh and gives what it wrote on its
// standard output (a command that wants its errors seen ends in 2>&1),
// once it has ended. A shell that cannot be started fails the test and
// gives an empty text.
inline std::string CommandOutput(const std::string& command)
{
    struct PipeCloser
    {
        void operator()(FILE* pipe) const { pclose(pipe); }
    };
    const std::unique_ptr<FILE, PipeCloser> pipe(popen(command.c_str(), "r"));
    EXPECT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr)
        output += buffer;
    return output;
}

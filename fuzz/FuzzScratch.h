// A private folder for a fuzz target's files, made once per run under
// $TMPDIR (else /tmp) and emptied of what one input left behind.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

inline const std::filesystem::path& FuzzScratch()
{
    static const std::filesystem::path folder = [] {
        const char* temp = std::getenv("TMPDIR");
        std::filesystem::path path = std::filesystem::path(temp && *temp ? temp : "/tmp") /
                                     ("quillet-fuzz-" + std::to_string(::getpid()));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
        std::atexit([] { std::filesystem::remove_all(FuzzScratch()); });
        return path;
    }();
    return folder;
}

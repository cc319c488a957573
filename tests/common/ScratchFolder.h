// A test's scratch folder under /tmp/quillet-test-*: made for the test and
// removed with all it holds when its holder ends, also when the test failed;
// QUILLET_KEEP_TEST_DIRS=1 keeps it (and says where) for a look afterwards.
// The holder is header-only, so that helpers outside the test main (the
// private CUPS server) hold their folders the same way.
#pragma once

#include <string>

// The program's own scratch folder: QUILLET_TEST_ROOT/<pid> (else
// $TMPDIR/quillet-test-<pid>), made fresh at the first call and removed
// when the program ends, unless QUILLET_KEEP_TEST_DIRS keeps it. The
// Windows programs' folder lies in the Wine prefix, which their run removes.
std::string TestScratchDirectory();

#ifndef _WIN32

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include <unistd.h>

class ScratchFolder
{
public:
    ScratchFolder() = default;

    // Fresh - the folder at path, emptied of what an earlier run left.
    // Throws std::filesystem::filesystem_error when it cannot be made.
    static ScratchFolder Fresh(const std::filesystem::path& path)
    {
        std::filesystem::remove_all(path);
        CreateWithParents(path);
        return ScratchFolder(path.string());
    }

    // Unique - a new folder /tmp/quillet-test-<what>-XXXXXX (short, for
    // socket paths, which have a limit); under parent when one is given. An
    // empty holder when it cannot be made.
    static ScratchFolder Unique(const std::string& what, const std::string& parent = "/tmp")
    {
        std::string pattern = parent + "/quillet-test-" + what + "-XXXXXX";
        if (::mkdtemp(&pattern[0]) == nullptr)
            return ScratchFolder();
        return ScratchFolder(pattern);
    }

    // KeepWanted - true when QUILLET_KEEP_TEST_DIRS asks to keep scratch
    // folders (set, and neither empty nor "0").
    static bool KeepWanted()
    {
        const char* keep = std::getenv("QUILLET_KEEP_TEST_DIRS");
        return keep != nullptr && keep[0] != '\0' && std::string(keep) != "0";
    }

    // Only the process that made the folder removes it: a child that ends
    // through exit() must not take its parent's folder along.
    ~ScratchFolder()
    {
        if (!OwnedHere())
            return;
        if (KeepWanted()) {
            std::fprintf(stderr, "kept test folder: %s\n", m_path.c_str());
            return;
        }
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

    ScratchFolder(ScratchFolder&& other) noexcept
        : m_path(std::exchange(other.m_path, std::string())), m_owner(other.m_owner)
    {
    }
    ScratchFolder& operator=(ScratchFolder&& other) noexcept
    {
        if (this != &other) {
            ScratchFolder old(std::move(*this));
            m_path = std::exchange(other.m_path, std::string());
            m_owner = other.m_owner;
        }
        return *this;
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return m_path; }
    bool Made() const { return !m_path.empty(); }
    // True in the process that made the folder (not in a forked child).
    bool OwnedHere() const { return Made() && m_owner == ::getpid(); }

private:
    explicit ScratchFolder(std::string path) : m_path(std::move(path)), m_owner(::getpid()) { }

    // Test programs of one build run side by side, and each removes the
    // folders above its own when they are empty: one removed between two
    // steps of making the path is made again.
    static void CreateWithParents(const std::filesystem::path& path)
    {
        for (int attempt = 1;; ++attempt) {
            std::error_code error;
            std::filesystem::create_directories(path, error);
            if (!error)
                return;
            if (attempt == 5)
                throw std::filesystem::filesystem_error("cannot make the test folder", path, error);
        }
    }

    std::string m_path;
    pid_t m_owner = 0;
};

#endif

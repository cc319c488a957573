// The test program's scratch folder, held for the whole run.
#include "ScratchFolder.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The folder, and when it ends the empty folders above it that the build
// gave the tests (QUILLET_TEST_ROOT, the program's, and the build's
// quillet-test-* above that), so that a whole run leaves /tmp as it was.
class ProgramScratch
{
public:
    ProgramScratch()
    {
        const char* root = std::getenv("QUILLET_TEST_ROOT");
        if (root != nullptr && root[0] != '\0') {
            m_root = root;
            m_folder = ScratchFolder::Fresh(m_root / std::to_string(::getpid()));
        } else {
            m_folder = ScratchFolder::Fresh(fs::temp_directory_path() / ("quillet-test-" + std::to_string(::getpid())));
        }
    }
    ~ProgramScratch()
    {
        const bool owned = m_folder.OwnedHere();
        m_folder = ScratchFolder();   // removes it, unless it is to be kept
        if (!owned || m_root.empty() || ScratchFolder::KeepWanted())
            return;
        // remove() takes only an empty folder, so one still in use by
        // another program stays.
        std::error_code ignored;
        fs::remove(m_root, ignored);
        const fs::path build = m_root.parent_path();
        if (build.filename().string().rfind("quillet-test-", 0) == 0)
            fs::remove(build, ignored);
    }
    ProgramScratch(const ProgramScratch&) = delete;
    ProgramScratch& operator=(const ProgramScratch&) = delete;

    const std::string& Path() const { return m_folder.Path(); }

private:
    fs::path m_root;
    ScratchFolder m_folder;
};

} // namespace

std::string TestScratchDirectory()
{
    static const ProgramScratch scratch;
    return scratch.Path();
}

// JoinPath and ParentPath with any base, relative path and separator.
//
// Input: the separator, the base (zero-ended), then the relative path.
#include "FuzzInput.h"
#include "TextRoutines.h"

namespace {

constexpr int MaxLevels = 4;
constexpr size_t UpStep = 4;   // separator, "..", separator

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const char separator = static_cast<char>(input.Byte());
    const std::string base = input.Text();
    const std::string relative = input.Rest();

    // Going up from what a join gives, and from the base, step by step:
    // every step stays within what the path held plus one more "..".
    std::string path = JoinPath(base, relative, separator);
    for (int level = 0; level < MaxLevels; ++level) {
        const size_t before = path.size();
        ParentPath(path, separator);
        FUZZ_CHECK(path.size() <= before + UpStep);
    }
    std::string parent = base;
    ParentPath(parent, separator);
    FUZZ_CHECK(parent.size() <= base.size() + UpStep);
    return 0;
}

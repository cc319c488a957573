// The host's language file reader with any file contents: a file is read
// or refused with a LanguageFileError; nothing else may come out of it.
#include "FuzzInput.h"
#include "LanguageFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const size_t required = input.Byte();
    const std::string contents = input.Rest();
    try {
        const std::vector<std::string> messages = ParseLanguageText(contents, "fuzz.lng", required);
        FUZZ_CHECK(messages.size() >= required);
        for (const std::string& text : messages)
            FUZZ_CHECK(text.find('\n') == std::string::npos);
    } catch (const LanguageFileError& error) {
        FUZZ_CHECK(error.Path() == "fuzz.lng");
        FUZZ_CHECK(!error.Reason().empty());
    }
    return 0;
}

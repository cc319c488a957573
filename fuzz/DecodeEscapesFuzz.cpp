// DecodeEscapes with any text and any escape character.
//
// Input: the escape character, then the text.
#include "FuzzInput.h"
#include "SpecialData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const char escape = static_cast<char>(input.Byte());
    const std::string text = input.Rest();
    const std::string decoded = DecodeEscapes(text, escape);
    // Every escape takes at least one byte of the text and gives at most one.
    FUZZ_CHECK(decoded.size() <= text.size());
    if (text.find(escape) == std::string::npos)
        FUZZ_CHECK(decoded == text);
    return 0;
}

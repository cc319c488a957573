// FormatText with any format and any arguments of every kind.
//
// Input: the format (zero-ended), then per argument a kind byte and four
// value bytes; text kinds take their text from the input. Widths stay
// below 2^12: callers write small widths, and a width of billions is an
// allocation of that size, not a fault of the engine. For the same reason
// a format with a "*" width gets numbers only (a text's width would be its
// address).
#include <deque>
#include <vector>

#include "FormatText.h"
#include "FuzzInput.h"

namespace {

constexpr size_t MaxArguments = 16;
constexpr uint32_t WidthMask = 0xFFF;
constexpr size_t MaxWidthDigits = 3;

bool HasLongWidth(const std::string& format)
{
    size_t run = 0;
    for (char c : format) {
        run = (c >= '0' && c <= '9') ? run + 1 : 0;
        if (run > MaxWidthDigits)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const std::string format = input.Text();
    if (HasLongWidth(format))
        return 0;

    std::deque<std::string> texts;               // stable addresses for the arguments
    std::deque<std::vector<unsigned char>> counted;
    std::vector<FormatArg> args;
    const size_t count = input.Byte() % (MaxArguments + 1);
    const uint8_t kinds = format.find('*') == std::string::npos ? 7 : 3;
    for (size_t index = 0; index < count; ++index) {
        const uint8_t kind = input.Byte() % kinds;
        const uint32_t value = input.Word() & WidthMask;
        switch (kind) {
        case 0:
            args.emplace_back(static_cast<int32_t>(value) - static_cast<int32_t>(WidthMask / 2));
            break;
        case 1:
            args.push_back(FormatArg::FromPointer(reinterpret_cast<const void*>(static_cast<uintptr_t>(value))));
            break;
        case 2:
            args.emplace_back(static_cast<char>(value));
            break;
        case 3: {
            std::string text = input.Text().substr(0, 255);
            std::vector<unsigned char> bytes(1, static_cast<unsigned char>(text.size()));
            bytes.insert(bytes.end(), text.begin(), text.end());
            counted.push_back(std::move(bytes));
            args.push_back(FormatArg::FromCountedText(counted.back().data()));
            break;
        }
        case 4:
            texts.push_back(input.Text());
            args.emplace_back(texts.back().c_str());
            break;
        case 5:
            texts.push_back(input.Text());
            args.emplace_back(texts.back());
            break;
        default:
            args.emplace_back(static_cast<const char*>(nullptr));
            break;
        }
    }

    const std::string output = FormatText(format.c_str(), args.data(), static_cast<int>(args.size()));
    // Without a conversion the format is copied as it is.
    if (format.find('%') == std::string::npos)
        FUZZ_CHECK(output == format);
    return 0;
}

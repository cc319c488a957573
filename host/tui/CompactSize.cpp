// A size in a column.
#include "CompactSize.h"

std::string CompactSize(uint64_t size, int width)
{
    static const char Units[] = {'K', 'M', 'G', 'T', 'P', 'E'};
    if (width <= 0)
        return std::string();
    std::string text = std::to_string(size);
    if (static_cast<int>(text.size()) <= width)
        return text;
    for (char unit : Units) {
        // Rounded to the nearest unit, without overflow near the top.
        size = (size >> 10) + ((size >> 9) & 1);
        text = std::to_string(size) + unit;
        if (static_cast<int>(text.size()) <= width)
            return text;
    }
    return std::string(width, '#');
}

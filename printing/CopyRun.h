#pragma once

#include <cstdint>
#include <cstring>

// CopyRun - copies a run of a short line. The runs are a few dozen bytes,
// for which the library's memcpy, with its dispatch on size and alignment,
// costs more than moving 8 bytes at a time and the last 8 (or 4) once more,
// overlapping; nothing beyond the run is read. The empty asm keeps the
// compiler from turning the loop back into a call of memcpy.
inline void CopyRun(char* target, const char* source, uint32_t count)
{
    if (count >= 8) {
        const char* const lastSource = source + count - 8;
        char* const lastTarget = target + count - 8;
        for (; source < lastSource; source += 8, target += 8) {
            __asm__("" : "+r"(target));
            std::memcpy(target, source, 8);
        }
        std::memcpy(lastTarget, lastSource, 8);
    } else if (count >= 4) {
        std::memcpy(target, source, 4);
        std::memcpy(target + count - 4, source + count - 4, 4);
    } else if (count > 0) {
        target[0] = source[0];
        target[count / 2] = source[count / 2];
        target[count - 1] = source[count - 1];
    }
}

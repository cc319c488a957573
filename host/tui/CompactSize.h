// A size in a column as two-panel file managers show one: all its digits
// when they fit, else the most precise of K, M, G, T, P and E (powers of
// 1024, rounded to the nearest) that fits with its unit; never a prefix of
// the digits.
#pragma once

#include <cstdint>
#include <string>

// The size in at most width cells; a column too narrow for any form is
// filled with '#'.
std::string CompactSize(uint64_t size, int width);

// Comparing printed documents byte for byte, with a difference shown where
// it starts in a form that can be read: what the print stream tests and the
// print source tests both need of a failed comparison.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "StoredDocuments.h"

namespace printcompare {

// Bytes shown so that a difference can be read (escaped as EscapedBytes
// does, on one line): only the first 600, then the size.
inline std::string Printable(const std::string& bytes)
{
    const size_t limit = 600;
    if (bytes.size() <= limit)
        return EscapedBytes(bytes, false);
    return EscapedBytes(bytes.substr(0, limit), false) + "... (" + std::to_string(bytes.size()) + " bytes)";
}

// Compares whole documents; a difference fails the test with the byte where
// it starts, both sizes and the bytes around it. what, when given, names
// the document in the failure.
inline void ExpectSameBytes(const std::string& actual, const std::string& expected, const std::string& what = "")
{
    if (actual == expected)
        return;
    size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    const size_t from = at < 40 ? 0 : at - 40;
    ADD_FAILURE() << (what.empty() ? "" : what + ": ") << "documents differ at byte " << at << " (sizes "
                  << actual.size() << " and " << expected.size()
                  << ")\n  actual:   " << Printable(actual.substr(from, 160))
                  << "\n  expected: " << Printable(expected.substr(from, 160));
}

} // namespace printcompare

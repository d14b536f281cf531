#pragma once

#include <algorithm>
#include <string_view>

#include "links/base/FoldTable.h"

namespace vantrel::test {

// The plain definition of PosTextFrom: every candidate start in order, every byte through the
// fold table. The reference the fast search is checked against.
inline int naivePosTextFrom(std::string_view pattern, std::string_view text, int offset) {
    if (pattern.empty() || text.empty()) return 0;
    const long last = static_cast<long>(text.size()) - static_cast<long>(pattern.size()) + 1;
    for (long p = std::max(offset, 1); p <= last; ++p) {
        bool match = true;
        for (std::size_t k = 0; k < pattern.size() && match; ++k) {
            match = foldByte(text[p - 1 + k]) == foldByte(pattern[k]);
        }
        if (match) return static_cast<int>(p);
    }
    return 0;
}

}  // namespace vantrel::test

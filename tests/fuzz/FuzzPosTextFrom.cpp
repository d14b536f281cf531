// The fast search against the plain definition: first byte the offset, then a pattern length,
// the pattern, and the rest as the text.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "FoldTable.h"
#include "GetLinks.h"

namespace {

int naivePos(std::string_view pattern, std::string_view text, int offset) {
    if (pattern.empty() || text.empty()) return 0;
    const long last = static_cast<long>(text.size()) - static_cast<long>(pattern.size()) + 1;
    for (long p = std::max(offset, 1); p <= last; ++p) {
        bool match = true;
        for (std::size_t k = 0; k < pattern.size() && match; ++k) {
            match = vantrel::foldByte(text[p - 1 + k]) == vantrel::foldByte(pattern[k]);
        }
        if (match) return static_cast<int>(p);
    }
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int offset = static_cast<int>(static_cast<std::int8_t>(data[0]));
    const std::size_t patternLength = std::min<std::size_t>(data[1] % 16, size - 2);
    const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::string_view pattern = rest.substr(0, patternLength);
    const std::string_view text = rest.substr(patternLength);
    if (PosTextFrom(pattern, text, offset) != naivePos(pattern, text, offset)) std::abort();
    return 0;
}

// The fast search against the plain definition: first byte the offset, then a pattern length,
// the pattern, and the rest as the text.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "links/GetLinks.h"
#include "tests/support/NaivePosTextFrom.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int offset = static_cast<int>(static_cast<std::int8_t>(data[0]));
    const std::size_t patternLength = std::min<std::size_t>(data[1] % 16, size - 2);
    const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::string_view pattern = rest.substr(0, patternLength);
    const std::string_view text = rest.substr(patternLength);
    if (PosTextFrom(pattern, text, offset) !=
        vantrel::test::naivePosTextFrom(pattern, text, offset))
        std::abort();
    return 0;
}

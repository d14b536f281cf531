// Every search kernel against the plain definition: first byte the offset, then a pattern
// length, the pattern, and the rest as the text.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "links/search/SearchKernel.h"
#include "tests/support/NaivePosTextFrom.h"
#include "tests/support/SupportedKernels.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto kernels = vantrel::test::kernelsUnderFuzz();
    if (size < 2) return 0;
    const int offset = static_cast<int>(static_cast<std::int8_t>(data[0]));
    const std::size_t patternLength = std::min<std::size_t>(data[1] % 16, size - 2);
    const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::string_view pattern = rest.substr(0, patternLength);
    const std::string_view text = rest.substr(patternLength);
    const int want = vantrel::test::naivePosTextFrom(pattern, text, offset);
    for (const vantrel::SearchKernel* kernel : kernels) {
        if (vantrel::posTextFromWith(*kernel, pattern, text, offset) != want) std::abort();
    }
    return 0;
}

#include "links/search/SearchKernelBuilds.h"

#include <immintrin.h>

#include "links/search/FoldedSearch.h"
#include "links/search/ValueEndSearch.h"

namespace vantrel {
namespace {
struct Avx512 {
    static constexpr std::size_t kWidth = 64;
    static __m512i splat(std::uint8_t b) { return _mm512_set1_epi8(static_cast<char>(b)); }
    static __m512i load(const std::uint8_t* p) { return _mm512_loadu_si512(p); }
    static __mmask64 eq(__m512i a, __m512i b) { return _mm512_cmpeq_epi8_mask(a, b); }
    static __mmask64 atMost(__m512i a, __m512i b) { return _mm512_cmple_epu8_mask(a, b); }
    static __mmask64 either(__mmask64 a, __mmask64 b) { return a | b; }
    static __mmask64 both(__mmask64 a, __mmask64 b) { return a & b; }
    static std::uint64_t mask(__mmask64 a) { return a; }
};
}  // namespace

std::size_t findAvx512(const std::uint8_t* text, const std::uint8_t* pattern, std::size_t length,
                       std::size_t from, std::size_t last) {
    return foldedFind<Avx512>(text, pattern, length, from, last);
}

std::size_t findValueEndAvx512(std::string_view page, std::size_t from, bool apostropheIsValue) {
    return vectorValueEnd<Avx512>(page, from, apostropheIsValue);
}

}  // namespace vantrel

#include "links/search/SearchKernelBuilds.h"

#include <immintrin.h>

#include "links/search/FoldedSearch.h"
#include "links/search/ValueEndSearch.h"

namespace vantrel {
namespace {
struct Avx2 {
    static constexpr std::size_t kWidth = 32;
    static __m256i splat(std::uint8_t b) { return _mm256_set1_epi8(static_cast<char>(b)); }
    static __m256i load(const std::uint8_t* p) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    static __m256i eq(__m256i a, __m256i b) { return _mm256_cmpeq_epi8(a, b); }
    // Unsigned a <= b in every lane.
    static __m256i atMost(__m256i a, __m256i b) {
        return _mm256_cmpeq_epi8(_mm256_min_epu8(a, b), a);
    }
    static __m256i either(__m256i a, __m256i b) { return _mm256_or_si256(a, b); }
    static __m256i both(__m256i a, __m256i b) { return _mm256_and_si256(a, b); }
    static unsigned mask(__m256i a) { return static_cast<unsigned>(_mm256_movemask_epi8(a)); }
};
}  // namespace

std::size_t findAvx2(const std::uint8_t* text, const std::uint8_t* pattern, std::size_t length,
                     std::size_t from, std::size_t last) {
    return foldedFind<Avx2>(text, pattern, length, from, last);
}

std::size_t findValueEndAvx2(std::string_view page, std::size_t from, bool apostropheIsValue) {
    return vectorValueEnd<Avx2>(page, from, apostropheIsValue);
}

}  // namespace vantrel

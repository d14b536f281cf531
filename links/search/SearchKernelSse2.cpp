#include "links/search/SearchKernelBuilds.h"

#include <emmintrin.h>

#include "links/search/FoldedSearch.h"
#include "links/search/ValueEndSearch.h"

namespace vantrel {
namespace {
struct Sse2 {
    static constexpr std::size_t kWidth = 16;
    static __m128i splat(std::uint8_t b) { return _mm_set1_epi8(static_cast<char>(b)); }
    static __m128i load(const std::uint8_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }
    static __m128i eq(__m128i a, __m128i b) { return _mm_cmpeq_epi8(a, b); }
    // Unsigned a <= b in every lane.
    static __m128i atMost(__m128i a, __m128i b) { return _mm_cmpeq_epi8(_mm_min_epu8(a, b), a); }
    static __m128i either(__m128i a, __m128i b) { return _mm_or_si128(a, b); }
    static __m128i both(__m128i a, __m128i b) { return _mm_and_si128(a, b); }
    static unsigned mask(__m128i a) { return static_cast<unsigned>(_mm_movemask_epi8(a)); }
};
}  // namespace

std::size_t findSse2(const std::uint8_t* text, const std::uint8_t* pattern, std::size_t length,
                     std::size_t from, std::size_t last) {
    return foldedFind<Sse2>(text, pattern, length, from, last);
}

std::size_t findValueEndSse2(std::string_view page, std::size_t from, bool apostropheIsValue) {
    return vectorValueEnd<Sse2>(page, from, apostropheIsValue);
}

}  // namespace vantrel

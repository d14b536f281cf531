#include "links/GetLinks.h"

#include <algorithm>
#include <climits>

#include "links/FoldedSearch.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include "links/WideFoldedSearch.h"
#endif

namespace vantrel {
namespace {

#if defined(__SSE2__)
struct Sse2 {
    static constexpr std::size_t kWidth = 16;
    static __m128i splat(std::uint8_t b) { return _mm_set1_epi8(static_cast<char>(b)); }
    static __m128i load(const std::uint8_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }
    static __m128i eq(__m128i a, __m128i b) { return _mm_cmpeq_epi8(a, b); }
    static __m128i either(__m128i a, __m128i b) { return _mm_or_si128(a, b); }
    static __m128i both(__m128i a, __m128i b) { return _mm_and_si128(a, b); }
    static unsigned mask(__m128i a) { return static_cast<unsigned>(_mm_movemask_epi8(a)); }
};

std::size_t findSse2(const std::uint8_t* text, const std::uint8_t* pattern, std::size_t length,
                     std::size_t from, std::size_t last) {
    return foldedFind<Sse2>(text, pattern, length, from, last);
}
#else
std::size_t findSse2(const std::uint8_t* text, const std::uint8_t* pattern, std::size_t length,
                     std::size_t from, std::size_t last) {
    return scalarFind(text, pattern, length, from, last);
}
#endif

using FindFunction = std::size_t (*)(const std::uint8_t*, const std::uint8_t*, std::size_t,
                                     std::size_t, std::size_t);

FindFunction chooseFind() {
#if defined(__x86_64__) || defined(__i386__)
    if (__builtin_cpu_supports("avx512bw")) return findAvx512;
    if (__builtin_cpu_supports("avx2")) return findAvx2;
#endif
    return findSse2;
}

}  // namespace
}  // namespace vantrel

int PosTextFrom(std::string_view pattern, std::string_view text, int offset) {
    // Positions are ints; a text beyond INT_MAX bytes is searched in its first INT_MAX bytes.
    const std::size_t textLength = std::min<std::size_t>(text.size(), INT_MAX);
    if (pattern.empty() || textLength == 0 || pattern.size() > textLength) return 0;
    const std::size_t last = textLength - pattern.size();
    const std::size_t from = offset < 1 ? 0 : static_cast<std::size_t>(offset) - 1;
    if (from > last) return 0;
    static const vantrel::FindFunction find = vantrel::chooseFind();
    const std::size_t at =
        find(reinterpret_cast<const std::uint8_t*>(text.data()),
             reinterpret_cast<const std::uint8_t*>(pattern.data()), pattern.size(), from, last);
    return at == vantrel::kNotFound ? 0 : static_cast<int>(at) + 1;
}

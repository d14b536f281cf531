#pragma once

// The folded search loops behind every SearchKernel row. Everything here has internal linkage,
// so each translation unit keeps the code compiled for its own instruction set.

#include <cstddef>
#include <cstdint>

#include "links/base/FoldTable.h"

namespace vantrel {
namespace {

inline constexpr std::size_t kNotFound = SIZE_MAX;

// The other byte of a byte's case pair, or the byte itself when it has none.
inline constexpr std::array<std::uint8_t, 256> kOtherCase = [] {
    std::array<std::uint8_t, 256> t{};
    for (int b = 0; b < 256; ++b) t[b] = static_cast<std::uint8_t>(b);
    for (int b = 0; b < 256; ++b) {
        if (kFoldTable[b] != b) {
            t[b] = kFoldTable[b];
            t[kFoldTable[b]] = static_cast<std::uint8_t>(b);
        }
    }
    return t;
}();

inline bool matchesAt(const std::uint8_t* at, const std::uint8_t* pattern, std::size_t length) {
    for (std::size_t k = 0; k < length; ++k) {
        if (at[k] != pattern[k] && kFoldTable[at[k]] != kFoldTable[pattern[k]]) return false;
    }
    return true;
}

inline std::size_t scalarFind(const std::uint8_t* text, const std::uint8_t* pattern,
                              std::size_t patternLength, std::size_t from, std::size_t last) {
    const std::uint8_t first = kFoldTable[pattern[0]];
    for (std::size_t i = from; i <= last; ++i) {
        if (kFoldTable[text[i]] == first && matchesAt(text + i, pattern, patternLength)) return i;
    }
    return kNotFound;
}

// Index of the first match starting in [from, last], where last = textLength - patternLength.
// Candidates are the starts whose first and last bytes fold like the pattern's; each is then
// verified in order, so the result is exactly that of the plain byte-by-byte definition.
template <class Vec>
std::size_t foldedFind(const std::uint8_t* text, const std::uint8_t* pattern,
                       std::size_t patternLength, std::size_t from, std::size_t last) {
    const std::size_t tail = patternLength - 1;
    const auto firstA = Vec::splat(pattern[0]);
    const auto firstB = Vec::splat(kOtherCase[pattern[0]]);
    const auto lastA = Vec::splat(pattern[tail]);
    const auto lastB = Vec::splat(kOtherCase[pattern[tail]]);
    auto candidates = [&](const std::uint8_t* at) -> std::uint64_t {
        const auto head = Vec::load(at);
        const auto end = Vec::load(at + tail);
        return Vec::mask(Vec::both(Vec::either(Vec::eq(head, firstA), Vec::eq(head, firstB)),
                                   Vec::either(Vec::eq(end, lastA), Vec::eq(end, lastB))));
    };
    // 64 bytes a step, so that the loads of one vector overlap the compares of the next.
    constexpr std::size_t kStep = 64;
    std::size_t i = from;
    for (; i + kStep - 1 <= last; i += kStep) {
        std::uint64_t mask = 0;
        for (std::size_t lane = 0; lane < kStep / Vec::kWidth; ++lane) {
            mask |= candidates(text + i + lane * Vec::kWidth) << (lane * Vec::kWidth);
        }
        while (mask != 0) {
            const std::size_t candidate = i + static_cast<std::size_t>(__builtin_ctzll(mask));
            if (matchesAt(text + candidate + 1, pattern + 1, tail)) return candidate;
            mask &= mask - 1;
        }
    }
    for (; i + Vec::kWidth - 1 <= last; i += Vec::kWidth) {
        for (std::uint64_t mask = candidates(text + i); mask != 0; mask &= mask - 1) {
            const std::size_t candidate = i + static_cast<std::size_t>(__builtin_ctzll(mask));
            if (matchesAt(text + candidate + 1, pattern + 1, tail)) return candidate;
        }
    }
    return i <= last ? scalarFind(text, pattern, patternLength, i, last) : kNotFound;
}

}  // namespace
}  // namespace vantrel

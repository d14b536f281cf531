#pragma once

// The byte work behind the list of unique addresses: folding, comparing and moving addresses a
// word or a block at a time.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace vantrel {

inline constexpr std::uint64_t kOnes = 0x0101010101010101ull;

// Upper-cases the ASCII letters of eight bytes at once; other bytes, 0x80 up included, stay.
inline std::uint64_t foldAsciiWord(std::uint64_t word) {
    const std::uint64_t low = word & (0x7F * kOnes);
    const std::uint64_t atLeastA = low + (0x80 - 'a') * kOnes;
    const std::uint64_t aboveZ = low + (0x80 - 'z' - 1) * kOnes;
    const std::uint64_t lower = atLeastA & ~aboveZ & ~word & (0x80 * kOnes);
    return word ^ (lower >> 2);
}

// The first `count` bytes (at most eight) as a word, zero above them.
inline std::uint64_t loadWord(const char* bytes, std::size_t count) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, count);
    return word;
}

template <class T>
inline T loadAs(const char* bytes) {
    T value{};
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

template <class T>
inline void storeAs(char* bytes, const T& value) {
    std::memcpy(bytes, &value, sizeof value);
}

struct SixteenBytes {
    std::uint64_t low, high;
};

// Where four sixteen-byte blocks begin that cover 16 to 64 bytes between them, overlapping when
// fewer: the addresses run to some fifty bytes, and a loop over them ends on a guess of their
// length, one that the processor often gets wrong.
struct FourBlocks {
    std::size_t second, third, last;
};

inline FourBlocks fourBlocksOf(std::size_t count) {
    return {std::min<std::size_t>(16, count - 16), std::min<std::size_t>(32, count - 16),
            count - 16};
}

// Inlined: a call per duplicate cost more than the compare of two blocks in the same case.
[[gnu::always_inline]] inline bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
    const std::size_t size = a.size();
    if (b.size() != size) return false;
    if (size < 8)
        return foldAsciiWord(loadWord(a.data(), size)) == foldAsciiWord(loadWord(b.data(), size));
    // Most repeated addresses come in the same case: their bytes are simply equal.
    if (size >= 16 && size <= 64) {
        const FourBlocks at = fourBlocksOf(size);
        // The bits in which the two blocks at `k` differ.
        const auto differentBits = [&](std::size_t k) {
            const auto blockA = loadAs<SixteenBytes>(a.data() + k);
            const auto blockB = loadAs<SixteenBytes>(b.data() + k);
            return (blockA.low ^ blockB.low) | (blockA.high ^ blockB.high);
        };
        if ((differentBits(0) | differentBits(at.second) | differentBits(at.third) |
             differentBits(at.last)) == 0) {
            return true;
        }
    }
    // Otherwise word by word, folding only the words that differ.
    const auto differ = [&](std::size_t at) {
        const auto wordA = loadAs<std::uint64_t>(a.data() + at),
                   wordB = loadAs<std::uint64_t>(b.data() + at);
        return wordA != wordB && foldAsciiWord(wordA) != foldAsciiWord(wordB);
    };
    for (std::size_t at = 0; at + 8 < size; at += 8) {
        if (differ(at)) return false;
    }
    // The last eight bytes, overlapping those compared before.
    return !differ(size - 8);
}

// Copies `count` bytes from `from` to `to`, which lies below it or apart from it, a word or two
// at a time: the addresses copied run to some fifty bytes, where a call to memmove costs about
// as much as the copy. Each load comes before any store that could reach its bytes.
inline void copyDown(char* to, const char* from, std::size_t count) {
    if (count >= 16 && count <= 64) {
        const FourBlocks at = fourBlocksOf(count);
        const auto first = loadAs<SixteenBytes>(from);
        const auto second = loadAs<SixteenBytes>(from + at.second);
        const auto third = loadAs<SixteenBytes>(from + at.third);
        const auto last = loadAs<SixteenBytes>(from + at.last);
        storeAs(to, first);
        storeAs(to + at.second, second);
        storeAs(to + at.third, third);
        storeAs(to + at.last, last);
    } else if (count >= 16) {
        const auto last = loadAs<SixteenBytes>(from + count - 16);
        for (std::size_t at = 0; at + 16 < count; at += 16)
            storeAs(to + at, loadAs<SixteenBytes>(from + at));
        storeAs(to + count - 16, last);
    } else if (count >= 8) {
        const auto first = loadAs<std::uint64_t>(from),
                   last = loadAs<std::uint64_t>(from + count - 8);
        storeAs(to, first);
        storeAs(to + count - 8, last);
    } else if (count >= 4) {
        const auto first = loadAs<std::uint32_t>(from),
                   last = loadAs<std::uint32_t>(from + count - 4);
        storeAs(to, first);
        storeAs(to + count - 4, last);
    } else {
        for (std::size_t at = 0; at < count; ++at) to[at] = from[at];
    }
}

}  // namespace vantrel

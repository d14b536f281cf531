#pragma once

#include <array>
#include <cstdint>

namespace vantrel {

// The byte classes that cut a picture address out of a page: value bytes make up the address,
// a quote or an end byte ends it.
enum class ByteClass : std::uint8_t { Value, Quote, End };

// Every byte up to this one (controls and the space, the exclamation mark too) is an end byte.
inline constexpr std::uint8_t kLastLowEndByte = 0x21;
// The end bytes above it: number sign, less-than, greater-than, grave accent and 0xFF.
inline constexpr std::array<std::uint8_t, 5> kHighEndBytes = {0x23, 0x3C, 0x3E, 0x60, 0xFF};

inline constexpr std::array<ByteClass, 256> kByteClass = [] {
    std::array<ByteClass, 256> t{};
    for (int b = 0; b < 256; ++b) t[b] = b <= kLastLowEndByte ? ByteClass::End : ByteClass::Value;
    for (const std::uint8_t b : kHighEndBytes) t[b] = ByteClass::End;
    t['"'] = t['\''] = ByteClass::Quote;
    return t;
}();

// Internal linkage: the kernels' translation units are compiled for other instruction sets, and
// the linker must not hand one of their copies to code that runs anywhere.
namespace {

inline constexpr ByteClass classOf(char c) { return kByteClass[static_cast<std::uint8_t>(c)]; }

// Whether `c` ends a value; inside a double-quoted value the apostrophe belongs to a file name.
inline constexpr bool endsValue(char c, bool apostropheIsValue) {
    const ByteClass kind = classOf(c);
    return kind == ByteClass::End ||
           (kind == ByteClass::Quote && !(apostropheIsValue && c == '\''));
}

}  // namespace

}  // namespace vantrel

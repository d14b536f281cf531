#pragma once

#include <array>
#include <cstdint>

namespace vantrel {

// Windows-1251 capitals for its lower-case letters; every other byte maps to itself.
inline constexpr std::array<std::uint8_t, 256> kFoldTable = [] {
    std::array<std::uint8_t, 256> t{};
    for (int b = 0; b < 256; ++b) t[b] = static_cast<std::uint8_t>(b);
    for (int b = 'a'; b <= 'z'; ++b) t[b] = static_cast<std::uint8_t>(b - 0x20);
    for (int b = 0xE0; b <= 0xFF; ++b) t[b] = static_cast<std::uint8_t>(b - 0x20);
    constexpr std::uint8_t pairs[][2] = {
        // lower, capital
        {0x90, 0x80}, {0x83, 0x81}, {0x9A, 0x8A}, {0x9C, 0x8C}, {0x9D, 0x8D},
        {0x9E, 0x8E}, {0x9F, 0x8F}, {0xA2, 0xA1}, {0xBC, 0xA3}, {0xB4, 0xA5},
        {0xB8, 0xA8}, {0xBA, 0xAA}, {0xBF, 0xAF}, {0xB3, 0xB2}, {0xBE, 0xBD},
    };
    for (const auto& p : pairs) t[p[0]] = p[1];
    return t;
}();

inline std::uint8_t foldByte(char c) { return kFoldTable[static_cast<std::uint8_t>(c)]; }

}  // namespace vantrel

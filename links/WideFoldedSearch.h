#pragma once

#include <cstddef>
#include <cstdint>

namespace vantrel {

// The folded search built for wider vector units, each in a translation unit of its own
// (FoldedSearchAvx2.cpp, FoldedSearchAvx512.cpp); call one only where the CPU has the unit.
std::size_t findAvx2(const std::uint8_t* text, const std::uint8_t* pattern, std::size_t length,
                     std::size_t from, std::size_t last);
std::size_t findAvx512(const std::uint8_t* text, const std::uint8_t* pattern, std::size_t length,
                       std::size_t from, std::size_t last);

}  // namespace vantrel

#pragma once

#include <cstddef>
#include <cstdint>

namespace vantrel {

// The folded search built for the wider vector units of x86 CPUs, each in a translation unit
// compiled for its unit alone (FoldedSearchAvx2.cpp, FoldedSearchAvx512.cpp, built on x86 only);
// call one only where the CPU has the unit.
std::size_t findAvx2(const std::uint8_t* text, const std::uint8_t* pattern, std::size_t length,
                     std::size_t from, std::size_t last);
std::size_t findAvx512(const std::uint8_t* text, const std::uint8_t* pattern, std::size_t length,
                       std::size_t from, std::size_t last);

}  // namespace vantrel

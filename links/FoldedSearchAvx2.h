#pragma once

#include <cstddef>
#include <cstdint>

namespace vantrel {

// The AVX2 build of the folded search (FoldedSearchAvx2.cpp); call it only where the CPU has AVX2.
std::size_t findAvx2(const std::uint8_t* text, const std::uint8_t* pattern, std::size_t length,
                     std::size_t from, std::size_t last);

}  // namespace vantrel

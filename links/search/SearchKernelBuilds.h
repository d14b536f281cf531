#pragma once

// The loops of the vector SearchKernel rows, each pair built in a translation unit compiled for
// its own instruction set (x86 only). Call them only where SearchKernels.cpp finds the unit.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vantrel {

std::size_t findSse2(const std::uint8_t* text, const std::uint8_t* pattern, std::size_t length,
                     std::size_t from, std::size_t last);
std::size_t findValueEndSse2(std::string_view page, std::size_t from, bool apostropheIsValue);

std::size_t findAvx2(const std::uint8_t* text, const std::uint8_t* pattern, std::size_t length,
                     std::size_t from, std::size_t last);
std::size_t findValueEndAvx2(std::string_view page, std::size_t from, bool apostropheIsValue);

std::size_t findAvx512(const std::uint8_t* text, const std::uint8_t* pattern, std::size_t length,
                       std::size_t from, std::size_t last);
std::size_t findValueEndAvx512(std::string_view page, std::size_t from, bool apostropheIsValue);

}  // namespace vantrel

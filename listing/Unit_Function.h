#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The right-most `count` bytes of `text`: the whole text when count reaches its length.
std::string RightPart(std::string_view text, std::uint16_t count);

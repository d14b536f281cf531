#include "listing/Unit_Function.h"

std::string RightPart(std::string_view text, std::uint16_t count) {
    return std::string(count >= text.size() ? text : text.substr(text.size() - count));
}

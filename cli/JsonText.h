#pragma once

#include <string>
#include <string_view>

namespace vantrel {

// Appends `bytes` to `out` as a JSON string, quotes included: " and \ escaped, control bytes
// as \b \f \n \r \t or \u00XX, and each byte that is no part of a valid UTF-8 sequence (overlong
// forms, surrogates and values past U+10FFFF included) as U+FFFD. Returns whether any byte was
// replaced, so that the caller can say the string is not the original.
bool appendJsonString(std::string& out, std::string_view bytes);

}  // namespace vantrel

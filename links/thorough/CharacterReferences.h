#pragma once

#include <string>
#include <string_view>

namespace vantrel {

// Appends `value`, an attribute value as it stands in the page, to `out` with its character
// references decoded as the HTML standard decodes them in attribute values: named references
// from the standard's table (a name without ";" only where no letter, digit or "=" follows),
// decimal and hexadecimal ones, with the standard's replacements for NUL, surrogates, values
// beyond Unicode and the C1 range. A NUL byte in the value becomes U+FFFD as well. Text is UTF-8.
void appendAttributeValue(std::string_view value, std::string& out);

// Appends the UTF-8 form of `codePoint` (at most U+10FFFF) to `out`.
void appendUtf8(char32_t codePoint, std::string& out);

}  // namespace vantrel

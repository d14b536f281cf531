#pragma once

// ASCII character tests and case folding for the parts of the web's formats (HTTP headers,
// charset labels, HTML markup, URLs) whose syntax is ASCII: every other byte, 0x80 up included,
// is no letter, digit or white space here and folds to itself.

#include <cstddef>
#include <string_view>

namespace vantrel {

constexpr char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c; }
constexpr bool isAsciiAlpha(char c) { return lowerAscii(c) >= 'a' && lowerAscii(c) <= 'z'; }
constexpr bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool isAsciiHexDigit(char c) {
    return isAsciiDigit(c) || (lowerAscii(c) >= 'a' && lowerAscii(c) <= 'f');
}
constexpr bool isAsciiAlphanumeric(char c) { return isAsciiAlpha(c) || isAsciiDigit(c); }
// The HTML standard's ASCII white space: tab, line feed, form feed, carriage return, space.
constexpr bool isAsciiWhite(char c) {
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// Whether `text`, its ASCII letters folded to lower case, equals `lower` (given in lower case).
constexpr bool equalsAsciiNoCase(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (lowerAscii(text[i]) != lower[i]) return false;
    }
    return true;
}

// Whether `text` begins with `lowerPrefix` (given in lower case), ASCII letter case ignored.
constexpr bool startsWithAsciiNoCase(std::string_view text, std::string_view lowerPrefix) {
    return text.size() >= lowerPrefix.size() &&
           equalsAsciiNoCase(text.substr(0, lowerPrefix.size()), lowerPrefix);
}

}  // namespace vantrel

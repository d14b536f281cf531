#include "links/thorough/CharacterReferences.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "links/base/AsciiText.h"

namespace vantrel {
namespace {

struct NamedReference {
    std::string_view name;  // without the leading "&"
    std::string_view text;
};

constexpr NamedReference kNamedReferences[] = {
#include "links/thorough/NamedCharacterReferences.inc"
};

constexpr std::size_t kLongestName = 32;
constexpr char32_t kReplacement = 0xFFFD;

// What the standard puts in place of numeric references into the C1 range (windows-1252).
constexpr std::array<char32_t, 32> kC1Replacements = {
    0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178,
};

const NamedReference* findNamed(std::string_view name) {
    const auto* end = std::end(kNamedReferences);
    const auto* found = std::lower_bound(
        std::begin(kNamedReferences), end, name,
        [](const NamedReference& entry, std::string_view key) { return entry.name < key; });
    return found != end && found->name == name ? found : nullptr;
}

int hexValue(char c) {
    if (isAsciiDigit(c)) return c - '0';
    return lowerAscii(c) - 'a' + 10;
}

// Decodes the reference after the "&" at `value[at]`; returns the index just after it, or `at`
// (nothing consumed) when the text there is no reference and the "&" stands for itself.
std::size_t decodeReference(std::string_view value, std::size_t at, std::string& out) {
    std::size_t i = at + 1;
    if (i < value.size() && value[i] == '#') {
        ++i;
        const bool hex = i < value.size() && lowerAscii(value[i]) == 'x';
        if (hex) ++i;
        const std::size_t digits = i;
        std::uint32_t number = 0;
        bool tooBig = false;
        for (; i < value.size() && (hex ? isAsciiHexDigit(value[i]) : isAsciiDigit(value[i]));
             ++i) {
            number = number * (hex ? 16 : 10) + static_cast<std::uint32_t>(hexValue(value[i]));
            if (number > 0x10FFFF) {
                tooBig = true;
                number = 0x110000;  // stays beyond Unicode however many digits follow
            }
        }
        if (i == digits) return at;
        if (i < value.size() && value[i] == ';') ++i;
        char32_t codePoint = number;
        if (tooBig || number == 0 || (number >= 0xD800 && number <= 0xDFFF)) {
            codePoint = kReplacement;
        } else if (number >= 0x80 && number <= 0x9F) {
            codePoint = kC1Replacements[number - 0x80];
        }
        appendUtf8(codePoint, out);
        return i;
    }
    std::size_t run = i;
    while (run < value.size() && run - i < kLongestName && isAsciiAlphanumeric(value[run])) ++run;
    if (run == i) return at;
    if (run < value.size() && value[run] == ';') {
        if (const NamedReference* whole = findNamed(value.substr(i, run + 1 - i))) {
            out.append(whole->text);
            return run + 1;
        }
    }
    // Only legacy names stand without ";", and in an attribute only before a byte that cannot
    // continue a name (so "?a=1&copy=2" keeps its parameter).
    for (std::size_t end = run; end > i; --end) {
        if (const NamedReference* legacy = findNamed(value.substr(i, end - i))) {
            if (end < value.size() && (isAsciiAlphanumeric(value[end]) || value[end] == '=')) {
                return at;
            }
            out.append(legacy->text);
            return end;
        }
    }
    return at;
}

}  // namespace

void appendUtf8(char32_t codePoint, std::string& out) {
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

void appendAttributeValue(std::string_view value, std::string& out) {
    std::size_t at = 0;
    while (at < value.size()) {
        const std::size_t special = value.find_first_of(std::string_view("&\0", 2), at);
        if (special == std::string_view::npos) {
            out.append(value.substr(at));
            return;
        }
        out.append(value.substr(at, special - at));
        if (value[special] == '\0') {
            appendUtf8(kReplacement, out);
            at = special + 1;
            continue;
        }
        const std::size_t next = decodeReference(value, special, out);
        if (next == special) {
            out.push_back('&');
            at = special + 1;
        } else {
            at = next;
        }
    }
}

}  // namespace vantrel

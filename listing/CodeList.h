#pragma once

#include <array>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class CodeFormat { NoStyle, Html, Ubb, Markdown, BbcodeLinked };

// One line of code for `address`, copied unchanged into its template. An empty link selects the
// forms without a link; any other text, a lone space included, is a link. Html and Markdown use
// the title; BbcodeLinked links the picture to itself and reads neither title nor link.
std::string FormatCodeLine(std::string_view address, CodeFormat format, std::string_view title,
                           std::string_view link);

// The most bytes that `lines` code lines of any format take for addresses of `addressBytes` in
// all, each with a title and a link of `titleBytes` and `linkBytes` (a format may write its
// address twice).
constexpr std::size_t longestCodeLines(std::size_t lines, std::size_t addressBytes,
                                       std::size_t titleBytes, std::size_t linkBytes) {
    return 2 * addressBytes + lines * (titleBytes + linkBytes + 67);
}

// Whether the format is forum code in square brackets, where a bracket in an address could end
// the tag and start another.
bool usesSquareBrackets(CodeFormat format);

// `address` with each [ and ] percent-encoded (%5B, %5D): the same resource, but no longer able to
// close a forum tag. Meant for addresses that come from a page, before a square-bracket format.
std::string withBracketsEncoded(std::string_view address);

// Whether `line` ends with `suffix`, ASCII letters compared without case (bytes from 0x80 exact).
bool hasSuffix(std::string_view line, std::string_view suffix);

// The code lines for the source lines that pass the suffix test (all of them without a suffix),
// in source order, duplicates and blank lines kept, appended to `lines`. `Lines` and `Source`:
// any list of byte strings, such as a caller's own that keeps its lines in one buffer and has
// made room for them.
template <class Lines, class Source>
void appendCodeList(Lines& lines, const Source& source, std::optional<std::string_view> suffix,
                    CodeFormat format, std::string_view title, std::string_view link) {
    for (const std::string_view address : source) {
        if (suffix && !hasSuffix(address, *suffix)) continue;
        lines.push_back(FormatCodeLine(address, format, title, link));
    }
}

// The same, as a string for each line.
template <class Source = std::vector<std::string>>
std::vector<std::string> BuildCodeList(const Source& source, std::optional<std::string_view> suffix,
                                       CodeFormat format, std::string_view title,
                                       std::string_view link) {
    std::vector<std::string> lines;
    lines.reserve(std::size(source));
    appendCodeList(lines, source, suffix, format, title, link);
    return lines;
}

// The file-type filters, left to right as the window shows them.
struct ImageFilter {
    std::string_view key;  // what the command line calls it
    std::optional<std::string_view> suffix;
};

inline constexpr std::array<ImageFilter, 6> kImageFilters = {{
    {"all", std::nullopt},
    {"jpg", ".jpg"},
    {"jpeg", ".jpeg"},
    {"gif", ".gif"},
    {"png", ".png"},
    {"bmp", ".bmp"},
}};

// The code formats: the window's three, left to right, then those of the command line.
struct CodeFormatChoice {
    std::string_view key;  // what the command line calls it
    CodeFormat format;
};

inline constexpr std::array<CodeFormatChoice, 5> kCodeFormats = {{
    {"plain", CodeFormat::NoStyle},
    {"html", CodeFormat::Html},
    {"ubb", CodeFormat::Ubb},
    {"markdown", CodeFormat::Markdown},
    {"bbcode-linked", CodeFormat::BbcodeLinked},
}};

// The filter row of `key`, looked up while compiling: a key that no row has does not compile.
consteval const ImageFilter& imageFilter(std::string_view key) {
    for (const ImageFilter& filter : kImageFilters) {
        if (filter.key == key) return filter;
    }
    throw "no image filter has this key";
}

#pragma once

#include <array>
#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "listing/CodeTemplate.h"
#include "listing/FilterList.h"

enum class CodeFormat { NoStyle, Html, Ubb, Markdown, BbcodeLinked };

// One line of code for `address`, copied unchanged into its template. An empty link selects the
// forms without a link; any other text, a lone space included, is a link. Html and Markdown use
// the title; BbcodeLinked links the picture to itself and reads neither title nor link.
std::string FormatCodeLine(std::string_view address, CodeFormat format, std::string_view title,
                           std::string_view link);

namespace vantrel {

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

// The most bytes that `lines` code lines of any format take for addresses of `addressBytes` in
// all, each with a title and a link of `titleBytes` and `linkBytes` (a format may write its
// address twice).
constexpr std::size_t longestCodeLines(std::size_t lines, std::size_t addressBytes,
                                       std::size_t titleBytes, std::size_t linkBytes) {
    return 2 * addressBytes + lines * (titleBytes + linkBytes + 67);
}

// `address` with each [ and ] percent-encoded (%5B, %5D): the same resource, but no longer able to
// close a forum tag.
std::string withBracketsEncoded(std::string_view address);

// Where the addresses of a list come from. A page's are the page author's, who could end a forum
// tag with a bracket in one; the user's own are written as given.
enum class AddressOrigin { Page, User };

// What each line of a code list is: one of the formats, or a template of the user's, with the
// title and link they read.
class CodeStyle {
public:
    CodeStyle(CodeFormat format, std::string title, std::string link);
    CodeStyle(CodeTemplate codeTemplate, std::string title, std::string link);

    // Whether the code is forum code in square brackets, where a bracket in an address could end
    // the tag and start another.
    bool usesSquareBrackets() const { return m_squareBrackets; }

    // The code of `address` as line `number` of the list, counted from 1 (templates show it). A
    // page's address has its brackets encoded first in code in square brackets.
    std::string line(std::string_view address, AddressOrigin origin, std::size_t number) const;

private:
    std::variant<CodeFormat, CodeTemplate> m_code;
    std::string m_title, m_link;
    bool m_squareBrackets;
};

// Appends to `lines` the code of each address of `source` that `filter` keeps, in source order,
// duplicates and blank lines kept, numbered on from `numbered`; returns how many it appended.
// `Lines` and `Source`: any list of byte strings, such as a caller's own that keeps its lines in
// one buffer and has made room for them.
template <class Lines, class Source>
std::size_t appendCodeList(Lines& lines, const Source& source, const FilterList& filter,
                           const CodeStyle& style, AddressOrigin origin, std::size_t numbered = 0) {
    std::size_t appended = 0;
    for (const std::string_view address : source) {
        if (!filter.passes(address)) continue;
        lines.push_back(style.line(address, origin, numbered + ++appended));
    }
    return appended;
}

}  // namespace vantrel

// The same, as a string for each line, numbered from 1.
template <class Source = std::vector<std::string>>
std::vector<std::string> BuildCodeList(const Source& source, const vantrel::FilterList& filter,
                                       const vantrel::CodeStyle& style,
                                       vantrel::AddressOrigin origin) {
    std::vector<std::string> lines;
    lines.reserve(std::size(source));
    vantrel::appendCodeList(lines, source, filter, style, origin);
    return lines;
}

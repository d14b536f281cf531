#include "GetLinks.h"

#include <array>
#include <cstdint>
#include <unordered_set>

#include "PageBase.h"

namespace vantrel {
namespace {

constexpr std::size_t kShortestValue = 9;

enum class ByteClass : std::uint8_t { Value, Quote, End };

constexpr std::array<ByteClass, 256> kByteClass = [] {
    std::array<ByteClass, 256> t{};
    for (int b = 0; b < 256; ++b) t[b] = ByteClass::Value;
    for (int b = 0x00; b <= 0x21; ++b) t[b] = ByteClass::End;
    for (int b : {0x23, 0x3C, 0x3E, 0x60, 0xFF}) t[b] = ByteClass::End;
    t[0x22] = t[0x27] = ByteClass::Quote;
    return t;
}();

ByteClass classOf(char c) { return kByteClass[static_cast<std::uint8_t>(c)]; }

bool isOpeningByte(char c) {
    switch (c) {
        case ' ': case '\t': case '\r': case '\n': case '\f': case '\\': case '"': case '\'':
            return true;
        default:
            return false;
    }
}

struct Cut {
    std::string_view value;
    std::size_t end;  // 0-based index of the byte that ended the value, or the page size
};

// Cuts the value that starts at `from` (just after "src=").
Cut cutValue(std::string_view page, std::size_t from) {
    std::size_t start = from;
    char opener = 0;
    for (; start < page.size() && isOpeningByte(page[start]); ++start) {
        if (page[start] == '"' || page[start] == '\'') opener = page[start];
    }
    std::size_t end = start;
    for (; end < page.size(); ++end) {
        const ByteClass kind = classOf(page[end]);
        if (kind == ByteClass::Value) continue;
        // Inside a double-quoted value an apostrophe is part of a file name; a double quote
        // always ends the value, so no address can leave its attribute.
        if (kind == ByteClass::Quote && opener == '"' && page[end] == '\'') continue;
        break;
    }
    std::size_t valueEnd = end;
    // Pages put markup inside script strings (src=\"...\"); the backslash belongs to the quote.
    if (end < page.size() && classOf(page[end]) == ByteClass::Quote && valueEnd > start &&
        page[valueEnd - 1] == '\\') {
        --valueEnd;
    }
    return {page.substr(start, valueEnd - start), end};
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && PosTextFrom(prefix, text.substr(0, prefix.size()), 1) == 1;
}

bool isWanted(std::string_view value) {
    return value.size() >= kShortestValue && PosTextFrom("mailto:", value, 1) == 0 &&
           PosTextFrom("javascript:", value, 1) == 0 && !startsWithNoCase(value, "data:");
}

std::string resolve(std::string_view value, const PageBase& base) {
    if (value.find("://") != std::string_view::npos) return std::string(value);
    if (value.starts_with("//") && base.hasScheme) {
        std::string address;
        address.reserve(base.scheme.size() + 1 + value.size());
        return address.append(base.scheme).append(":").append(value);
    }
    if (value.front() == '/') return base.siteRoot + std::string(value.substr(1));
    return base.directory + std::string(value);
}

char foldAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c; }

std::string foldedCopy(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) c = foldAscii(c);
    return folded;
}

}  // namespace
}  // namespace vantrel

std::vector<std::string> ExtractImageLinksFromPage(const std::string& address,
                                                   std::string_view page) {
    using namespace vantrel;
    const PageBase base = pageBaseOf(address);
    std::vector<std::string> links;
    std::unordered_set<std::string> seen;  // ASCII-folded addresses already listed
    std::size_t current = 0;
    while (current < page.size()) {
        const int tag = PosTextFrom("<img", page, static_cast<int>(current) + 1);
        if (tag == 0) break;
        const int src = PosTextFrom("src=", page, tag);
        if (src == 0) break;
        const Cut cut = cutValue(page, static_cast<std::size_t>(src) - 1 + 4);
        current = cut.end;
        if (!isWanted(cut.value)) continue;
        std::string link = resolve(cut.value, base);
        if (seen.insert(foldedCopy(link)).second) links.push_back(std::move(link));
    }
    return links;
}

std::vector<std::string> ExtractImageLinks(const std::string& address) {
    std::string page;
    DownloadPage(address, page);
    return ExtractImageLinksFromPage(address, page);
}

#include "links/GetLinks.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "links/PageBase.h"
#include "links/UserInfo.h"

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
        case ' ':
        case '\t':
        case '\r':
        case '\n':
        case '\f':
        case '\\':
        case '"':
        case '\'':
            return true;
        default:
            return false;
    }
}

bool isStopByte(char c, bool apostropheIsValue) {
    const ByteClass kind = classOf(c);
    return kind == ByteClass::End ||
           (kind == ByteClass::Quote && !(apostropheIsValue && c == '\''));
}

// Index of the first byte at or after `from` that ends a value (the page size when none does).
std::size_t findValueEnd(std::string_view page, std::size_t from, bool apostropheIsValue) {
    std::size_t at = from;
#if defined(__SSE2__)
    // Sixteen bytes a step: values run to some fifty bytes, where a byte loop dominated the scan.
    const __m128i controlsAndSpace = _mm_set1_epi8(0x21);
    // The apostrophe, or once more the double quote where an apostrophe is a value byte.
    const __m128i apostrophe = _mm_set1_epi8(apostropheIsValue ? '"' : '\'');
    for (; at + 16 <= page.size(); at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(page.data() + at));
        __m128i stop = _mm_cmpeq_epi8(_mm_min_epu8(bytes, controlsAndSpace), bytes);
        for (const char c : {'"', '#', '<', '>', '`', '\xFF'}) {
            stop = _mm_or_si128(stop, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)));
        }
        stop = _mm_or_si128(stop, _mm_cmpeq_epi8(bytes, apostrophe));
        if (const int mask = _mm_movemask_epi8(stop); mask != 0) {
            return at + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        }
    }
#endif
    while (at < page.size() && !isStopByte(page[at], apostropheIsValue)) ++at;
    return at;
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
    // Inside a double-quoted value an apostrophe is part of a file name; a double quote always
    // ends the value, so no address can leave its attribute.
    const std::size_t end = findValueEnd(page, start, opener == '"');
    std::size_t valueEnd = end;
    // Pages put markup inside script strings (src=\"...\"); the backslash belongs to the quote.
    if (end < page.size() && classOf(page[end]) == ByteClass::Quote && valueEnd > start &&
        page[valueEnd - 1] == '\\') {
        --valueEnd;
    }
    return {page.substr(start, valueEnd - start), end};
}

bool startsWithFolded(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           PosTextFrom(prefix, text.substr(0, prefix.size()), 1) == 1;
}

bool isWanted(std::string_view value) {
    if (value.size() < kShortestValue) return false;
    // All three words end in a colon, which folds to nothing else: most relative values have none.
    if (value.find(':') == std::string_view::npos) return true;
    return PosTextFrom("mailto:", value, 1) == 0 && PosTextFrom("javascript:", value, 1) == 0 &&
           !startsWithFolded(value, "data:");
}

// Writes the absolute address of `value` into `address`, reusing its capacity.
void resolve(std::string_view value, const PageBase& base, std::string& address) {
    if (value.find("://") != std::string_view::npos) {
        address.assign(value);
    } else if (value.starts_with("//") && base.hasScheme) {
        address.assign(base.scheme).append(":").append(value);
    } else if (value.front() == '/') {
        address.assign(base.siteRoot).append(value.substr(1));
    } else {
        address.assign(base.directory).append(value);
    }
}

}  // namespace

UniqueLinks scanImageLinks(const std::string& pageAddress, std::string_view page) {
    // The password of the page address must not end up in the code the user pastes elsewhere.
    const PageBase base = pageBaseOf(withoutUserInfo(pageAddress));
    UniqueLinks links;
    std::string address;
    std::size_t current = 0;
    // Positions are ints: a page beyond INT_MAX bytes is scanned in its first INT_MAX bytes.
    const std::size_t scanned = std::min<std::size_t>(page.size(), INT_MAX);
    while (current < scanned) {
        const int tag = PosTextFrom("<img", page, static_cast<int>(current) + 1);
        if (tag == 0) break;
        const int src = PosTextFrom("src=", page, tag);
        if (src == 0) break;
        const Cut cut = cutValue(page, static_cast<std::size_t>(src) - 1 + 4);
        current = cut.end;
        if (!isWanted(cut.value)) continue;
        resolve(cut.value, base, address);
        links.addSoon(address);
    }
    links.flush();
    return links;
}

}  // namespace vantrel

std::vector<std::string> ExtractImageLinks(const std::string& address) {
    std::string page;
    DownloadPage(address, page);
    return vantrel::scanImageLinks(address, page).toStrings();
}

#include "links/scan/ImageLinkScan.h"

#include <algorithm>
#include <string>
#include <utility>

#include "links/base/FoldTable.h"
#include "links/base/UserInfo.h"
#include "links/scan/PageBase.h"
#include "links/search/SearchKernel.h"
#include "links/search/ValueBytes.h"

namespace vantrel {
namespace {

constexpr std::size_t kShortestValue = 9;
constexpr std::size_t kPageBytesPerPicture = 512;
constexpr std::size_t kUnknownPageSize = std::size_t{64} << 20;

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

struct Cut {
    std::string_view value;
    std::size_t end;  // index of the byte that ended the value, or the page size
};

// Cuts the value that starts at `from` (just after "src=").
Cut cutValue(std::string_view page, std::size_t from, const SearchKernel& kernel) {
    std::size_t start = from;
    char opener = 0;
    for (; start < page.size() && isOpeningByte(page[start]); ++start) {
        if (classOf(page[start]) != ByteClass::Quote) continue;
        // A second quote before any value byte closes an empty value (src="" data-x="..."):
        // the next attribute is no picture.
        if (opener != 0) return {{}, start};
        opener = page[start];
    }
    // Inside a double-quoted value an apostrophe is part of a file name; a double quote always
    // ends the value, so no address can leave its attribute.
    const std::size_t end = kernel.findValueEnd(page, start, opener == '"');
    std::size_t valueEnd = end;
    // Pages put markup inside script strings (src=\"...\"); the backslash belongs to the quote.
    if (end < page.size() && classOf(page[end]) == ByteClass::Quote && valueEnd > start &&
        page[valueEnd - 1] == '\\') {
        --valueEnd;
    }
    return {page.substr(start, valueEnd - start), end};
}

// Whether `word` (lower case) ends right before index `end` of `text`, letter case ignored as
// the searches ignore it.
bool endsBefore(std::string_view text, std::size_t end, std::string_view word) {
    if (end < word.size()) return false;
    const std::size_t start = end - word.size();
    for (std::size_t k = 0; k < word.size(); ++k) {
        if (foldByte(text[start + k]) != foldByte(word[k])) return false;
    }
    return true;
}

// What the colons of a value tell, read in one pass: whether it names a picture at all, and
// whether it carries its own "://".
struct Colons {
    bool wanted = false;
    bool absolute = false;
};

Colons readColons(std::string_view value) {
    if (value.size() < kShortestValue) return {};
    // "mailto:" or "javascript:" anywhere, or "data:" at the start: each ends in a colon, which
    // folds to nothing else, so only the bytes before each colon need a look.
    static_assert(kFoldTable[':'] == ':');
    if (value.size() > 4 && value[4] == ':' && endsBefore(value, 4, "data")) return {};
    Colons colons{true, false};
    for (std::size_t colon = value.find(':'); colon != std::string_view::npos;
         colon = value.find(':', colon + 1)) {
        if (endsBefore(value, colon, "mailto") || endsBefore(value, colon, "javascript")) {
            return {};
        }
        colons.absolute = colons.absolute || value.substr(colon + 1, 2) == "//";
    }
    return colons;
}

// The absolute address of `value`: the part of the page address it goes after, and its own.
struct Resolved {
    std::string_view head;
    std::string_view tail;
};

Resolved resolve(std::string_view value, bool absolute, const PageBase& base,
                 std::string_view schemeColon) {
    if (absolute) return {{}, value};
    if (value.starts_with("//") && base.hasScheme) return {schemeColon, value};
    if (value.front() == '/') return {base.siteRoot, value.substr(1)};
    return {base.directory, value};
}

}  // namespace

ImageLinkScanner::ImageLinkScanner(const std::string& pageAddress, std::size_t pageSize,
                                   const SearchKernel& kernel)
    // The password of the page address must not end up in the code the user pastes elsewhere.
    : m_base(pageBaseOf(withoutUserInfo(pageAddress))),
      m_schemeColon(m_base.scheme + ":"),
      m_kernel(kernel) {
    // Sized from the page: a picture tag per few hundred bytes of markup is as dense as pages
    // come in practice, and the rest is address space.
    if (pageSize != 0) {
        m_links.reserve(pageSize / kPageBytesPerPicture, pageSize / 4);
    } else {
        // A page of unknown size (a pipe, the network) gets the room of a big one, which costs
        // address space only, so that the list grows without copying up to there.
        m_links.reserveRoom(kUnknownPageSize / kPageBytesPerPicture, kUnknownPageSize / 4);
    }
}

std::size_t ImageLinkScanner::scan(std::string_view bytes, std::size_t offset, bool last) {
    // Indexes, not PosTextFrom's int positions: a saved page may pass 2 GiB.
    std::size_t current = m_resume - offset;
    // A step that reaches the end of `bytes` before the page's end is taken again with more.
    const auto stopAt = [&](std::size_t index) {
        m_resume = offset + index;
        return m_resume;
    };
    while (current < bytes.size()) {
        const std::size_t tag = findFolded(m_kernel, "<img", bytes, current);
        if (tag == std::string_view::npos) {
            // A "<img" may begin in the last three bytes.
            return stopAt(
                last ? bytes.size()
                     : std::max(current, bytes.size() - std::min<std::size_t>(bytes.size(), 3)));
        }
        const std::size_t src = findFolded(m_kernel, "src=", bytes, tag);
        if (src == std::string_view::npos) return stopAt(last ? bytes.size() : tag);
        const Cut cut = cutValue(bytes, src + 4, m_kernel);
        if (!last && cut.end >= bytes.size()) return stopAt(tag);
        current = cut.end;
        const Colons colons = readColons(cut.value);
        if (!colons.wanted) continue;
        const Resolved address = resolve(cut.value, colons.absolute, m_base, m_schemeColon);
        m_links.addSoon(address.head, address.tail, offset + tag + 1);
    }
    return stopAt(current);
}

UniqueLinks ImageLinkScanner::finish() {
    m_links.flush();
    return std::move(m_links);
}

UniqueLinks scanImageLinks(const std::string& pageAddress, std::string_view page,
                           const SearchKernel& kernel) {
    ImageLinkScanner scanner(pageAddress, page.size(), kernel);
    scanner.scan(page, 0, true);
    return scanner.finish();
}

}  // namespace vantrel

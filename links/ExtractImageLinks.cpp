#include "links/GetLinks.h"

#include <string>

#include "links/PageBase.h"
#include "links/SearchKernel.h"
#include "links/UserInfo.h"
#include "links/ValueBytes.h"

namespace vantrel {
namespace {

constexpr std::size_t kShortestValue = 9;
constexpr std::size_t kPageBytesPerPicture = 512;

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

bool contains(const SearchKernel& kernel, std::string_view text, std::string_view word) {
    return findFolded(kernel, word, text, 0) != std::string_view::npos;
}

bool startsWith(const SearchKernel& kernel, std::string_view text, std::string_view prefix) {
    return findFolded(kernel, prefix, text.substr(0, prefix.size()), 0) == 0;
}

bool isWanted(std::string_view value, const SearchKernel& kernel) {
    if (value.size() < kShortestValue) return false;
    // All three words end in a colon, which folds to nothing else: most relative values have none.
    if (value.find(':') == std::string_view::npos) return true;
    return !contains(kernel, value, "mailto:") && !contains(kernel, value, "javascript:") &&
           !startsWith(kernel, value, "data:");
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

UniqueLinks scanImageLinks(const std::string& pageAddress, std::string_view page,
                           const SearchKernel& kernel) {
    // The password of the page address must not end up in the code the user pastes elsewhere.
    const PageBase base = pageBaseOf(withoutUserInfo(pageAddress));
    UniqueLinks links;
    // Sized from the page: a picture tag per few hundred bytes of markup is as dense as pages
    // come in practice, and the rest is address space.
    links.reserve(page.size() / kPageBytesPerPicture, page.size() / 4);
    std::string address;
    // Indexes, not PosTextFrom's int positions: a saved page may pass 2 GiB.
    std::size_t current = 0;
    while (current < page.size()) {
        const std::size_t tag = findFolded(kernel, "<img", page, current);
        if (tag == std::string_view::npos) break;
        const std::size_t src = findFolded(kernel, "src=", page, tag);
        if (src == std::string_view::npos) break;
        const Cut cut = cutValue(page, src + 4, kernel);
        current = cut.end;
        if (!isWanted(cut.value, kernel)) continue;
        resolve(cut.value, base, address);
        links.addSoon(address, tag + 1);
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

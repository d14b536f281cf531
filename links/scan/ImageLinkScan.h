#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "links/scan/PageBase.h"
#include "links/scan/UniqueLinks.h"
#include "links/search/SearchKernel.h"

namespace vantrel {

// The scan of ExtractImageLinks over a page at hand: the addresses named by "src=" after each
// "<img" of `page`, made absolute against `pageAddress`, without ASCII-case-insensitive
// duplicates, in order of first appearance, each with the 1-based position of its "<img" as its
// position in the list. They stay back to back in the list's one buffer,
// for callers that write a huge page's addresses out and need no string of their own for each.
// Pages of any size are scanned whole. `kernel` runs the searches; the result never depends on
// which one does.
//
// Where this scan departs from a plain reading of its rules, each on purpose and tested in
// tests/links/scan/ImageLinkScanTest.cpp:
// - the byte right after "src=" is examined like the rest: a leading run of blanks,
//   backslashes and quotes is skipped, so unquoted values keep their first byte; a second quote
//   in that run ends an empty value, which lists nothing (src="" data-x="..." gives no
//   data-x= picture), and the scan goes on after it;
// - inside a double-quoted value an apostrophe is part of the name (O'Neil.jpg), and a quote
//   preceded by a backslash (src=\"...\" in scripts) ends the value without its backslash;
// - rooted values are not cut after 100 bytes, in a short page address neither;
// - a value starting with "//" takes the page's scheme when the page address has "://";
// - "data:" values are dropped like "mailto:" and "javascript:" ones;
// - the page directory and site root ignore the address's query and fragment;
// - the scan ends when no "<img" remains, instead of taking one last "src=" of the page.
UniqueLinks scanImageLinks(const std::string& pageAddress, std::string_view page,
                           const SearchKernel& kernel = chosenSearchKernel());

// The same scan over a page that is read piece by piece, for a caller that need not hold a huge
// page whole. Give scan() the page from the index it last returned on (0 at first), together
// with as many further bytes as the caller has: the scan goes as far as it can be sure of and
// returns the index from which it needs the bytes again. `last`: `bytes` run to the page's end.
// The list, from finish(), is the one scanImageLinks gives for the whole page.
class ImageLinkScanner {
public:
    // `pageSize`, as far as known (0 for not at all), sizes the list up front.
    ImageLinkScanner(const std::string& pageAddress, std::size_t pageSize,
                     const SearchKernel& kernel = chosenSearchKernel());
    // `bytes` are the page's from index `offset`, which is at most the index last returned.
    std::size_t scan(std::string_view bytes, std::size_t offset, bool last);
    UniqueLinks finish();

private:
    PageBase m_base;
    std::string m_schemeColon;  // what a value that begins with "//" goes after
    const SearchKernel& m_kernel;
    UniqueLinks m_links;
    std::size_t m_resume = 0;
};

}  // namespace vantrel

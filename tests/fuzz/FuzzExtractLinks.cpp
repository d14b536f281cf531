// Any page: no crash, the same list from every search kernel and when read in pieces (by the
// scanner, and by the page scan as it arrives, with the same character set), no two
// results equal ignoring ASCII case, and no result holding a byte that could leave an HTML
// attribute or break a line.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_set>

#include "links/page/PageScan.h"
#include "links/scan/ImageLinkScan.h"
#include "tests/support/AsciiFold.h"
#include "tests/support/PieceScan.h"
#include "tests/support/SupportedKernels.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto kernels = vantrel::test::kernelsUnderFuzz();
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    const std::string address = "http://fuzz.example/dir/page.html";
    const auto links = vantrel::scanImageLinks(address, page, *kernels.front()).toStrings();
    for (std::size_t k = 1; k < kernels.size(); ++k) {
        if (vantrel::scanImageLinks(address, page, *kernels[k]).toStrings() != links) std::abort();
    }
    // Read piece by piece, as from a file, the page gives the same list.
    const std::size_t piece = size == 0 ? 1 : 1 + data[0] % 61;
    if (vantrel::test::scanInPieces(address, page, piece).toStrings() != links) std::abort();
    // Handed over as it arrives, in parts of that size, the page gives the list and the set of
    // the page scanned whole, whether the set is shown or not.
    for (const bool shown : {true, false}) {
        vantrel::PageScanRequest request;
        request.pageAddress = address;
        request.localeName = "zh_CN.UTF-8";
        request.charsetShown = shown;
        const vantrel::PageScan whole = vantrel::scanPage(page, {}, request);
        vantrel::PageStreamScan stream(request, {});
        for (std::size_t at = 0; at < size; at += piece) stream.add(page.substr(at, piece));
        const vantrel::PageScan pieces = stream.finish();
        if (pieces.strings() != whole.strings()) std::abort();
        if (pieces.charset().charset != whole.charset().charset) std::abort();
        if (pieces.charset().source != whole.charset().source) std::abort();
    }
    std::unordered_set<std::string> folded;
    for (const std::string& link : links) {
        if (!folded.insert(vantrel::test::foldAscii(link)).second) std::abort();
        for (const char c : link) {
            const auto byte = static_cast<std::uint8_t>(c);
            if (byte <= 0x20 || c == '"' || c == '<' || c == '>') std::abort();
        }
    }
    return 0;
}

// Any page: no crash, the same list from every search kernel and when read in pieces, no two
// results equal ignoring ASCII case, and no result holding a byte that could leave an HTML
// attribute or break a line.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_set>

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

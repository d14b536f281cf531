// Any page in thorough mode: no crash, no two results equal, and every result an absolute address
// (a scheme, then ":") of printable ASCII without blanks.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_set>

#include "links/thorough/ThoroughLinks.h"

namespace {

bool isAbsolute(std::string_view link) {
    const std::size_t colon = link.find(':');
    if (colon == 0 || colon == std::string_view::npos) return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = link[i];
        const bool schemeByte =
            (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!schemeByte) return false;
    }
    return link[0] >= 'a' && link[0] <= 'z';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    const auto links = vantrel::scanThoroughImageLinks("http://fuzz.example/dir/page.html", page,
                                                       vantrel::charsetNamed("UTF-8"))
                           .toStrings();
    std::unordered_set<std::string> seen;
    for (const std::string& link : links) {
        if (!seen.insert(link).second || !isAbsolute(link)) std::abort();
        for (const char c : link) {
            const auto byte = static_cast<std::uint8_t>(c);
            if (byte <= 0x20 || byte >= 0x7F) std::abort();
        }
    }
    return 0;
}

// Any script text, read as structured data, as JSON and as script (the first byte chooses): no
// crash, and every address found starts with http:// or https:// and holds no byte that ends an
// address in text. The same bytes as a media query and a selector list must not crash either.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "links/base/AsciiText.h"
#include "links/thorough/CssMedia.h"
#include "links/thorough/ScriptPictures.h"
#include "links/thorough/StyleRules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static constexpr std::string_view kTypes[] = {"application/ld+json", "application/json", "",
                                                  "text/javascript"};
    const std::string_view type = kTypes[data[0] % 4];
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<vantrel::ScriptAddress> found;
    vantrel::appendScriptAddresses(text, type, found);
    for (const vantrel::ScriptAddress& address : found) {
        const std::string_view a = address.text;
        const bool http =
            a.size() >= 7 &&
            (vantrel::equalsAsciiNoCase(a.substr(0, 7), "http://") ||
             (a.size() >= 8 && vantrel::equalsAsciiNoCase(a.substr(0, 8), "https://")));
        if (!http && !address.image) std::abort();
        if (!address.image &&
            (a.find('"') != std::string_view::npos || a.find(' ') != std::string_view::npos))
            std::abort();
    }
    vantrel::mediaHoldsOnScreen(text);
    vantrel::rightmostCompounds(text);
    return 0;
}

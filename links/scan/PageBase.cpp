#include "links/scan/PageBase.h"

namespace vantrel {
namespace {

constexpr std::size_t kFirstCountedSlash = 9;  // 1-based: slashes inside "abcd://h" never count

PageBase positionalBase(std::string_view address) {
    PageBase base;
    if (address.size() < kFirstCountedSlash) return base;
    const std::size_t slash = address.rfind('/');
    if (slash != std::string_view::npos && slash + 1 >= kFirstCountedSlash) {
        base.directory = address.substr(0, slash + 1);
    } else {
        base.directory = std::string(address) + "/";
    }
    const std::size_t rootSlash = base.directory.find('/', kFirstCountedSlash - 1);
    if (rootSlash != std::string::npos) base.siteRoot = base.directory.substr(0, rootSlash + 1);
    return base;
}

}  // namespace

PageBase pageBaseOf(std::string_view address) {
    const std::string_view cut = address.substr(0, address.find_first_of("?#"));
    const std::size_t separator = cut.find("://");
    if (separator == std::string_view::npos) return positionalBase(cut);

    PageBase base;
    base.hasScheme = true;
    base.scheme = cut.substr(0, separator);
    if (address.size() < kFirstCountedSlash) return base;
    const std::size_t hostEnd = std::min(cut.find('/', separator + 3), cut.size());
    base.siteRoot = std::string(cut.substr(0, hostEnd)) + "/";
    const std::size_t lastSlash = cut.rfind('/');
    base.directory = lastSlash != std::string_view::npos && lastSlash >= hostEnd
                         ? std::string(cut.substr(0, lastSlash + 1))
                         : base.siteRoot;
    return base;
}

}  // namespace vantrel

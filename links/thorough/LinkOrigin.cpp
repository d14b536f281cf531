#include "links/thorough/LinkOrigin.h"

#include "links/thorough/HtmlNames.h"

namespace vantrel {

std::string originName(LinkOrigin origin) {
    static constexpr std::string_view kElements[] = {
        "",      "img",     "source", "a",     "meta", "link", "input",
        "video", "image",   "body",   "table", "td",   "th",   "style attribute",
        "style", "json-ld", "script",
    };
    const auto element = static_cast<std::size_t>(origin.element);
    if (element == 0 || element >= std::size(kElements)) return {};
    std::string name(kElements[element]);
    if (origin.element == OriginElement::StyleAttribute) return name;
    std::string_view attribute;
    if (origin.attribute < kAttributeCount) {
        attribute = kAttributeNames[origin.attribute];
    } else if (origin.attribute == kOriginOgImage) {
        attribute = "og:image";
    } else if (origin.attribute == kOriginTwitterImage) {
        attribute = "twitter:image";
    } else if (origin.attribute == kOriginImageSrc) {
        attribute = "image_src";
    }
    if (!attribute.empty()) name.append(" ").append(attribute);
    return name;
}

}  // namespace vantrel

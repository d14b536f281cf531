#pragma once

#include <cstdint>
#include <string>

namespace vantrel {

// Where thorough mode found an address: the element and attribute of a tag (an <img>'s data-src,
// an <a>'s href, a <meta property="og:image">...), a style attribute or sheet, structured data or
// a script. It rides in the top bits of the address's position in the list, which a page's size
// never reaches.
enum class OriginElement : std::uint8_t {
    None,
    Img,
    Source,
    A,
    Meta,
    Link,
    Input,
    Video,
    SvgImage,
    Body,
    Table,
    Td,
    Th,
    StyleAttribute,
    StyleSheet,
    JsonLd,
    Script,
};

// The attribute half of an origin: an Attribute of HtmlNames.h, or one of these, which name what
// a <meta> or <link> was marked as.
inline constexpr std::uint8_t kOriginOgImage = 250;
inline constexpr std::uint8_t kOriginTwitterImage = 251;
inline constexpr std::uint8_t kOriginImageSrc = 252;
inline constexpr std::uint8_t kOriginNoAttribute = 255;

struct LinkOrigin {
    OriginElement element = OriginElement::None;
    std::uint8_t attribute = kOriginNoAttribute;
};

inline constexpr int kOriginShift = 48;

inline std::uint64_t withOrigin(std::uint64_t position, LinkOrigin origin) {
    return position | (std::uint64_t{static_cast<std::uint8_t>(origin.element)} << kOriginShift) |
           (std::uint64_t{origin.attribute} << (kOriginShift + 8));
}
inline std::uint64_t positionWithoutOrigin(std::uint64_t tagged) {
    return tagged & ((std::uint64_t{1} << kOriginShift) - 1);
}
inline LinkOrigin originOf(std::uint64_t tagged) {
    return {static_cast<OriginElement>((tagged >> kOriginShift) & 0xFF),
            static_cast<std::uint8_t>(tagged >> (kOriginShift + 8))};
}

// The origin as --json and -v name it: "img data-src", "a href", "meta og:image", "style",
// "style attribute", "json-ld", "script"; empty for None.
std::string originName(LinkOrigin origin);

}  // namespace vantrel

#pragma once

#include <cstdint>
#include <string_view>

namespace vantrel {

// The element and attribute names that thorough mode tells apart: those the tokenizer and its
// bit of tree building act on, and those the harvest rules read. Every other name is Other (or
// no attribute at all) and costs nothing but its lookup.

// The attributes kept of each start tag; names in lower case.
enum Attribute : std::uint8_t {
    kSrc,
    kSrcset,
    kDataSrcset,
    kDataLazySrcset,
    kDataSrc,
    kDataOriginal,
    kDataLazySrc,
    kDataLazy,
    kDataUrl,
    kDataHiResSrc,
    kDataFullSrc,
    kHref,
    kXlinkHref,
    kProperty,
    kName,
    kContent,
    kRel,
    kType,
    kPoster,
    kStyle,
    kColor,  // color, face and size make a <font> end SVG and MathML content
    kFace,
    kSize,
    kEncoding,  // of MathML's annotation-xml: whether its content is HTML
    kAttributeCount
};

inline constexpr std::string_view kAttributeNames[kAttributeCount] = {
    "src",           "srcset",        "data-srcset", "data-lazy-srcset", "data-src",
    "data-original", "data-lazy-src", "data-lazy",   "data-url",         "data-hi-res-src",
    "data-full-src", "href",          "xlink:href",  "property",         "name",
    "content",       "rel",           "type",        "poster",           "style",
    "color",         "face",          "size",        "encoding",
};
static_assert(kAttributeNames[kAttributeCount - 1].size() > 0, "a name for every attribute");

enum class ElementKind : std::uint8_t {
    Other,
    Img,
    Image,  // an img outside SVG, SVG's own image inside
    Source,
    Picture,
    A,
    Meta,
    Link,
    Input,
    Video,
    Base,
    Svg,
    Math,
    Style,
    Script,
    RawText,  // textarea, title, xmp, iframe, noembed, noframes: no tags inside
    Plaintext,
    Font,
    Breakout,          // other HTML elements that end SVG and MathML content
    IntegrationPoint,  // foreign elements whose content is HTML again
};

struct ElementName {
    std::string_view name;  // lower case
    ElementKind kind;
};

inline constexpr ElementName kElementNames[] = {
    {"img", ElementKind::Img},
    {"image", ElementKind::Image},
    {"source", ElementKind::Source},
    {"picture", ElementKind::Picture},
    {"a", ElementKind::A},
    {"meta", ElementKind::Meta},
    {"link", ElementKind::Link},
    {"input", ElementKind::Input},
    {"video", ElementKind::Video},
    {"base", ElementKind::Base},
    {"svg", ElementKind::Svg},
    {"math", ElementKind::Math},
    {"style", ElementKind::Style},
    {"script", ElementKind::Script},
    {"textarea", ElementKind::RawText},
    {"title", ElementKind::RawText},
    {"xmp", ElementKind::RawText},
    {"iframe", ElementKind::RawText},
    {"noembed", ElementKind::RawText},
    {"noframes", ElementKind::RawText},
    {"plaintext", ElementKind::Plaintext},
    {"font", ElementKind::Font},
    {"b", ElementKind::Breakout},
    {"big", ElementKind::Breakout},
    {"blockquote", ElementKind::Breakout},
    {"body", ElementKind::Breakout},
    {"br", ElementKind::Breakout},
    {"center", ElementKind::Breakout},
    {"code", ElementKind::Breakout},
    {"dd", ElementKind::Breakout},
    {"div", ElementKind::Breakout},
    {"dl", ElementKind::Breakout},
    {"dt", ElementKind::Breakout},
    {"em", ElementKind::Breakout},
    {"embed", ElementKind::Breakout},
    {"h1", ElementKind::Breakout},
    {"h2", ElementKind::Breakout},
    {"h3", ElementKind::Breakout},
    {"h4", ElementKind::Breakout},
    {"h5", ElementKind::Breakout},
    {"h6", ElementKind::Breakout},
    {"head", ElementKind::Breakout},
    {"hr", ElementKind::Breakout},
    {"i", ElementKind::Breakout},
    {"li", ElementKind::Breakout},
    {"listing", ElementKind::Breakout},
    {"menu", ElementKind::Breakout},
    {"nobr", ElementKind::Breakout},
    {"ol", ElementKind::Breakout},
    {"p", ElementKind::Breakout},
    {"pre", ElementKind::Breakout},
    {"ruby", ElementKind::Breakout},
    {"s", ElementKind::Breakout},
    {"small", ElementKind::Breakout},
    {"span", ElementKind::Breakout},
    {"strong", ElementKind::Breakout},
    {"strike", ElementKind::Breakout},
    {"sub", ElementKind::Breakout},
    {"sup", ElementKind::Breakout},
    {"table", ElementKind::Breakout},
    {"tt", ElementKind::Breakout},
    {"u", ElementKind::Breakout},
    {"ul", ElementKind::Breakout},
    {"var", ElementKind::Breakout},
    {"foreignobject", ElementKind::IntegrationPoint},
    {"desc", ElementKind::IntegrationPoint},
    {"mi", ElementKind::IntegrationPoint},
    {"mo", ElementKind::IntegrationPoint},
    {"mn", ElementKind::IntegrationPoint},
    {"ms", ElementKind::IntegrationPoint},
    {"mtext", ElementKind::IntegrationPoint},
};

}  // namespace vantrel

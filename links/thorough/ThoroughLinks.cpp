#include "links/thorough/ThoroughLinks.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "links/base/AsciiText.h"
#include "links/base/UserInfo.h"
#include "links/charset/TextDecoder.h"
#include "links/thorough/CharacterReferences.h"
#include "links/thorough/CssUrls.h"
#include "links/thorough/HtmlTokenizer.h"
#include "links/thorough/LinkOrigin.h"
#include "links/thorough/PictureAddress.h"
#include "links/thorough/ScriptPictures.h"
#include "links/thorough/Srcset.h"
#include "links/thorough/StyleRules.h"
#include "links/thorough/WebAddress.h"

// The harvest rules: which tag and attribute give which picture. The tokenizer (HtmlTokenizer.h)
// reads the tags; the rules see each start tag once, in document order.

namespace vantrel {
namespace {

// Where an <img> keeps its picture, read in this order; the first that gives an http or https
// address names it. kSrcset stands for the largest candidate of all srcset attributes
// (kImgSrcsets) together.
constexpr Attribute kImgSources[] = {
    // The full-size picture behind a smaller one: Amazon, shops' zoom viewers, WordPress,
    // Discuz! (zoomfile), Tieba (bpic), WeChat (data-croporisrc), Douban, Zhihu.
    kDataOldHires, kDataAHires, kDataZoomImage, kDataProductHdimageSource, kDataHighDpi,
    kDataSrclarge, kDataHiResSrc, kDataFullSrc, kDataOrigFile, kDataLargeFile, kZoomfile, kBpic,
    kDataCroporisrc, kDataOriginalUrl, kDataActualsrc,
    // Lazy loading: the picture that a script puts in src once it is in view (Discuz!'s file,
    // ifeng's data-lazyload, Taobao's data-ks-lazyload, TinyMCE's data-mcesrc, Webflow).
    kDataSrc, kDataOriginal, kDataLazySrc, kDataLazy, kDataUrl, kDataLazyload, kDataKsLazyload,
    kFile, kDataMcesrc, kDataWfSrc, kSrcset, kSrc};
constexpr Attribute kImgSrcsets[] = {kSrcset, kDataSrcset, kDataLazySrcset, kDataSrcSet};
constexpr Attribute kSourceSrcsets[] = {kSrcset, kDataSrcset};

bool isHttp(const WebAddress& address) {
    const std::string_view scheme = address.scheme();
    return scheme == "http" || scheme == "https";
}

// The origin of an address from attribute `attribute` of an element.
LinkOrigin from(OriginElement element, std::uint8_t attribute) { return {element, attribute}; }

// False when `value` can name no picture, seen without resolving it: a clean path that does not
// end in a picture suffix keeps its end through resolution. Links to pages are most links, and
// resolving each would cost more than the rest of their tag.
bool mayNamePicture(std::string_view value) {
    while (!value.empty() && static_cast<std::uint8_t>(value.back()) <= 0x20)
        value.remove_suffix(1);
    std::size_t end = 0;
    for (; end < value.size() && value[end] != '?' && value[end] != '#'; ++end) {
        if (value[end] == '\t' || value[end] == '\n' || value[end] == '\r') return true;
    }
    const std::string_view path = value.substr(0, end);
    return path.empty() || hasPictureSuffix(path);
}

// The elements whose background attribute browsers still show.
OriginElement backgroundElement(std::string_view name) {
    if (equalsAsciiNoCase(name, "body")) return OriginElement::Body;
    if (equalsAsciiNoCase(name, "table")) return OriginElement::Table;
    if (equalsAsciiNoCase(name, "td")) return OriginElement::Td;
    if (equalsAsciiNoCase(name, "th")) return OriginElement::Th;
    return OriginElement::None;
}

// The rules over one pass of the tokenizer, with the one piece of tree building they need: the
// open <picture>s. Each start tag's address goes to `links` as soon as the tag ends; the
// backgrounds of <style> sheets once an element their rule matches has come (or, for elements
// before the sheet, after the pass), and the addresses of scripts after everything else.
class ThoroughScanner {
public:
    ThoroughScanner(std::string_view page, const WebAddress* pageAddress, TextDecoder& decoder,
                    UniqueLinks& links)
        : m_page(page),
          m_tokenizer(page, decoder),
          m_pageAddress(pageAddress),
          m_decoder(decoder),
          m_links(links),
          m_queryInPageCharset(decoder.charset().kind != CharsetKind::Utf8 &&
                               decoder.charset().kind != CharsetKind::Replacement &&
                               decoder.charset().asciiCompatible) {}

    // With `fixedBase`, the base is known before the scan and <base> elements are passed over.
    void fixBase(const WebAddress* fixedBase) {
        m_base = fixedBase;
        m_baseSeen = true;
    }

    // Scans the page; false when a <base href> came after addresses were already resolved
    // against the page address: scan again with lateBase() fixed.
    bool scan();
    const WebAddress& lateBase() const { return m_lateBase; }

private:
    struct ScriptText {
        std::string_view text, type;
        std::uint64_t position;
    };

    void startTag(const Tag& tag);
    void htmlStartTag(const Tag& tag);

    std::string_view decoded(std::string_view raw, std::string& buffer) const {
        return m_tokenizer.valueText(raw, buffer);
    }
    std::string_view withQueryInPageCharset(std::string_view text, std::string_view raw,
                                            bool rawHasReferences);
    bool resolve(std::string_view value, WebAddress& out) const;
    void add(const WebAddress& address, LinkOrigin origin) {
        m_emitted = true;
        m_links.addSoon(address.href, withOrigin(m_tagPosition, origin));
    }
    bool emit(std::string_view value, LinkOrigin origin, std::string_view raw = {},
              bool rawHasReferences = true);
    bool emitAttribute(const Tag& tag, Attribute attribute, OriginElement element);
    template <std::size_t N>
    bool emitBestCandidate(const Tag& tag, const Attribute (&sources)[N], OriginElement element);
    void emitStyleAttribute(std::string_view css);
    void emitShownBackgrounds();
    void handleImg(const Tag& tag);
    void handleBase(const Tag& tag);
    ElementFacts factsOf(const Tag& tag, std::size_t end);
    void matchStyleRules(const Tag& tag, std::size_t end);
    void matchElementsBeforeLateSheets();
    void emitScriptAddresses();

    std::string_view m_page;
    HtmlTokenizer m_tokenizer;
    std::uint64_t m_tagPosition = 0;  // of the start tag being read, 1-based
    const WebAddress* m_pageAddress;  // nullptr when the page address is no address
    const WebAddress* m_base = nullptr;
    bool m_baseSeen = false;
    bool m_emitted = false;
    bool m_restart = false;
    WebAddress m_lateBase;
    TextDecoder& m_decoder;  // the page's character set, for CSS urls
    UniqueLinks& m_links;
    const bool m_queryInPageCharset;  // a query's non-ASCII goes out in the page's own bytes
    int m_pictureDepth = 0;
    std::vector<SrcsetCandidate> m_candidates;
    std::vector<Attribute> m_candidateSources;  // the attribute of each candidate
    std::string m_valueBuffer, m_srcsetBuffer, m_queryBuffer, m_idBuffer, m_classBuffer;
    WebAddress m_resolved, m_best;
    StyleRules m_styleRules;
    std::vector<StyleRules::Shown> m_shown;
    std::vector<ScriptText> m_scripts;
};

// The URL standard writes a query's non-ASCII characters in the page's character set: where
// the UTF-8 `text` has some there, its query is taken from `raw`, the value as the page's bytes,
// and those bytes percent-encoded, so that the parser sees ASCII. The path stays UTF-8.
std::string_view ThoroughScanner::withQueryInPageCharset(std::string_view text,
                                                         std::string_view raw,
                                                         bool rawHasReferences) {
    if (!m_queryInPageCharset || raw.empty()) return text;
    const std::size_t query = text.find('?');
    if (query == std::string_view::npos) return text;
    const std::size_t fragment = std::min(text.find('#', query), text.size());
    if (isAscii(text.substr(query, fragment - query))) return text;
    std::string rawValue;
    if (rawHasReferences) {
        appendAttributeValue(raw, rawValue);
    } else {
        rawValue = raw;
    }
    const std::size_t rawQuery = rawValue.find('?');
    if (rawQuery == std::string::npos) return text;
    const std::size_t rawFragment = std::min(rawValue.find('#', rawQuery), rawValue.size());
    m_queryBuffer.assign(text.substr(0, query));
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (std::size_t at = rawQuery; at < rawFragment; ++at) {
        const auto byte = static_cast<std::uint8_t>(rawValue[at]);
        if (byte < 0x80) {
            m_queryBuffer.push_back(static_cast<char>(byte));
        } else {
            m_queryBuffer.push_back('%');
            m_queryBuffer.push_back(kHex[byte >> 4]);
            m_queryBuffer.push_back(kHex[byte & 0xF]);
        }
    }
    m_queryBuffer.append(text.substr(fragment));
    return m_queryBuffer;
}

bool ThoroughScanner::resolve(std::string_view value, WebAddress& out) const {
    const WebAddress* base = m_base != nullptr ? m_base : m_pageAddress;
    // An empty value names no picture (a browser loads nothing for src="").
    std::size_t first = 0;
    while (first < value.size() && static_cast<std::uint8_t>(value[first]) <= 0x20) ++first;
    if (first == value.size()) return false;
    // Only what a forum can show: no file:, data:, javascript: or other schemes.
    return parseWebAddress(value, base, out) && isHttp(out);
}

// Adds the address of a decoded `value`; false when it gives none. `raw` is the value as the
// page's bytes, for its query (see withQueryInPageCharset).
bool ThoroughScanner::emit(std::string_view value, LinkOrigin origin, std::string_view raw,
                           bool rawHasReferences) {
    if (!resolve(withQueryInPageCharset(value, raw, rawHasReferences), m_resolved)) return false;
    add(m_resolved, origin);
    return true;
}

bool ThoroughScanner::emitAttribute(const Tag& tag, Attribute attribute, OriginElement element) {
    return tag.has(attribute) && emit(decoded(tag.values[attribute], m_valueBuffer),
                                      from(element, attribute), tag.values[attribute]);
}

// The largest candidate of the srcset attributes `sources` that gives an address.
template <std::size_t N>
bool ThoroughScanner::emitBestCandidate(const Tag& tag, const Attribute (&sources)[N],
                                        OriginElement element) {
    m_candidates.clear();
    m_srcsetBuffer.clear();
    // Decode every attribute into one buffer first: the candidates point into it.
    std::size_t bounds[N + 1] = {};
    Attribute named[N] = {};
    std::size_t count = 0;
    for (const Attribute source : sources) {
        if (!tag.has(source)) continue;
        std::string piece;
        m_srcsetBuffer += decoded(tag.values[source], piece);
        named[count] = source;
        bounds[++count] = m_srcsetBuffer.size();
    }
    std::vector<Attribute>& candidateSources = m_candidateSources;
    candidateSources.clear();
    for (std::size_t i = 0; i < count; ++i) {
        parseSrcset(std::string_view(m_srcsetBuffer).substr(bounds[i], bounds[i + 1] - bounds[i]),
                    m_candidates);
        candidateSources.resize(m_candidates.size(), named[i]);
    }
    bool anyWidth = false;
    for (const auto& candidate : m_candidates) anyWidth = anyWidth || candidate.width > 0;
    bool found = false;
    double bestSize = 0;
    Attribute bestSource = kSrcset;
    for (std::size_t i = 0; i < m_candidates.size(); ++i) {
        const SrcsetCandidate& candidate = m_candidates[i];
        if (anyWidth && candidate.width == 0) continue;
        const double size = anyWidth ? candidate.width : candidate.density;
        if (found && size <= bestSize) continue;
        if (!resolve(candidate.url, m_resolved)) continue;
        std::swap(m_best, m_resolved);
        bestSize = size;
        bestSource = candidateSources[i];
        found = true;
    }
    if (!found) return false;
    add(m_best, from(element, bestSource));
    return true;
}

void ThoroughScanner::emitStyleAttribute(std::string_view css) {
    std::string scratch;
    for (const std::string& url : backgroundUrls(css, true)) {
        emit(m_decoder.decode(url, scratch), from(OriginElement::StyleAttribute, kStyle), url,
             false);
    }
}

// The sheet backgrounds that elements have matched since the last call, at their sheet's
// position.
void ThoroughScanner::emitShownBackgrounds() {
    const std::uint64_t tagPosition = m_tagPosition;
    std::string scratch;
    for (const StyleRules::Shown& shown : m_shown) {
        m_tagPosition = shown.position;
        emit(m_decoder.decode(shown.url, scratch),
             from(OriginElement::StyleSheet, kOriginNoAttribute), shown.url, false);
    }
    m_shown.clear();
    m_tagPosition = tagPosition;
}

void ThoroughScanner::handleImg(const Tag& tag) {
    // Most <img>s have src alone: they skip the walk through the table.
    static constexpr std::uint64_t kOtherSources = [] {
        std::uint64_t mask = 0;
        for (const Attribute source : kImgSources) mask |= std::uint64_t{1} << source;
        for (const Attribute source : kImgSrcsets) mask |= std::uint64_t{1} << source;
        return mask & ~(std::uint64_t{1} << kSrc);
    }();
    if ((tag.present & kOtherSources) == 0) {
        emitAttribute(tag, kSrc, OriginElement::Img);
        return;
    }
    for (const Attribute source : kImgSources) {
        if (source == kSrcset) {
            if (emitBestCandidate(tag, kImgSrcsets, OriginElement::Img)) return;
        } else if (emitAttribute(tag, source, OriginElement::Img)) {
            return;
        }
    }
}

void ThoroughScanner::handleBase(const Tag& tag) {
    if (m_baseSeen || !tag.has(kHref)) return;
    m_baseSeen = true;
    const std::string_view href = decoded(tag.values[kHref], m_valueBuffer);
    WebAddress base;
    // A base that does not parse, or names no place (data: and the like), leaves the page's own.
    if (!parseWebAddress(href, m_pageAddress, base)) return;
    m_lateBase = std::move(base);
    if (m_emitted) {
        m_restart = true;
    } else {
        m_base = &m_lateBase;
    }
}

// `end` is where the tag's text ends.
ElementFacts ThoroughScanner::factsOf(const Tag& tag, std::size_t end) {
    ElementFacts facts;
    facts.tag = tag.name;
    if (tag.has(kId)) facts.id = decoded(tag.values[kId], m_idBuffer);
    if (tag.has(kClass)) facts.classes = decoded(tag.values[kClass], m_classBuffer);
    const std::size_t start = static_cast<std::size_t>(tag.name.data() - m_page.data());
    facts.source = m_page.substr(start, end - start);
    return facts;
}

void ThoroughScanner::matchStyleRules(const Tag& tag, std::size_t end) {
    m_styleRules.match(factsOf(tag, end), m_shown);
    if (!m_shown.empty()) emitShownBackgrounds();
}

// A sheet's rules also match the elements before it: those are read again, up to the last
// sheet with a background still waiting. Only pages with such sheets pay for it.
void ThoroughScanner::matchElementsBeforeLateSheets() {
    if (m_styleRules.empty()) return;
    m_styleRules.matchDocumentElements(m_shown);
    emitShownBackgrounds();
    const std::uint64_t last = m_styleRules.lastWaitingPosition();
    if (last == 0) return;
    HtmlTokenizer again(m_page.substr(0, static_cast<std::size_t>(last)), m_decoder);
    Tag tag;
    while (!m_styleRules.empty() && again.next(tag)) {
        if (!tag.end) {
            m_styleRules.match(factsOf(tag, again.offset()), m_shown);
            if (!m_shown.empty()) emitShownBackgrounds();
        }
    }
}

// The picture addresses of the page's scripts, after the markup's: absolute http and https
// addresses that name pictures (or that structured data calls images), no icons or counters.
void ThoroughScanner::emitScriptAddresses() {
    std::vector<ScriptAddress> found;
    std::string scratch;
    for (const ScriptText& script : m_scripts) {
        found.clear();
        std::string_view text = script.text;
        // JSON is UTF-8; a page in another set is read in its own first.
        if (m_queryInPageCharset && !isAscii(text)) text = m_decoder.decode(text, scratch);
        appendScriptAddresses(text, script.type, found);
        const LinkOrigin origin = {
            isStructuredDataType(script.type) ? OriginElement::JsonLd : OriginElement::Script,
            kOriginNoAttribute};
        m_tagPosition = script.position;
        for (const ScriptAddress& address : found) {
            if (!isValidUtf8(address.text)) continue;
            if (!parseWebAddress(address.text, nullptr, m_resolved) || !isHttp(m_resolved))
                continue;
            if (!address.image && !namesPicture(m_resolved)) continue;
            if (isIconOrTracker(m_resolved.href)) continue;
            add(m_resolved, origin);
        }
    }
}

void ThoroughScanner::startTag(const Tag& tag) {
    // The name follows the tag's <: its 1-based position is the name's 0-based one.
    m_tagPosition = static_cast<std::uint64_t>(tag.name.data() - m_page.data());
    if (tag.content == TagContent::Html) {
        htmlStartTag(tag);
        if (tag.has(kBackground)) {
            const OriginElement element = backgroundElement(tag.name);
            if (element != OriginElement::None) emitAttribute(tag, kBackground, element);
        }
    } else if (tag.content == TagContent::Svg && tag.kind == ElementKind::Image) {
        if (!emitAttribute(tag, kHref, OriginElement::SvgImage))
            emitAttribute(tag, kXlinkHref, OriginElement::SvgImage);
    }
    if (tag.has(kStyle)) emitStyleAttribute(decoded(tag.values[kStyle], m_valueBuffer));
    if (tag.kind == ElementKind::Style) m_styleRules.add(sheetBackgrounds(tag.text), m_tagPosition);
    if (tag.kind == ElementKind::Script && tag.content == TagContent::Html &&
        tag.text.find("http") != std::string_view::npos) {
        m_scripts.push_back(
            {tag.text, tag.has(kType) ? tag.values[kType] : std::string_view(), m_tagPosition});
    }
    if (!m_styleRules.empty()) matchStyleRules(tag, m_tokenizer.offset());
}

void ThoroughScanner::htmlStartTag(const Tag& tag) {
    switch (tag.kind) {
        case ElementKind::Img:
        case ElementKind::Image:
            handleImg(tag);
            break;
        case ElementKind::Source:
            if (m_pictureDepth > 0) emitBestCandidate(tag, kSourceSrcsets, OriginElement::Source);
            break;
        case ElementKind::Picture:
            ++m_pictureDepth;
            break;
        case ElementKind::A:
            if (tag.has(kHref)) {
                const std::string_view href = decoded(tag.values[kHref], m_valueBuffer);
                if (mayNamePicture(href) &&
                    resolve(withQueryInPageCharset(href, tag.values[kHref], true), m_resolved) &&
                    hasPictureSuffix(std::string_view(m_resolved.href)
                                         .substr(m_resolved.pathStart,
                                                 m_resolved.pathEnd() - m_resolved.pathStart))) {
                    add(m_resolved, from(OriginElement::A, kHref));
                }
            }
            break;
        case ElementKind::Meta:
            if (tag.has(kContent)) {
                std::uint8_t marked = kOriginNoAttribute;
                if (tag.has(kProperty) &&
                    equalsAsciiNoCase(decoded(tag.values[kProperty], m_valueBuffer), "og:image")) {
                    marked = kOriginOgImage;
                } else if (tag.has(kName) &&
                           equalsAsciiNoCase(decoded(tag.values[kName], m_valueBuffer),
                                             "twitter:image")) {
                    marked = kOriginTwitterImage;
                }
                if (marked != kOriginNoAttribute)
                    emit(decoded(tag.values[kContent], m_valueBuffer),
                         from(OriginElement::Meta, marked), tag.values[kContent]);
            }
            break;
        case ElementKind::Link:
            if (tag.has(kRel) && tag.has(kHref)) {
                const std::string_view rel = decoded(tag.values[kRel], m_valueBuffer);
                bool imageSource = false;
                for (std::size_t at = 0; at < rel.size();) {
                    while (at < rel.size() && isAsciiWhite(rel[at])) ++at;
                    std::size_t end = at;
                    while (end < rel.size() && !isAsciiWhite(rel[end])) ++end;
                    imageSource =
                        imageSource || equalsAsciiNoCase(rel.substr(at, end - at), "image_src");
                    at = end;
                }
                if (imageSource)
                    emit(decoded(tag.values[kHref], m_valueBuffer),
                         from(OriginElement::Link, kOriginImageSrc), tag.values[kHref]);
            }
            break;
        case ElementKind::Input:
            if (tag.has(kType) && tag.has(kSrc) &&
                equalsAsciiNoCase(decoded(tag.values[kType], m_valueBuffer), "image"))
                emitAttribute(tag, kSrc, OriginElement::Input);
            break;
        case ElementKind::Video:
            emitAttribute(tag, kPoster, OriginElement::Video);
            break;
        case ElementKind::Base:
            handleBase(tag);
            break;
        default:
            break;
    }
}

bool ThoroughScanner::scan() {
    Tag tag;
    while (!m_restart && m_tokenizer.next(tag)) {
        if (!tag.end) {
            startTag(tag);
        } else if (tag.kind == ElementKind::Picture && m_pictureDepth > 0) {
            --m_pictureDepth;
        }
    }
    if (!m_restart) {
        matchElementsBeforeLateSheets();
        emitScriptAddresses();
    }
    m_links.flush();
    return !m_restart;
}

}  // namespace

UniqueLinks scanThoroughImageLinks(const std::string& pageAddress, std::string_view page,
                                   const Charset& charset) {
    WebAddress address;
    const WebAddress* parsed =
        parseWebAddress(withoutUserInfo(pageAddress), nullptr, address) ? &address : nullptr;
    TextDecoder decoder(charset);
    UniqueLinks links(UniqueLinks::Comparison::Exact);
    ThoroughScanner scanner(page, parsed, decoder, links);
    if (scanner.scan()) return links;
    // A <base> after the first addresses: they all resolve against it, so scan once more.
    const WebAddress base = scanner.lateBase();
    UniqueLinks again(UniqueLinks::Comparison::Exact);
    ThoroughScanner second(page, parsed, decoder, again);
    second.fixBase(&base);
    second.scan();
    return again;
}

}  // namespace vantrel

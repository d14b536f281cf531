#include "links/thorough/ThoroughLinks.h"

#include <cstdint>
#include <vector>

#include "links/base/AsciiText.h"
#include "links/base/UserInfo.h"
#include "links/charset/TextDecoder.h"
#include "links/thorough/CssUrls.h"
#include "links/thorough/HtmlTokenizer.h"
#include "links/thorough/Srcset.h"
#include "links/thorough/WebAddress.h"

// The harvest rules: which tag and attribute give which picture. The tokenizer (HtmlTokenizer.h)
// reads the tags; the rules see each start tag once, in document order.

namespace vantrel {
namespace {

constexpr Attribute kLazySources[] = {kDataSrc, kDataOriginal, kDataLazySrc, kDataLazy,
                                      kDataUrl, kDataHiResSrc, kDataFullSrc};

constexpr std::string_view kPictureSuffixes[] = {".jpg", ".jpeg", ".png", ".gif",
                                                 ".bmp", ".webp", ".avif"};

bool endsWithFolded(std::string_view text, std::string_view lower) {
    return text.size() >= lower.size() &&
           equalsAsciiNoCase(text.substr(text.size() - lower.size()), lower);
}

bool hasPictureSuffix(std::string_view path) {
    for (const std::string_view suffix : kPictureSuffixes) {
        if (endsWithFolded(path, suffix)) return true;
    }
    return false;
}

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

// The rules over one pass of the tokenizer, with the one piece of tree building they need: the
// open <picture>s. Each start tag's address goes to `links` as soon as the tag ends.
class ThoroughScanner {
public:
    ThoroughScanner(std::string_view page, const WebAddress* pageAddress, TextDecoder& decoder,
                    UniqueLinks& links)
        : m_page(page),
          m_tokenizer(page, decoder),
          m_pageAddress(pageAddress),
          m_decoder(decoder),
          m_links(links) {}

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
    void startTag(const Tag& tag);
    void htmlStartTag(const Tag& tag);

    std::string_view decoded(std::string_view raw, std::string& buffer) const {
        return m_tokenizer.valueText(raw, buffer);
    }
    bool resolve(std::string_view value, WebAddress& out) const;
    bool emit(std::string_view value);
    bool emitBestCandidate(const Tag& tag, std::initializer_list<Attribute> sources);
    void emitCss(std::string_view css, bool declarationsOnly);
    void handleImg(const Tag& tag);
    void handleBase(const Tag& tag);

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
    int m_pictureDepth = 0;
    std::vector<SrcsetCandidate> m_candidates;
    std::string m_valueBuffer, m_srcsetBuffer;
    WebAddress m_resolved, m_best;
};

bool ThoroughScanner::resolve(std::string_view value, WebAddress& out) const {
    const WebAddress* base = m_base != nullptr ? m_base : m_pageAddress;
    // An empty value names no picture (a browser loads nothing for src="").
    std::size_t first = 0;
    while (first < value.size() && static_cast<std::uint8_t>(value[first]) <= 0x20) ++first;
    if (first == value.size()) return false;
    return parseWebAddress(value, base, out);
}

// Adds the address of a decoded `value`; false when it gives none.
bool ThoroughScanner::emit(std::string_view value) {
    if (!resolve(value, m_resolved)) return false;
    m_emitted = true;
    m_links.addSoon(m_resolved.href, m_tagPosition);
    return true;
}

// The largest candidate of the srcset attributes `sources` that gives an address.
bool ThoroughScanner::emitBestCandidate(const Tag& tag, std::initializer_list<Attribute> sources) {
    m_candidates.clear();
    m_srcsetBuffer.clear();
    // Decode every attribute into one buffer first: the candidates point into it.
    std::size_t bounds[4] = {};
    std::size_t count = 0;
    for (const Attribute source : sources) {
        if (!tag.has(source)) continue;
        std::string piece;
        m_srcsetBuffer += decoded(tag.values[source], piece);
        bounds[++count] = m_srcsetBuffer.size();
    }
    for (std::size_t i = 0; i < count; ++i) {
        parseSrcset(std::string_view(m_srcsetBuffer).substr(bounds[i], bounds[i + 1] - bounds[i]),
                    m_candidates);
    }
    bool anyWidth = false;
    for (const auto& candidate : m_candidates) anyWidth = anyWidth || candidate.width > 0;
    bool found = false;
    double bestSize = 0;
    for (const auto& candidate : m_candidates) {
        if (anyWidth && candidate.width == 0) continue;
        const double size = anyWidth ? candidate.width : candidate.density;
        if (found && size <= bestSize) continue;
        if (!resolve(candidate.url, m_resolved)) continue;
        std::swap(m_best, m_resolved);
        bestSize = size;
        found = true;
    }
    if (!found) return false;
    m_emitted = true;
    m_links.addSoon(m_best.href, m_tagPosition);
    return true;
}

void ThoroughScanner::emitCss(std::string_view css, bool declarationsOnly) {
    std::string scratch;
    for (const std::string& url : backgroundUrls(css, declarationsOnly)) {
        emit(m_decoder.decode(url, scratch));
    }
}

void ThoroughScanner::handleImg(const Tag& tag) {
    if (emitBestCandidate(tag, {kSrcset, kDataSrcset, kDataLazySrcset})) return;
    for (const Attribute lazy : kLazySources) {
        if (tag.has(lazy) && emit(decoded(tag.values[lazy], m_valueBuffer))) return;
    }
    if (tag.has(kSrc)) emit(decoded(tag.values[kSrc], m_valueBuffer));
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

void ThoroughScanner::startTag(const Tag& tag) {
    // The name follows the tag's <: its 1-based position is the name's 0-based one.
    m_tagPosition = static_cast<std::uint64_t>(tag.name.data() - m_page.data());
    if (tag.content == TagContent::Html) {
        htmlStartTag(tag);
    } else if (tag.content == TagContent::Svg && tag.kind == ElementKind::Image) {
        if (!(tag.has(kHref) && emit(decoded(tag.values[kHref], m_valueBuffer))) &&
            tag.has(kXlinkHref))
            emit(decoded(tag.values[kXlinkHref], m_valueBuffer));
    }
    if (tag.has(kStyle)) emitCss(decoded(tag.values[kStyle], m_valueBuffer), true);
    if (tag.kind == ElementKind::Style) emitCss(tag.text, false);
}

void ThoroughScanner::htmlStartTag(const Tag& tag) {
    switch (tag.kind) {
        case ElementKind::Img:
        case ElementKind::Image:
            handleImg(tag);
            break;
        case ElementKind::Source:
            if (m_pictureDepth > 0) emitBestCandidate(tag, {kSrcset, kDataSrcset});
            break;
        case ElementKind::Picture:
            ++m_pictureDepth;
            break;
        case ElementKind::A:
            if (tag.has(kHref)) {
                const std::string_view href = decoded(tag.values[kHref], m_valueBuffer);
                if (mayNamePicture(href) && resolve(href, m_resolved) &&
                    hasPictureSuffix(std::string_view(m_resolved.href)
                                         .substr(m_resolved.pathStart,
                                                 m_resolved.pathEnd() - m_resolved.pathStart))) {
                    m_emitted = true;
                    m_links.addSoon(m_resolved.href, m_tagPosition);
                }
            }
            break;
        case ElementKind::Meta:
            if (tag.has(kContent) &&
                ((tag.has(kProperty) &&
                  equalsAsciiNoCase(decoded(tag.values[kProperty], m_valueBuffer), "og:image")) ||
                 (tag.has(kName) &&
                  equalsAsciiNoCase(decoded(tag.values[kName], m_valueBuffer), "twitter:image"))))
                emit(decoded(tag.values[kContent], m_valueBuffer));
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
                if (imageSource) emit(decoded(tag.values[kHref], m_valueBuffer));
            }
            break;
        case ElementKind::Input:
            if (tag.has(kType) && tag.has(kSrc) &&
                equalsAsciiNoCase(decoded(tag.values[kType], m_valueBuffer), "image"))
                emit(decoded(tag.values[kSrc], m_valueBuffer));
            break;
        case ElementKind::Video:
            if (tag.has(kPoster)) emit(decoded(tag.values[kPoster], m_valueBuffer));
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

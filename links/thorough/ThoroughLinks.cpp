#include "links/thorough/ThoroughLinks.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "links/base/AsciiText.h"
#include "links/thorough/CharacterReferences.h"
#include "links/thorough/CssUrls.h"
#include "links/thorough/Srcset.h"
#include "links/charset/TextDecoder.h"
#include "links/base/UserInfo.h"
#include "links/thorough/WebAddress.h"

namespace vantrel {
namespace {

// The attributes that the rules read; names in lower case.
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
    kColor,
    kFace,
    kSize,
    kEncoding,
    kAttributeCount
};

constexpr std::string_view kAttributeNames[kAttributeCount] = {
    "src",           "srcset",        "data-srcset", "data-lazy-srcset", "data-src",
    "data-original", "data-lazy-src", "data-lazy",   "data-url",         "data-hi-res-src",
    "data-full-src", "href",          "xlink:href",  "property",         "name",
    "content",       "rel",           "type",        "poster",           "style",
    "color",         "face",          "size",        "encoding",
};
static_assert(kAttributeNames[kAttributeCount - 1].size() > 0, "a name for every attribute");

constexpr Attribute kLazySources[] = {kDataSrc, kDataOriginal, kDataLazySrc, kDataLazy,
                                      kDataUrl, kDataHiResSrc, kDataFullSrc};

enum class Kind : std::uint8_t {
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

struct KindName {
    std::string_view name;
    Kind kind;
};

constexpr KindName kKinds[] = {
    {"img", Kind::Img},
    {"image", Kind::Image},
    {"source", Kind::Source},
    {"picture", Kind::Picture},
    {"a", Kind::A},
    {"meta", Kind::Meta},
    {"link", Kind::Link},
    {"input", Kind::Input},
    {"video", Kind::Video},
    {"base", Kind::Base},
    {"svg", Kind::Svg},
    {"math", Kind::Math},
    {"style", Kind::Style},
    {"script", Kind::Script},
    {"textarea", Kind::RawText},
    {"title", Kind::RawText},
    {"xmp", Kind::RawText},
    {"iframe", Kind::RawText},
    {"noembed", Kind::RawText},
    {"noframes", Kind::RawText},
    {"plaintext", Kind::Plaintext},
    {"font", Kind::Font},
    {"b", Kind::Breakout},
    {"big", Kind::Breakout},
    {"blockquote", Kind::Breakout},
    {"body", Kind::Breakout},
    {"br", Kind::Breakout},
    {"center", Kind::Breakout},
    {"code", Kind::Breakout},
    {"dd", Kind::Breakout},
    {"div", Kind::Breakout},
    {"dl", Kind::Breakout},
    {"dt", Kind::Breakout},
    {"em", Kind::Breakout},
    {"embed", Kind::Breakout},
    {"h1", Kind::Breakout},
    {"h2", Kind::Breakout},
    {"h3", Kind::Breakout},
    {"h4", Kind::Breakout},
    {"h5", Kind::Breakout},
    {"h6", Kind::Breakout},
    {"head", Kind::Breakout},
    {"hr", Kind::Breakout},
    {"i", Kind::Breakout},
    {"li", Kind::Breakout},
    {"listing", Kind::Breakout},
    {"menu", Kind::Breakout},
    {"nobr", Kind::Breakout},
    {"ol", Kind::Breakout},
    {"p", Kind::Breakout},
    {"pre", Kind::Breakout},
    {"ruby", Kind::Breakout},
    {"s", Kind::Breakout},
    {"small", Kind::Breakout},
    {"span", Kind::Breakout},
    {"strong", Kind::Breakout},
    {"strike", Kind::Breakout},
    {"sub", Kind::Breakout},
    {"sup", Kind::Breakout},
    {"table", Kind::Breakout},
    {"tt", Kind::Breakout},
    {"u", Kind::Breakout},
    {"ul", Kind::Breakout},
    {"var", Kind::Breakout},
    {"foreignobject", Kind::IntegrationPoint},
    {"desc", Kind::IntegrationPoint},
    {"mi", Kind::IntegrationPoint},
    {"mo", Kind::IntegrationPoint},
    {"mn", Kind::IntegrationPoint},
    {"ms", Kind::IntegrationPoint},
    {"mtext", Kind::IntegrationPoint},
};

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

// Byte classes of the tokenizer: whitespace (the page's CR counts, as it would after the
// standard's newline normalisation), and the bytes that end attribute names and unquoted values.
enum : std::uint8_t { kSpace = 1, kNameEnd = 2, kUnquotedEnd = 4 };

constexpr std::array<std::uint8_t, 256> kClasses = [] {
    std::array<std::uint8_t, 256> t{};
    for (const char c : {'\t', '\n', '\f', '\r', ' '}) {
        t[static_cast<std::uint8_t>(c)] = kSpace | kNameEnd | kUnquotedEnd;
    }
    for (const char c : {'/', '>', '='}) t[static_cast<std::uint8_t>(c)] |= kNameEnd;
    t['>'] |= kUnquotedEnd;
    return t;
}();

bool isSpace(char c) { return kClasses[static_cast<std::uint8_t>(c)] & kSpace; }

// Names grouped by first letter and length, so that a tag or attribute name is compared with
// the one or two that could match: every tag and attribute of the page is looked up.
constexpr std::size_t kLongestName = 16;

template <class Entry>
class NameTable {
public:
    template <std::size_t N, class NameOf>
    NameTable(const Entry (&entries)[N], NameOf nameOf) {
        for (const Entry& entry : entries) {
            const std::string_view name = nameOf(entry);
            m_groups[name[0] - 'a'][name.size()].push_back(entry);
        }
    }
    // The entries that `name` may equal ignoring ASCII case.
    const std::vector<Entry>* candidates(std::string_view name) const {
        const int letter = (name[0] | 0x20) - 'a';
        if (letter < 0 || letter >= 26 || name.size() > kLongestName) return nullptr;
        return &m_groups[letter][name.size()];
    }

private:
    std::array<std::array<std::vector<Entry>, kLongestName + 1>, 26> m_groups;
};

Kind kindOf(std::string_view name) {
    static const NameTable<KindName> table(kKinds, [](const KindName& k) { return k.name; });
    if (const auto* candidates = table.candidates(name)) {
        for (const KindName& entry : *candidates) {
            if (equalsAsciiNoCase(name, entry.name)) return entry.kind;
        }
    }
    return Kind::Other;
}

int attributeOf(std::string_view name) {
    struct Named {
        std::string_view name;
        int attribute;
    };
    static const NameTable<Named> table = [] {
        Named all[kAttributeCount];
        for (int a = 0; a < kAttributeCount; ++a) all[a] = {kAttributeNames[a], a};
        return NameTable<Named>(all, [](const Named& n) { return n.name; });
    }();
    if (const auto* candidates = table.candidates(name)) {
        for (const Named& entry : *candidates) {
            if (equalsAsciiNoCase(name, entry.name)) return entry.attribute;
        }
    }
    return -1;
}

// Index of the first `byte` at or after `from`, or the page size.
std::size_t findByte(std::string_view page, std::size_t from, char byte) {
    std::size_t at = from;
#if defined(__SSE2__)
    // Inline sixteen-byte steps: most distances are a few dozen bytes, too short for a call.
    const __m128i wanted = _mm_set1_epi8(byte);
    for (; at + 16 <= page.size(); at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(page.data() + at));
        if (const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted)); mask != 0) {
            return at + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        }
    }
#endif
    while (at < page.size() && page[at] != byte) ++at;
    return at;
}

struct Tag {
    std::string_view name;
    Kind kind = Kind::Other;
    bool end = false;
    bool selfClosing = false;
    std::uint32_t present = 0;  // bit per Attribute: the first such attribute seen
    std::array<std::string_view, kAttributeCount> values;

    bool has(Attribute a) const { return present & (1u << a); }
};

constexpr std::size_t kMaxForeignDepth = 256;

struct ForeignElement {
    std::string name;  // lower case
    bool svg = false;
    bool integrationPoint = false;
};

// One pass over the page in the tokenizer's states that matter here (data, tag, attribute,
// comment, raw text and script text), with the little of tree building that changes what a tag
// means: the open <picture>s, and the SVG and MathML elements whose content is not HTML. Each
// start tag's address goes to `links` as soon as the tag ends.
class ThoroughScanner {
public:
    ThoroughScanner(std::string_view page, const WebAddress* pageAddress, TextDecoder& decoder,
                    UniqueLinks& links)
        : m_page(page), m_pageAddress(pageAddress), m_decoder(decoder), m_links(links) {}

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
    bool parseTag(Tag& tag);
    void startTag(const Tag& tag);
    void endTag(const Tag& tag);
    bool inHtml(const Tag& tag) const;
    void skipComment();
    void skipTo(std::string_view end);
    std::size_t rawTextEnd(std::string_view name) const;
    std::size_t scriptEnd() const;
    bool isEndTagAt(std::size_t at, std::string_view name) const;

    std::string_view decoded(std::string_view raw, std::string& buffer) const;
    bool resolve(std::string_view value, WebAddress& out) const;
    bool emit(std::string_view value);
    bool emitBestCandidate(const Tag& tag, std::initializer_list<Attribute> sources);
    void emitCss(std::string_view css, bool declarationsOnly);
    void handleImg(const Tag& tag);
    void handleBase(const Tag& tag);

    std::string_view m_page;
    std::uint64_t m_tagPosition = 0;  // of the start tag being read, 1-based
    std::size_t m_at = 0;
    const WebAddress* m_pageAddress;  // nullptr when the page address is no address
    const WebAddress* m_base = nullptr;
    bool m_baseSeen = false;
    bool m_emitted = false;
    bool m_restart = false;
    WebAddress m_lateBase;
    TextDecoder& m_decoder;  // the page's character set, for the values only
    UniqueLinks& m_links;
    int m_pictureDepth = 0;
    std::vector<ForeignElement> m_foreign;
    std::vector<SrcsetCandidate> m_candidates;
    std::string m_valueBuffer, m_srcsetBuffer;
    WebAddress m_resolved, m_best;
};

bool ThoroughScanner::isEndTagAt(std::size_t at, std::string_view name) const {
    // "</" name, then a byte that ends a tag name; at the page's end it is text.
    const std::size_t after = at + 2 + name.size();
    return after < m_page.size() && m_page[at + 1] == '/' &&
           equalsAsciiNoCase(m_page.substr(at + 2, name.size()), name) &&
           (isSpace(m_page[after]) || m_page[after] == '/' || m_page[after] == '>');
}

std::size_t ThoroughScanner::rawTextEnd(std::string_view name) const {
    for (std::size_t at = m_at; at < m_page.size(); ++at) {
        const void* lt = std::memchr(m_page.data() + at, '<', m_page.size() - at);
        if (lt == nullptr) break;
        at = static_cast<std::size_t>(static_cast<const char*>(lt) - m_page.data());
        if (isEndTagAt(at, name)) return at;
    }
    return m_page.size();
}

// Script text ends at "</script"; inside "<!--" a "<script" opens a part where even that does not.
std::size_t ThoroughScanner::scriptEnd() const {
    enum { Data, Escaped, DoubleEscaped } state = Data;
    int dashes = 0;
    const std::string_view page = m_page;
    auto wordAt = [&](std::size_t at) {  // "script" followed by the end of a tag name
        return at + 6 < page.size() && equalsAsciiNoCase(page.substr(at, 6), "script") &&
               (isSpace(page[at + 6]) || page[at + 6] == '/' || page[at + 6] == '>');
    };
    std::size_t at = m_at;
    while (at < page.size()) {
        if (state == Data) {
            const void* lt = std::memchr(page.data() + at, '<', page.size() - at);
            if (lt == nullptr) return page.size();
            at = static_cast<std::size_t>(static_cast<const char*>(lt) - page.data());
            if (isEndTagAt(at, "script")) return at;
            if (page.substr(at + 1, 3) == "!--") {
                state = Escaped;
                dashes = 2;
                at += 4;
            } else {
                ++at;
            }
            continue;
        }
        const char c = page[at];
        if (c == '-') {
            ++dashes;
            ++at;
        } else if (c == '>' && dashes >= 2) {
            state = Data;
            dashes = 0;
            ++at;
        } else if (c == '<') {
            dashes = 0;
            if (state == Escaped && isEndTagAt(at, "script")) return at;
            if (state == Escaped && wordAt(at + 1)) {
                state = DoubleEscaped;
                at += 8;
            } else if (state == DoubleEscaped && at + 1 < page.size() && page[at + 1] == '/' &&
                       wordAt(at + 2)) {
                state = Escaped;
                at += 9;
            } else {
                ++at;
            }
        } else {
            dashes = 0;
            ++at;
        }
    }
    return page.size();
}

void ThoroughScanner::skipTo(std::string_view end) {
    const std::size_t found = m_page.find(end, m_at);
    m_at = found == std::string_view::npos ? m_page.size() : found + end.size();
}

// From just after "<!--": a comment ends at "-->" or "--!>", and at once as "<!-->" or "<!--->".
void ThoroughScanner::skipComment() {
    if (m_at < m_page.size() && m_page[m_at] == '>') {
        ++m_at;
        return;
    }
    if (m_page.substr(m_at, 2) == "->") {
        m_at += 2;
        return;
    }
    for (std::size_t at = m_at;;) {
        const std::size_t dashes = m_page.find("--", at);
        if (dashes == std::string_view::npos || dashes + 2 >= m_page.size()) break;
        if (m_page[dashes + 2] == '>') {
            m_at = dashes + 3;
            return;
        }
        if (m_page[dashes + 2] == '!' && dashes + 3 < m_page.size() && m_page[dashes + 3] == '>') {
            m_at = dashes + 4;
            return;
        }
        at = dashes + 1;
    }
    m_at = m_page.size();
}

// Parses the tag whose name starts at m_at (after "<" or "</"). False when the page ends inside
// it: such a tag is no tag at all.
bool ThoroughScanner::parseTag(Tag& tag) {
    const std::string_view page = m_page;
    const std::size_t size = page.size();
    std::size_t at = m_at;
    const std::size_t nameStart = at;
    while (at < size && !(kClasses[static_cast<std::uint8_t>(page[at])] & kSpace) &&
           page[at] != '/' && page[at] != '>')
        ++at;
    tag.name = page.substr(nameStart, at - nameStart);
    tag.kind = kindOf(tag.name);
    tag.present = 0;
    tag.selfClosing = false;
    while (true) {
        while (at < size && isSpace(page[at])) ++at;
        if (at >= size) return false;
        char c = page[at];
        if (c == '>') {
            m_at = at + 1;
            return true;
        }
        if (c == '/') {
            ++at;
            if (at >= size) return false;
            if (page[at] == '>') {
                tag.selfClosing = true;
                m_at = at + 1;
                return true;
            }
            continue;
        }
        // An attribute name; a leading "=" belongs to it.
        const std::size_t attributeStart = at;
        if (c == '=') ++at;
        while (at < size && !(kClasses[static_cast<std::uint8_t>(page[at])] & kNameEnd)) ++at;
        const std::string_view name = page.substr(attributeStart, at - attributeStart);
        while (at < size && isSpace(page[at])) ++at;
        if (at >= size) return false;
        std::string_view value;
        if (page[at] == '=') {
            ++at;
            while (at < size && isSpace(page[at])) ++at;
            if (at >= size) return false;
            c = page[at];
            if (c == '"' || c == '\'') {
                const std::size_t end = findByte(page, at + 1, c);
                if (end >= size) return false;
                value = page.substr(at + 1, end - at - 1);
                at = end + 1;
            } else if (c != '>') {
                const std::size_t valueStart = at;
                while (at < size && !(kClasses[static_cast<std::uint8_t>(page[at])] & kUnquotedEnd))
                    ++at;
                if (at >= size) return false;
                value = page.substr(valueStart, at - valueStart);
            }
        }
        if (!tag.end) {
            const int attribute = attributeOf(name);
            if (attribute >= 0 && !(tag.present & (1u << attribute))) {
                tag.present |= 1u << attribute;
                tag.values[attribute] = value;
            }
        }
    }
}

// The value as text: character references decoded, the page's charset read. `raw` itself when
// there is nothing to decode.
std::string_view ThoroughScanner::decoded(std::string_view raw, std::string& buffer) const {
    bool plain = true;
    for (const char c : raw) {
        if (c == '&' || c == '\0' || static_cast<std::uint8_t>(c) >= 0x80) {
            plain = false;
            break;
        }
    }
    if (plain) return raw;
    std::string scratch;
    const std::string_view text = m_decoder.decode(raw, scratch);
    buffer.clear();
    appendAttributeValue(text, buffer);
    return buffer;
}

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

// Whether the tag is read by the rules of HTML rather than those of SVG or MathML content.
bool ThoroughScanner::inHtml(const Tag& tag) const {
    if (m_foreign.empty()) return true;
    const ForeignElement& current = m_foreign.back();
    if (!current.integrationPoint) return false;
    return !(equalsAsciiNoCase(tag.name, "mglyph") || equalsAsciiNoCase(tag.name, "malignmark")) ||
           current.svg;
}

void ThoroughScanner::startTag(const Tag& tag) {
    // The name follows the tag's <: its 1-based position is the name's 0-based one.
    m_tagPosition = static_cast<std::uint64_t>(tag.name.data() - m_page.data());
    bool html = inHtml(tag);
    if (!html) {
        const bool fontBreakout =
            tag.kind == Kind::Font && (tag.has(kColor) || tag.has(kFace) || tag.has(kSize));
        const bool breakout = tag.kind == Kind::Breakout || tag.kind == Kind::Img ||
                              tag.kind == Kind::Meta || fontBreakout;
        if (breakout) {
            while (!m_foreign.empty() && !m_foreign.back().integrationPoint) m_foreign.pop_back();
            html = true;
        }
    }
    if (!html) {
        const bool svg = m_foreign.back().svg;
        if (svg && tag.kind == Kind::Image) {
            if (!(tag.has(kHref) && emit(decoded(tag.values[kHref], m_valueBuffer))) &&
                tag.has(kXlinkHref))
                emit(decoded(tag.values[kXlinkHref], m_valueBuffer));
        }
        if (tag.has(kStyle)) emitCss(decoded(tag.values[kStyle], m_valueBuffer), true);
        if (tag.kind == Kind::Style && !tag.selfClosing) {
            // Foreign style text is plain text: its first part runs to the next markup.
            const std::size_t lt = m_page.find('<', m_at);
            emitCss(m_page.substr(m_at, (lt == std::string_view::npos ? m_page.size() : lt) - m_at),
                    false);
        }
        // The stack is bounded: deeper elements are not tracked (their end tags then close an
        // outer element of the same name early), so a hostile page cannot grow it without end.
        if (!tag.selfClosing && m_foreign.size() < kMaxForeignDepth) {
            ForeignElement element;
            element.name.resize(tag.name.size());
            for (std::size_t i = 0; i < tag.name.size(); ++i)
                element.name[i] = lowerAscii(tag.name[i]);
            element.svg = svg;  // inside foreign content every element takes its parent's kind
            element.integrationPoint =
                tag.kind == Kind::IntegrationPoint &&
                (svg ? (element.name == "foreignobject" || element.name == "desc")
                     : element.name != "foreignobject" && element.name != "desc");
            if (svg && element.name == "title") element.integrationPoint = true;
            if (!svg && element.name == "annotation-xml" && tag.has(kEncoding)) {
                const std::string_view encoding = decoded(tag.values[kEncoding], m_valueBuffer);
                element.integrationPoint = equalsAsciiNoCase(encoding, "text/html") ||
                                           equalsAsciiNoCase(encoding, "application/xhtml+xml");
            }
            m_foreign.push_back(std::move(element));
        }
        return;
    }
    switch (tag.kind) {
        case Kind::Img:
        case Kind::Image:
            handleImg(tag);
            break;
        case Kind::Source:
            if (m_pictureDepth > 0) emitBestCandidate(tag, {kSrcset, kDataSrcset});
            break;
        case Kind::Picture:
            ++m_pictureDepth;
            break;
        case Kind::A:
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
        case Kind::Meta:
            if (tag.has(kContent) &&
                ((tag.has(kProperty) &&
                  equalsAsciiNoCase(decoded(tag.values[kProperty], m_valueBuffer), "og:image")) ||
                 (tag.has(kName) &&
                  equalsAsciiNoCase(decoded(tag.values[kName], m_valueBuffer), "twitter:image"))))
                emit(decoded(tag.values[kContent], m_valueBuffer));
            break;
        case Kind::Link:
            if (tag.has(kRel) && tag.has(kHref)) {
                const std::string_view rel = decoded(tag.values[kRel], m_valueBuffer);
                bool imageSource = false;
                for (std::size_t at = 0; at < rel.size();) {
                    while (at < rel.size() && isSpace(rel[at])) ++at;
                    std::size_t end = at;
                    while (end < rel.size() && !isSpace(rel[end])) ++end;
                    imageSource =
                        imageSource || equalsAsciiNoCase(rel.substr(at, end - at), "image_src");
                    at = end;
                }
                if (imageSource) emit(decoded(tag.values[kHref], m_valueBuffer));
            }
            break;
        case Kind::Input:
            if (tag.has(kType) && tag.has(kSrc) &&
                equalsAsciiNoCase(decoded(tag.values[kType], m_valueBuffer), "image"))
                emit(decoded(tag.values[kSrc], m_valueBuffer));
            break;
        case Kind::Video:
            if (tag.has(kPoster)) emit(decoded(tag.values[kPoster], m_valueBuffer));
            break;
        case Kind::Base:
            handleBase(tag);
            break;
        case Kind::Svg:
        case Kind::Math:
            if (!tag.selfClosing && m_foreign.size() < kMaxForeignDepth) {
                m_foreign.push_back(
                    {tag.kind == Kind::Svg ? "svg" : "math", tag.kind == Kind::Svg, false});
            }
            break;
        default:
            break;
    }
    if (tag.has(kStyle)) emitCss(decoded(tag.values[kStyle], m_valueBuffer), true);
    switch (tag.kind) {
        case Kind::Style: {
            const std::size_t end = rawTextEnd("style");
            emitCss(m_page.substr(m_at, end - m_at), false);
            m_at = end;
            break;
        }
        case Kind::Script:
            m_at = scriptEnd();
            break;
        case Kind::RawText: {
            char name[16] = {};
            for (std::size_t i = 0; i < tag.name.size(); ++i) name[i] = lowerAscii(tag.name[i]);
            m_at = rawTextEnd(std::string_view(name, tag.name.size()));
            break;
        }
        case Kind::Plaintext:
            m_at = m_page.size();
            break;
        default:
            break;
    }
}

void ThoroughScanner::endTag(const Tag& tag) {
    if (!m_foreign.empty()) {
        for (std::size_t i = m_foreign.size(); i-- > 0;) {
            if (equalsAsciiNoCase(tag.name, m_foreign[i].name)) {
                m_foreign.resize(i);
                return;
            }
        }
    }
    if (tag.kind == Kind::Picture && m_pictureDepth > 0) --m_pictureDepth;
}

bool ThoroughScanner::scan() {
    const std::string_view page = m_page;
    Tag tag;
    while (m_at < page.size() && !m_restart) {
        m_at = findByte(page, m_at, '<') + 1;
        if (m_at >= page.size()) break;
        const char c = page[m_at];
        if (isAsciiAlpha(c)) {
            tag.end = false;
            if (!parseTag(tag)) break;
            startTag(tag);
        } else if (c == '/') {
            ++m_at;
            if (m_at >= page.size()) break;
            if (isAsciiAlpha(page[m_at])) {
                tag.end = true;
                if (!parseTag(tag)) break;
                endTag(tag);
            } else {
                skipTo(">");  // "</>" and bogus comments
            }
        } else if (c == '!') {
            ++m_at;
            if (page.substr(m_at, 2) == "--") {
                m_at += 2;
                skipComment();
            } else if (!m_foreign.empty() && !m_foreign.back().integrationPoint &&
                       page.substr(m_at, 7) == "[CDATA[") {
                skipTo("]]>");
            } else {
                skipTo(">");
            }
        } else if (c == '?') {
            skipTo(">");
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

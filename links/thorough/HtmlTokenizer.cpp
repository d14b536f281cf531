#include "links/thorough/HtmlTokenizer.h"

#include <cstring>

#include "links/base/AsciiText.h"
#include "links/thorough/CharacterReferences.h"

namespace vantrel {
namespace {

// Byte classes of the tokenizer: whitespace (the page's CR counts, as it would after the
// standard's newline normalisation), and the bytes that end attribute names and unquoted values.
enum : std::uint8_t { kSpace = 1, kNameEnd = 2, kUnquotedEnd = 4 };

constexpr std::array<std::uint8_t, 256> kClasses = [] {
    std::array<std::uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
        if (isAsciiWhite(static_cast<char>(c))) t[c] = kSpace | kNameEnd | kUnquotedEnd;
    }
    for (const char c : {'/', '>', '='}) t[static_cast<std::uint8_t>(c)] |= kNameEnd;
    t['>'] |= kUnquotedEnd;
    return t;
}();

bool isSpace(char c) { return kClasses[static_cast<std::uint8_t>(c)] & kSpace; }

// Names grouped by first letter and length, so that a tag or attribute name is compared with
// the one or two that could match: every tag and attribute of the page is looked up.
constexpr std::size_t kLongestName = 27;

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
        // | 0x20 folds the letters; the range check drops every other byte.
        const int letter = (name[0] | 0x20) - 'a';
        if (letter < 0 || letter >= 26 || name.size() > kLongestName) return nullptr;
        return &m_groups[letter][name.size()];
    }

private:
    std::array<std::array<std::vector<Entry>, kLongestName + 1>, 26> m_groups;
};

ElementKind kindOf(std::string_view name) {
    static const NameTable<ElementName> table(kElementNames,
                                              [](const ElementName& e) { return e.name; });
    if (const auto* candidates = table.candidates(name)) {
        for (const ElementName& entry : *candidates) {
            if (equalsAsciiNoCase(name, entry.name)) return entry.kind;
        }
    }
    return ElementKind::Other;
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

constexpr std::size_t kMaxForeignDepth = 256;

}  // namespace

bool HtmlTokenizer::isEndTagAt(std::size_t at, std::string_view name) const {
    // "</" name, then a byte that ends a tag name; at the page's end it is text.
    const std::size_t after = at + 2 + name.size();
    return after < m_page.size() && m_page[at + 1] == '/' &&
           equalsAsciiNoCase(m_page.substr(at + 2, name.size()), name) &&
           (isSpace(m_page[after]) || m_page[after] == '/' || m_page[after] == '>');
}

std::size_t HtmlTokenizer::rawTextEnd(std::string_view name) const {
    for (std::size_t at = m_at; at < m_page.size(); ++at) {
        const void* lt = std::memchr(m_page.data() + at, '<', m_page.size() - at);
        if (lt == nullptr) break;
        at = static_cast<std::size_t>(static_cast<const char*>(lt) - m_page.data());
        if (isEndTagAt(at, name)) return at;
    }
    return m_page.size();
}

// Script text ends at "</script"; inside "<!--" a "<script" opens a part where even that does not.
std::size_t HtmlTokenizer::scriptEnd() const {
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

void HtmlTokenizer::skipTo(std::string_view end) {
    const std::size_t found = m_page.find(end, m_at);
    m_at = found == std::string_view::npos ? m_page.size() : found + end.size();
}

// From just after "<!": a comment, a CDATA section in foreign content, else a bogus comment.
void HtmlTokenizer::skipMarkupDeclaration() {
    if (m_page.substr(m_at, 2) == "--") {
        m_at += 2;
        skipComment();
    } else if (!m_foreign.empty() && !m_foreign.back().integrationPoint &&
               m_page.substr(m_at, 7) == "[CDATA[") {
        skipTo("]]>");
    } else {
        skipTo(">");
    }
}

// From just after "<!--": a comment ends at "-->" or "--!>", and at once as "<!-->" or "<!--->".
void HtmlTokenizer::skipComment() {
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
bool HtmlTokenizer::parseTag(Tag& tag) {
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
            if (attribute >= 0 && !(tag.present & (std::uint64_t{1} << attribute))) {
                tag.present |= std::uint64_t{1} << attribute;
                tag.values[attribute] = value;
            }
        }
    }
}

std::string_view HtmlTokenizer::valueText(std::string_view raw, std::string& buffer) const {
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

// Whether the tag is read by the rules of HTML rather than those of SVG or MathML content.
bool HtmlTokenizer::inHtml(const Tag& tag) const {
    if (m_foreign.empty()) return true;
    const ForeignElement& current = m_foreign.back();
    if (!current.integrationPoint) return false;
    return !(equalsAsciiNoCase(tag.name, "mglyph") || equalsAsciiNoCase(tag.name, "malignmark")) ||
           current.svg;
}

// After a start tag that may not simply stand in HTML: the content it stands in, the foreign
// elements it opens or ends, and the text of an element that holds no markup, which the scan
// then goes past.
void HtmlTokenizer::placeStartTag(Tag& tag) {
    if (!m_foreign.empty() && placeInForeignContent(tag)) return;
    std::size_t textEnd = m_at;
    switch (tag.kind) {
        case ElementKind::Svg:
        case ElementKind::Math:
            if (!tag.selfClosing && m_foreign.size() < kMaxForeignDepth) {
                const bool svg = tag.kind == ElementKind::Svg;
                m_foreign.push_back({svg ? "svg" : "math", svg, false});
            }
            return;
        case ElementKind::Style:
            textEnd = rawTextEnd("style");
            break;
        case ElementKind::Script:
            textEnd = scriptEnd();
            break;
        case ElementKind::RawText: {
            char name[16] = {};
            for (std::size_t i = 0; i < tag.name.size(); ++i) name[i] = lowerAscii(tag.name[i]);
            textEnd = rawTextEnd(std::string_view(name, tag.name.size()));
            break;
        }
        case ElementKind::Plaintext:
            textEnd = m_page.size();
            break;
        default:
            return;
    }
    tag.text = m_page.substr(m_at, textEnd - m_at);
    m_at = textEnd;
}

// A start tag inside SVG or MathML content: false when it ends that content (the tag is HTML),
// else it stands in the content and opens an element of it unless it closes itself.
bool HtmlTokenizer::placeInForeignContent(Tag& tag) {
    if (inHtml(tag)) return false;
    const bool fontBreakout =
        tag.kind == ElementKind::Font && (tag.has(kColor) || tag.has(kFace) || tag.has(kSize));
    const bool breakout = tag.kind == ElementKind::Breakout || tag.kind == ElementKind::Img ||
                          tag.kind == ElementKind::Meta || fontBreakout;
    if (breakout) {
        while (!m_foreign.empty() && !m_foreign.back().integrationPoint) m_foreign.pop_back();
        return false;
    }
    const bool svg = m_foreign.back().svg;
    tag.content = svg ? TagContent::Svg : TagContent::MathMl;
    if (tag.kind == ElementKind::Style && !tag.selfClosing) {
        // Foreign style text is plain text: its first part runs to the next markup.
        const std::size_t lt = m_page.find('<', m_at);
        tag.text = m_page.substr(m_at, (lt == std::string_view::npos ? m_page.size() : lt) - m_at);
    }
    // The stack is bounded: deeper elements are not tracked (their end tags then close an outer
    // element of the same name early), so a hostile page cannot grow it without end.
    if (!tag.selfClosing && m_foreign.size() < kMaxForeignDepth) {
        ForeignElement element;
        element.name.resize(tag.name.size());
        for (std::size_t i = 0; i < tag.name.size(); ++i) element.name[i] = lowerAscii(tag.name[i]);
        element.svg = svg;  // inside foreign content every element takes its parent's kind
        element.integrationPoint =
            tag.kind == ElementKind::IntegrationPoint &&
            (svg ? (element.name == "foreignobject" || element.name == "desc")
                 : element.name != "foreignobject" && element.name != "desc");
        if (svg && element.name == "title") element.integrationPoint = true;
        if (!svg && element.name == "annotation-xml" && tag.has(kEncoding)) {
            const std::string_view encoding = valueText(tag.values[kEncoding], m_encodingBuffer);
            element.integrationPoint = equalsAsciiNoCase(encoding, "text/html") ||
                                       equalsAsciiNoCase(encoding, "application/xhtml+xml");
        }
        m_foreign.push_back(std::move(element));
    }
    return true;
}

// An end tag closes the innermost open SVG or MathML element of its name, and all inside it.
bool HtmlTokenizer::closesForeignElement(const Tag& tag) {
    for (std::size_t i = m_foreign.size(); i-- > 0;) {
        if (equalsAsciiNoCase(tag.name, m_foreign[i].name)) {
            m_foreign.resize(i);
            return true;
        }
    }
    return false;
}

}  // namespace vantrel

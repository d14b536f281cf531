#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "links/base/AsciiText.h"
#include "links/charset/TextDecoder.h"
#include "links/thorough/HtmlNames.h"

namespace vantrel {

// What content a start tag stands in: HTML, or the SVG or MathML content that an <svg> or <math>
// opened. A tag that ends foreign content (a <div>, an <img>...) stands in HTML again.
enum class TagContent : std::uint8_t { Html, Svg, MathMl };

// One tag as the tokenizer read it. The views point into the page.
struct Tag {
    std::string_view name;  // as written
    ElementKind kind = ElementKind::Other;
    bool end = false;
    bool selfClosing = false;
    TagContent content = TagContent::Html;  // start tags only
    std::uint64_t present = 0;              // bit per Attribute: the first such attribute seen
    std::array<std::string_view, kAttributeCount> values;  // raw, as in the page
    // For a start tag whose element's text is no markup (style, script, textarea, title...,
    // plaintext), that text; for a <style> inside SVG or MathML, its text up to the next markup.
    // Empty otherwise.
    std::string_view text;

    bool has(Attribute a) const { return present & (std::uint64_t{1} << a); }
};

// Reads a page's tags as the HTML standard's tokenizer does, in the states that matter for
// attributes (data, tag, attribute, comment, raw text and script text), with the little of tree
// building that changes how the rest is read: the SVG and MathML elements whose content is not
// HTML (where <![CDATA[ opens a section and style is no raw text). Attribute names in any case,
// quoted and unquoted values; comments, <!...>, <?...> and "</" without a name are skipped, and a
// tag that the page ends inside is no tag. The page and `decoder` must outlive the tokenizer.
class HtmlTokenizer {
public:
    HtmlTokenizer(std::string_view page, TextDecoder& decoder) : m_page(page), m_decoder(decoder) {}

    // The next start tag, or end tag that closes no SVG or MathML element, into `tag` (its
    // values and text overwritten, its storage reused); false at the page's end. Defined below
    // and always inlined: it runs once per tag, and as a call it cost thorough mode 5% more
    // instructions on a page of small tags. What is rare runs out of line.
    [[gnu::always_inline]] bool next(Tag& tag);

    // An attribute value as text: character references decoded, the page's character set read.
    // `raw` itself when there is nothing to decode, else a view of `buffer`.
    std::string_view valueText(std::string_view raw, std::string& buffer) const;

    // Where reading goes on: just past the last tag next() gave (and its text).
    std::size_t offset() const { return m_at; }

private:
    struct ForeignElement {
        std::string name;  // lower case
        bool svg = false;
        bool integrationPoint = false;
    };

    static std::size_t findByte(std::string_view page, std::size_t from, char byte);
    static bool mayLeaveHtml(ElementKind kind);
    bool parseTag(Tag& tag);
    void placeStartTag(Tag& tag);
    bool placeInForeignContent(Tag& tag);
    bool closesForeignElement(const Tag& tag);
    bool inHtml(const Tag& tag) const;
    void skipMarkupDeclaration();
    void skipComment();
    void skipTo(std::string_view end);
    std::size_t rawTextEnd(std::string_view name) const;
    std::size_t scriptEnd() const;
    bool isEndTagAt(std::size_t at, std::string_view name) const;

    std::string_view m_page;
    std::size_t m_at = 0;
    TextDecoder& m_decoder;  // the page's character set, for the values only
    std::vector<ForeignElement> m_foreign;
    std::string m_encodingBuffer;
};

// Index of the first `byte` at or after `from`, or the page size.
inline std::size_t HtmlTokenizer::findByte(std::string_view page, std::size_t from, char byte) {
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

// Whether a start tag of `kind` in HTML may open other content: SVG, MathML or text.
inline bool HtmlTokenizer::mayLeaveHtml(ElementKind kind) {
    return kind == ElementKind::Svg || kind == ElementKind::Math || kind == ElementKind::Style ||
           kind == ElementKind::Script || kind == ElementKind::RawText ||
           kind == ElementKind::Plaintext;
}

inline bool HtmlTokenizer::next(Tag& tag) {
    const std::string_view page = m_page;
    while (m_at < page.size()) {
        m_at = findByte(page, m_at, '<') + 1;
        if (m_at >= page.size()) break;
        const char c = page[m_at];
        if (isAsciiAlpha(c)) {
            tag.end = false;
            if (!parseTag(tag)) break;
            tag.content = TagContent::Html;
            tag.text = {};
            if (!m_foreign.empty() || mayLeaveHtml(tag.kind)) placeStartTag(tag);
            return true;
        }
        if (c == '/') {
            ++m_at;
            if (m_at >= page.size()) break;
            if (isAsciiAlpha(page[m_at])) {
                tag.end = true;
                if (!parseTag(tag)) break;
                if (m_foreign.empty() || !closesForeignElement(tag)) return true;
            } else {
                skipTo(">");  // "</>" and bogus comments
            }
        } else if (c == '!') {
            ++m_at;
            skipMarkupDeclaration();
        } else if (c == '?') {
            skipTo(">");
        }
    }
    m_at = page.size();  // a tag cut by the page's end ends the page too
    return false;
}

}  // namespace vantrel

#include "links/thorough/CssUrls.h"

#include <cstdint>

#include "links/base/AsciiText.h"
#include "links/thorough/CharacterReferences.h"
#include "links/thorough/CssMedia.h"

namespace vantrel {
namespace {

bool isNameByte(char c) {
    return isAsciiAlphanumeric(c) || c == '-' || c == '_' || static_cast<std::uint8_t>(c) >= 0x80;
}

class CssScanner {
public:
    explicit CssScanner(std::string_view css) : m_css(css) {}

    // A declaration list up to the "}" that closes its block (consumed) or the end. At the top
    // (`nested` false, a style attribute) a "}" closes nothing and is skipped.
    void declarations(std::vector<std::string>& urls, bool nested) {
        const Nesting nesting(*this);
        while (!atEnd()) {
            skipSpaceAndComments();
            if (atEnd()) return;
            const char c = peek();
            if (c == '}') {
                if (nested) {
                    ++m_at;
                    return;
                }
                value(urls, false, false);  // a stray "}" spoils the declaration it starts
                continue;
            }
            if (c == ';') {
                ++m_at;
                continue;
            }
            if (c == '@') {
                ++m_at;
                skipRule();
                continue;
            }
            std::string name;
            const bool named = readIdent(name);
            skipSpaceAndComments();
            const bool wanted = named && !atEnd() && peek() == ':' &&
                                (name == "background" || name == "background-image");
            if (named && !atEnd() && peek() == ':') ++m_at;
            value(urls, wanted, nested);
        }
    }

    // A list of rules up to the "}" that closes its block (consumed) or the end. At the top of a
    // sheet (`nested` false) a "}" belongs to the prelude of the next rule.
    void rules(std::vector<std::string>& urls, bool nested) {
        const Nesting nesting(*this);
        while (!atEnd()) {
            skipSpaceAndComments();
            if (atEnd()) return;
            const char c = peek();
            if (c == '}' && nested) {
                ++m_at;
                return;
            }
            bool atRule = false;
            std::string atName;
            if (c == '@') {
                ++m_at;
                atRule = true;
                readIdent(atName);
            } else if (c == '<' && m_css.substr(m_at, 4) == "<!--") {
                m_at += 4;
                continue;
            } else if (c == '-' && m_css.substr(m_at, 3) == "-->") {
                m_at += 3;
                continue;
            }
            // The prelude runs to a "{" (its block follows) or, for an at-rule, a ";".
            const std::size_t preludeStart = m_at;
            while (!atEnd()) {
                const char p = peek();
                if (p == '{') break;
                if (p == ';' && atRule) break;
                skipComponent();
            }
            if (atEnd()) return;
            if (peek() == ';') {
                ++m_at;
                continue;
            }
            const std::string_view prelude = m_css.substr(preludeStart, m_at - preludeStart);
            ++m_at;  // the "{"
            const std::size_t before = urls.size();
            if (!atRule) {
                declarations(urls, true);
                for (std::size_t i = before; i < urls.size(); ++i) {
                    m_rules.push_back({std::string(prelude), m_mediaHolds});
                }
            } else if (atName == "media") {
                const bool outer = m_mediaHolds;
                m_mediaHolds = outer && mediaHoldsOnScreen(prelude);
                rules(urls, true);
                m_mediaHolds = outer;
            } else if (atName == "font-face" || atName == "page" || atName == "counter-style" ||
                       atName == "property" || atName == "font-feature-values" ||
                       atName == "viewport") {
                declarations(urls, true);
            } else {
                rules(urls, true);
            }
            // Addresses of blocks that are no style rule (@font-face...) belong to no element.
            for (std::size_t i = m_rules.size(); i < urls.size(); ++i)
                m_rules.push_back({{}, false});
        }
    }

    // For each address rules() found, in order: its rule's selectors and whether its @media
    // holds.
    struct Rule {
        std::string selectors;
        bool mediaHolds;
    };
    std::vector<Rule> m_rules;

private:
    // Blocks nest by recursion: past this depth the rest of the text is left unread, so that a
    // hostile page cannot exhaust the stack. Real style sheets nest a few levels.
    static constexpr int kMaxNesting = 64;
    struct Nesting {
        explicit Nesting(CssScanner& scanner) : m_scanner(scanner) {
            if (++m_scanner.m_depth > kMaxNesting) m_scanner.m_at = m_scanner.m_css.size();
        }
        ~Nesting() { --m_scanner.m_depth; }
        CssScanner& m_scanner;
    };

    bool atEnd() const { return m_at >= m_css.size(); }
    char peek() const { return m_css[m_at]; }

    void skipSpaceAndComments() {
        while (!atEnd()) {
            if (isAsciiWhite(peek())) {
                ++m_at;
            } else if (m_css.substr(m_at, 2) == "/*") {
                const std::size_t end = m_css.find("*/", m_at + 2);
                m_at = end == std::string_view::npos ? m_css.size() : end + 2;
            } else {
                return;
            }
        }
    }

    bool validEscapeAt(std::size_t at) const {
        return at + 1 < m_css.size() && m_css[at] == '\\' && m_css[at + 1] != '\n' &&
               m_css[at + 1] != '\r' && m_css[at + 1] != '\f';
    }

    // After a backslash that starts a valid escape: appends what it stands for.
    void readEscape(std::string& out) {
        if (atEnd()) {
            appendUtf8(0xFFFD, out);
            return;
        }
        if (isAsciiHexDigit(peek())) {
            char32_t cp = 0;
            for (int n = 0; n < 6 && !atEnd() && isAsciiHexDigit(peek()); ++n, ++m_at) {
                const char h = peek();
                cp = cp * 16 +
                     static_cast<char32_t>(isAsciiDigit(h) ? h - '0' : lowerAscii(h) - 'a' + 10);
            }
            if (!atEnd() && isAsciiWhite(peek())) {
                if (peek() == '\r' && m_at + 1 < m_css.size() && m_css[m_at + 1] == '\n') ++m_at;
                ++m_at;
            }
            if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
            appendUtf8(cp, out);
            return;
        }
        out.push_back(peek());
        ++m_at;
    }

    // An identifier at the current position, ASCII letters lower-cased; false when none starts.
    bool readIdent(std::string& name) {
        const std::size_t start = m_at;
        while (!atEnd()) {
            if (isNameByte(peek())) {
                name.push_back(lowerAscii(peek()));
                ++m_at;
            } else if (validEscapeAt(m_at)) {
                ++m_at;
                readEscape(name);
            } else {
                break;
            }
        }
        return m_at > start && !(!name.empty() && isAsciiDigit(name[0]));
    }

    // A quoted string from its opening quote; false for a string broken by a line break.
    bool readString(std::string& out) {
        const char quote = peek();
        ++m_at;
        while (!atEnd()) {
            const char c = peek();
            if (c == quote) {
                ++m_at;
                return true;
            }
            if (c == '\n' || c == '\r' || c == '\f') return false;
            if (c == '\\') {
                ++m_at;
                if (atEnd()) return true;
                if (peek() == '\n' || peek() == '\f') {
                    ++m_at;
                } else if (peek() == '\r') {
                    ++m_at;
                    if (!atEnd() && peek() == '\n') ++m_at;
                } else {
                    readEscape(out);
                }
                continue;
            }
            out.push_back(c);
            ++m_at;
        }
        return true;
    }

    // After "url(" with no quote following: the unquoted address; false for a bad one.
    bool readUnquotedUrl(std::string& out) {
        while (!atEnd() && isAsciiWhite(peek())) ++m_at;
        while (!atEnd()) {
            const char c = peek();
            if (c == ')') {
                ++m_at;
                return true;
            }
            if (isAsciiWhite(c)) {
                while (!atEnd() && isAsciiWhite(peek())) ++m_at;
                if (atEnd() || peek() == ')') {
                    if (!atEnd()) ++m_at;
                    return true;
                }
                skipBadUrl();
                return false;
            }
            const auto byte = static_cast<std::uint8_t>(c);
            if (c == '"' || c == '\'' || c == '(' || byte <= 0x08 || byte == 0x0B ||
                (byte >= 0x0E && byte <= 0x1F) || byte == 0x7F) {
                skipBadUrl();
                return false;
            }
            if (c == '\\') {
                if (!validEscapeAt(m_at)) {
                    skipBadUrl();
                    return false;
                }
                ++m_at;
                readEscape(out);
                continue;
            }
            out.push_back(c);
            ++m_at;
        }
        return true;
    }

    void skipBadUrl() {
        while (!atEnd() && peek() != ')') {
            if (validEscapeAt(m_at)) ++m_at;
            ++m_at;
        }
        if (!atEnd()) ++m_at;
    }

    // One component of a value: a string, a comment, a block, a function, a url or a byte.
    // Addresses of url() go to `urls` when `collect`.
    void skipComponent(std::vector<std::string>* urls = nullptr) {
        const char c = peek();
        if (c == '"' || c == '\'') {
            std::string ignored;
            readString(ignored);
        } else if (m_css.substr(m_at, 2) == "/*") {
            skipSpaceAndComments();
        } else if (c == '(' || c == '[' || c == '{') {
            const char close = c == '(' ? ')' : c == '[' ? ']' : '}';
            ++m_at;
            block(close, urls);
        } else if (c == '\\' && validEscapeAt(m_at)) {
            m_at += 2;
        } else if (isNameByte(c) || c == '\\') {
            std::string name;
            readIdent(name);
            if (name.empty()) ++m_at;
            if (!atEnd() && peek() == '(') {
                ++m_at;
                if (name == "url") {
                    url(urls);
                } else {
                    block(')', urls);
                }
            }
        } else {
            ++m_at;
        }
    }

    // After "url(": a quoted or unquoted address, the closing ")" consumed.
    void url(std::vector<std::string>* urls) {
        std::size_t look = m_at;
        while (look < m_css.size() && isAsciiWhite(m_css[look])) ++look;
        if (look < m_css.size() && (m_css[look] == '"' || m_css[look] == '\'')) {
            // url("...") is a function whose argument is a string.
            m_at = look;
            std::string address;
            const bool ok = readString(address);
            skipSpaceAndComments();
            const bool closed = !atEnd() && peek() == ')';
            block(')', nullptr);
            if (ok && closed && urls != nullptr) urls->push_back(std::move(address));
            return;
        }
        std::string address;
        if (readUnquotedUrl(address) && urls != nullptr) urls->push_back(std::move(address));
    }

    // Components up to the closing byte `close` (consumed) or the end.
    void block(char close, std::vector<std::string>* urls) {
        const Nesting nesting(*this);
        while (!atEnd()) {
            if (peek() == close) {
                ++m_at;
                return;
            }
            if (peek() == ')' || peek() == ']' || peek() == '}') {
                ++m_at;  // a stray closer of another kind
                continue;
            }
            skipComponent(urls);
        }
    }

    // A declaration's value, up to its ";" (consumed) or the block's "}" (left for the caller).
    void value(std::vector<std::string>& urls, bool collect, bool nested) {
        while (!atEnd()) {
            const char c = peek();
            if (c == ';') {
                ++m_at;
                return;
            }
            if (c == '}' && nested) return;
            if (c == '}') {
                ++m_at;
                continue;
            }
            if (c == ')' || c == ']') {
                ++m_at;
                continue;
            }
            skipComponent(collect ? &urls : nullptr);
        }
    }

    // An at-rule inside declarations: to its ";" or past its block.
    void skipRule() {
        while (!atEnd()) {
            const char c = peek();
            if (c == ';') {
                ++m_at;
                return;
            }
            if (c == '}') return;
            if (c == '{') {
                ++m_at;
                block('}', nullptr);
                return;
            }
            skipComponent();
        }
    }

    std::string_view m_css;
    std::size_t m_at = 0;
    int m_depth = 0;
    bool m_mediaHolds = true;
};

}  // namespace

std::vector<std::string> backgroundUrls(std::string_view css, bool declarationsOnly) {
    std::vector<std::string> urls;
    CssScanner scanner(css);
    if (declarationsOnly) {
        scanner.declarations(urls, false);
    } else {
        scanner.rules(urls, false);
    }
    return urls;
}

std::vector<SheetBackground> sheetBackgrounds(std::string_view sheet) {
    std::vector<std::string> urls;
    CssScanner scanner(sheet);
    scanner.rules(urls, false);
    std::vector<SheetBackground> backgrounds;
    backgrounds.reserve(urls.size());
    for (std::size_t i = 0; i < urls.size() && i < scanner.m_rules.size(); ++i) {
        backgrounds.push_back({std::move(urls[i]), std::move(scanner.m_rules[i].selectors),
                               scanner.m_rules[i].mediaHolds});
    }
    return backgrounds;
}

}  // namespace vantrel

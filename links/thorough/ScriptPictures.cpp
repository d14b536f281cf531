#include "links/thorough/ScriptPictures.h"

#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>

#include "links/base/AsciiText.h"
#include "links/thorough/CharacterReferences.h"

namespace vantrel {
namespace {

using Json = nlohmann::json;

int hexValue(char c) {
    if (isAsciiDigit(c)) return c - '0';
    if (isAsciiHexDigit(c)) return lowerAscii(c) - 'a' + 10;
    return -1;
}

// `count` hex digits at `at`, or -1.
long hexAt(std::string_view text, std::size_t at, std::size_t count) {
    if (at + count > text.size()) return -1;
    long value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const int digit = hexValue(text[at + i]);
        if (digit < 0) return -1;
        value = value * 16 + digit;
    }
    return value;
}

// Appends `literal`, the inside of a JavaScript string, with its escapes decoded; an escape that
// is none (a backslash before any other byte) stands for that byte.
void appendUnescaped(std::string_view literal, std::string& out) {
    for (std::size_t at = 0; at < literal.size(); ++at) {
        const char c = literal[at];
        if (c != '\\' || at + 1 == literal.size()) {
            out.push_back(c);
            continue;
        }
        const char e = literal[++at];
        long code = -1;
        switch (e) {
            case 'n':
                out.push_back('\n');
                continue;
            case 't':
                out.push_back('\t');
                continue;
            case 'r':
                out.push_back('\r');
                continue;
            case 'b':
                out.push_back('\b');
                continue;
            case 'f':
                out.push_back('\f');
                continue;
            case 'v':
                out.push_back('\v');
                continue;
            case '\r':
            case '\n':
                continue;  // a line continued
            case 'x':
                code = hexAt(literal, at + 1, 2);
                if (code >= 0) at += 2;
                break;
            case 'u':
                if (at + 1 < literal.size() && literal[at + 1] == '{') {
                    const std::size_t close = literal.find('}', at + 2);
                    if (close != std::string_view::npos && close - at - 2 <= 6 && close > at + 2) {
                        code = hexAt(literal, at + 2, close - at - 2);
                        if (code >= 0) at = close;
                    }
                } else {
                    code = hexAt(literal, at + 1, 4);
                    if (code >= 0) at += 4;
                    // A surrogate pair in two escapes.
                    if (code >= 0xD800 && code <= 0xDBFF && at + 6 < literal.size() + 0 &&
                        literal[at + 1] == '\\' && literal[at + 2] == 'u') {
                        const long low = hexAt(literal, at + 3, 4);
                        if (low >= 0xDC00 && low <= 0xDFFF) {
                            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                            at += 6;
                        }
                    }
                }
                break;
            default:
                out.push_back(e);
                continue;
        }
        if (code < 0) {
            out.push_back(e);
        } else {
            const bool valid = code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
            appendUtf8(valid ? static_cast<char32_t>(code) : U'\uFFFD', out);
        }
    }
}

bool startsWithFolded(std::string_view text, std::string_view lower) {
    return text.size() >= lower.size() && equalsAsciiNoCase(text.substr(0, lower.size()), lower);
}

bool isAbsoluteHttp(std::string_view text) {
    return startsWithFolded(text, "http://") || startsWithFolded(text, "https://");
}

// Whether the address that runs through `text` ends at `at`.
bool endsAddress(std::string_view text, std::size_t at) {
    const auto c = static_cast<std::uint8_t>(text[at]);
    if (c <= 0x20 || c == 0x7F) return true;
    if (std::strchr("\"'`<>\\()[]{}|^", static_cast<char>(c)) != nullptr) return true;
    if (c == '&') {
        const std::string_view rest = text.substr(at + 1);
        return rest.starts_with("quot;") || rest.starts_with("lt;") || rest.starts_with("gt;") ||
               rest.starts_with("apos;") || rest.starts_with("#34;") || rest.starts_with("#39;");
    }
    return false;
}

// The addresses in one decoded string. A string that still holds escapes is JSON or a script
// inside a string: it is decoded once more.
void appendAddressesIn(std::string_view text, std::vector<ScriptAddress>& out, bool decodedAgain) {
    if (!decodedAgain && text.find('\\') != std::string_view::npos) {
        std::string again;
        appendUnescaped(text, again);
        appendAddressesIn(again, out, true);
        return;
    }
    for (std::size_t at = text.find("http"); at != std::string_view::npos;
         at = text.find("http", at)) {
        if (!isAbsoluteHttp(text.substr(at))) {
            at += 4;
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && !endsAddress(text, end)) ++end;
        std::size_t last = end;
        while (last > at && (text[last - 1] == '.' || text[last - 1] == ',' ||
                             text[last - 1] == ';' || text[last - 1] == ':'))
            --last;
        out.push_back({std::string(text.substr(at, last - at)), false});
        at = end;
    }
}

// A string that structured data names as an image: the address it is, if absolute.
void appendImage(std::string_view text, std::vector<ScriptAddress>& out) {
    while (!text.empty() && isAsciiWhite(text.front())) text.remove_prefix(1);
    while (!text.empty() && isAsciiWhite(text.back())) text.remove_suffix(1);
    if (isAbsoluteHttp(text)) {
        out.push_back({std::string(text), true});
    } else {
        appendAddressesIn(text, out, false);
    }
}

bool isImageMember(std::string_view key) {
    return key == "image" || key == "thumbnailUrl" || key == "contentUrl";
}

// The strings of a JSON text as the parser hands them out, with the little memory of where each
// stands that structured data needs. The parser keeps its own nesting on the heap, and so does
// this: no depth of nesting reaches the stack.
class JsonStrings final : public nlohmann::json_sax<Json> {
public:
    JsonStrings(bool structured, std::vector<ScriptAddress>& out)
        : m_structured(structured), m_out(out) {}

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool string(string_t& text) override {
        if (!m_structured || m_frames.empty()) {
            appendAddressesIn(text, m_out, false);
            return true;
        }
        Frame& frame = m_frames.back();
        if (!frame.object) {
            if (frame.image) {
                appendImage(text, m_out);
            } else {
                appendAddressesIn(text, m_out, false);
            }
        } else if (frame.key == "@type" && text == "ImageObject") {
            frame.imageObject = true;
        } else if (isImageMember(frame.key) || (frame.key == "url" && frame.image)) {
            appendImage(text, m_out);
        } else if (frame.key == "url") {
            frame.urls.push_back(text);  // an image if the object turns out an ImageObject
        } else {
            appendAddressesIn(text, m_out, false);
        }
        return true;
    }
    bool start_object(std::size_t) override { return open(true); }
    bool start_array(std::size_t) override { return open(false); }
    bool key(string_t& name) override {
        if (m_structured) m_frames.back().key = name;
        return true;
    }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    struct Frame {
        bool object = false;
        bool image = false;  // the value of an image member, or inside one
        bool imageObject = false;
        std::string key;
        std::vector<std::string> urls;
    };

    bool open(bool object) {
        if (!m_structured) return true;
        bool image = false;
        if (!m_frames.empty()) {
            const Frame& parent = m_frames.back();
            image = parent.object ? isImageMember(parent.key) : parent.image;
        }
        m_frames.push_back({object, image, false, {}, {}});
        return true;
    }
    bool close() {
        if (!m_structured || m_frames.empty()) return true;
        const Frame frame = std::move(m_frames.back());
        m_frames.pop_back();
        for (const std::string& url : frame.urls) {
            if (frame.imageObject) {
                appendImage(url, m_out);
            } else {
                appendAddressesIn(url, m_out, false);
            }
        }
        return true;
    }

    bool m_structured;
    std::vector<ScriptAddress>& m_out;
    std::vector<Frame> m_frames;
};

// False, with nothing appended, when `text` is no JSON.
bool appendJsonAddresses(std::string_view text, bool structured, std::vector<ScriptAddress>& out) {
    std::vector<ScriptAddress> found;
    JsonStrings strings(structured, found);
    bool parsed = false;
    try {
        parsed = Json::sax_parse(text.begin(), text.end(), &strings);
    } catch (const Json::exception&) {
        parsed = false;
    }
    if (!parsed) return false;
    for (ScriptAddress& address : found) out.push_back(std::move(address));
    return true;
}

// Every string literal of script text; comments skipped. A regular expression is read as code:
// a quote inside one opens a literal, as it did in the readings this was measured against.
void appendLiteralAddresses(std::string_view text, std::vector<ScriptAddress>& out) {
    std::string decoded;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '/' && at + 1 < text.size() && text[at + 1] == '/') {
            const std::size_t end = text.find('\n', at);
            if (end == std::string_view::npos) return;
            at = end;
        } else if (c == '/' && at + 1 < text.size() && text[at + 1] == '*') {
            const std::size_t end = text.find("*/", at + 2);
            if (end == std::string_view::npos) return;
            at = end + 1;
        } else if (c == '"' || c == '\'' || c == '`') {
            const std::size_t start = at + 1;
            std::size_t end = start;
            while (end < text.size() && text[end] != c && (c == '`' || text[end] != '\n')) {
                end += text[end] == '\\' ? 2 : 1;
            }
            end = std::min(end, text.size());
            const std::string_view literal = text.substr(start, end - start);
            if (literal.find("http") != std::string_view::npos ||
                literal.find("\\u") != std::string_view::npos) {
                decoded.clear();
                appendUnescaped(literal, decoded);
                appendAddressesIn(decoded, out, false);
            }
            at = end;
        }
    }
}

bool containsFolded(std::string_view text, std::string_view lower) {
    for (std::size_t at = 0; at + lower.size() <= text.size(); ++at) {
        if (equalsAsciiNoCase(text.substr(at, lower.size()), lower)) return true;
    }
    return false;
}

}  // namespace

bool isStructuredDataType(std::string_view type) {
    while (!type.empty() && isAsciiWhite(type.front())) type.remove_prefix(1);
    while (!type.empty() && isAsciiWhite(type.back())) type.remove_suffix(1);
    return equalsAsciiNoCase(type, "application/ld+json");
}

void appendScriptAddresses(std::string_view text, std::string_view type,
                           std::vector<ScriptAddress>& out) {
    const bool structured = isStructuredDataType(type);
    std::size_t first = 0;
    while (first < text.size() && isAsciiWhite(text[first])) ++first;
    const bool mayBeJson = structured || containsFolded(type, "json") ||
                           (first < text.size() && (text[first] == '{' || text[first] == '['));
    if (mayBeJson && appendJsonAddresses(text, structured, out)) return;
    appendLiteralAddresses(text, out);
}

}  // namespace vantrel

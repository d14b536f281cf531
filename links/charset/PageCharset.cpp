#include "links/charset/PageCharset.h"

#include <cstdlib>
#include <optional>

#include "links/base/AsciiText.h"
#include "links/charset/TextDecoder.h"

namespace vantrel {
namespace {

constexpr std::size_t kPrescanLength = 1024;

// A charset the prescan may report: a page whose bytes are being read as ASCII is not UTF-16.
const Charset* asPrescanResult(const Charset* charset) {
    if (charset == nullptr) return nullptr;
    if (charset->name == "UTF-16BE" || charset->name == "UTF-16LE") return &charsetNamed("UTF-8");
    if (charset->name == "x-user-defined") return &charsetNamed("windows-1252");
    return charset;
}

// The charset named in a <meta content> value ("text/html; charset=gb2312").
const Charset* charsetFromMetaContent(std::string_view content) {
    std::size_t position = 0;
    while (true) {
        std::size_t found = std::string_view::npos;
        for (std::size_t i = position; i + 7 <= content.size(); ++i) {
            if (startsWithAsciiNoCase(content.substr(i), "charset")) {
                found = i;
                break;
            }
        }
        if (found == std::string_view::npos) return nullptr;
        position = found + 7;
        while (position < content.size() && isAsciiWhite(content[position])) ++position;
        if (position >= content.size()) return nullptr;
        if (content[position] != '=') continue;
        ++position;
        while (position < content.size() && isAsciiWhite(content[position])) ++position;
        if (position >= content.size()) return nullptr;
        const char quote = content[position];
        if (quote == '"' || quote == '\'') {
            const std::size_t close = content.find(quote, position + 1);
            if (close == std::string_view::npos) return nullptr;
            return charsetForLabel(content.substr(position + 1, close - position - 1));
        }
        std::size_t end = position;
        while (end < content.size() && !isAsciiWhite(content[end]) && content[end] != ';') ++end;
        return charsetForLabel(content.substr(position, end - position));
    }
}

// The prescan over at most its first 1024 bytes; each step that runs off their end gives up.
class Prescan {
public:
    explicit Prescan(std::string_view page) : m_bytes(page.substr(0, kPrescanLength)) {}

    const Charset* run() {
        while (m_position < m_bytes.size()) {
            const std::string_view rest = m_bytes.substr(m_position);
            if (rest.starts_with("<!--")) {
                // The two dashes before '>' may be those of "<!--" itself.
                const std::size_t end = m_bytes.find("-->", m_position + 2);
                if (end == std::string_view::npos) return nullptr;
                m_position = end + 2;
            } else if (startsWithAsciiNoCase(rest, "<meta") && rest.size() > 5 &&
                       (isAsciiWhite(rest[5]) || rest[5] == '/')) {
                m_position += 5;
                std::optional<const Charset*> found = meta();
                if (!found) return nullptr;
                if (*found != nullptr) return asPrescanResult(*found);
            } else if (rest.size() > 2 && rest[0] == '<' &&
                       (isAsciiAlpha(rest[1]) || (rest[1] == '/' && isAsciiAlpha(rest[2])))) {
                while (m_position < m_bytes.size() && !isAsciiWhite(m_bytes[m_position]) &&
                       m_bytes[m_position] != '>') {
                    ++m_position;
                }
                while (true) {
                    const auto attribute = nextAttribute();
                    if (!attribute) return nullptr;
                    if (attribute->name.empty()) break;
                }
            } else if (rest.starts_with("<!") || rest.starts_with("</") || rest.starts_with("<?")) {
                const std::size_t end = m_bytes.find('>', m_position + 2);
                if (end == std::string_view::npos) return nullptr;
                m_position = end;
            }
            ++m_position;
        }
        return nullptr;
    }

private:
    struct Attribute {
        std::string name, value;  // an empty name: no further attribute in this tag
    };

    // The attributes of one <meta>; nullopt when the bytes run out, nullptr when the tag declares
    // no charset the prescan accepts.
    std::optional<const Charset*> meta() {
        std::string seen = " ";
        bool gotPragma = false;
        std::optional<bool> needPragma;
        const Charset* charset = nullptr;
        bool charsetFailed = false;
        while (true) {
            const auto attribute = nextAttribute();
            if (!attribute) return std::nullopt;
            if (attribute->name.empty()) break;
            const std::string key = attribute->name + ' ';
            if (seen.find(' ' + key) != std::string::npos) continue;
            seen += key;
            if (attribute->name == "http-equiv") {
                if (attribute->value == "content-type") gotPragma = true;
            } else if (attribute->name == "content") {
                if (charset == nullptr && !charsetFailed) {
                    charset = charsetFromMetaContent(attribute->value);
                    if (charset != nullptr) needPragma = true;
                }
            } else if (attribute->name == "charset") {
                charset = charsetForLabel(attribute->value);
                charsetFailed = charset == nullptr;
                needPragma = false;
            }
        }
        if (!needPragma || (*needPragma && !gotPragma) || charset == nullptr) {
            return static_cast<const Charset*>(nullptr);
        }
        return charset;
    }

    // The HTML standard's "get an attribute"; nullopt when the bytes run out first.
    std::optional<Attribute> nextAttribute() {
        const auto atEnd = [&] { return m_position >= m_bytes.size(); };
        const auto here = [&] { return m_bytes[m_position]; };
        while (!atEnd() && (isAsciiWhite(here()) || here() == '/')) ++m_position;
        if (atEnd()) return std::nullopt;
        Attribute attribute;
        if (here() == '>') return attribute;
        while (true) {  // the name
            if (atEnd()) return std::nullopt;
            const char c = here();
            if (c == '=' && !attribute.name.empty()) break;
            if (isAsciiWhite(c)) {
                while (!atEnd() && isAsciiWhite(here())) ++m_position;
                if (atEnd()) return std::nullopt;
                if (here() != '=') return attribute;
                break;
            }
            if (c == '/' || c == '>') return attribute;
            attribute.name += lowerAscii(c);
            ++m_position;
        }
        ++m_position;  // the '='
        while (!atEnd() && isAsciiWhite(here())) ++m_position;
        if (atEnd()) return std::nullopt;
        const char quote = here();
        if (quote == '"' || quote == '\'') {
            while (true) {
                ++m_position;
                if (atEnd()) return std::nullopt;
                if (here() == quote) {
                    ++m_position;
                    return attribute;
                }
                attribute.value += lowerAscii(here());
            }
        }
        if (quote == '>') return attribute;
        while (true) {
            if (atEnd()) return std::nullopt;
            if (isAsciiWhite(here()) || here() == '>') return attribute;
            attribute.value += lowerAscii(here());
            ++m_position;
        }
    }

    std::string_view m_bytes;
    std::size_t m_position = 0;
};

const Charset* byteOrderMark(std::string_view page) {
    if (page.starts_with("\xEF\xBB\xBF")) return &charsetNamed("UTF-8");
    if (page.starts_with("\xFE\xFF")) return &charsetNamed("UTF-16BE");
    if (page.starts_with("\xFF\xFE")) return &charsetNamed("UTF-16LE");
    return nullptr;
}

}  // namespace

std::string contentTypeCharset(std::string_view contentType) {
    std::size_t semicolon = contentType.find(';');
    while (semicolon != std::string_view::npos) {
        std::string_view parameter = contentType.substr(semicolon + 1);
        const std::size_t next = parameter.find(';');
        semicolon = next == std::string_view::npos ? next : semicolon + 1 + next;
        parameter = parameter.substr(0, next);
        while (!parameter.empty() && isAsciiWhite(parameter.front())) parameter.remove_prefix(1);
        while (!parameter.empty() && isAsciiWhite(parameter.back())) parameter.remove_suffix(1);
        if (!startsWithAsciiNoCase(parameter, "charset=")) continue;
        std::string_view value = parameter.substr(8);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        return std::string(value);
    }
    return {};
}

const Charset* prescanCharset(std::string_view page) { return Prescan(page).run(); }

const Charset& localeFallbackCharset(std::string_view localeName) {
    struct Row {
        std::string_view prefix;
        std::string_view charset;
    };
    static constexpr Row kRows[] = {
        {"zh_TW", "Big5"},
        {"zh_HK", "Big5"},
        {"zh", "gb18030"},
    };
    for (const Row& row : kRows) {
        if (localeName.starts_with(row.prefix)) return charsetNamed(row.charset);
    }
    return charsetNamed("windows-1252");
}

std::string systemLocaleName() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0') return value;
    }
    return {};
}

std::optional<PageCharset> declaredPageCharset(std::string_view contentType,
                                               std::string_view page) {
    if (const Charset* charset = byteOrderMark(page))
        return PageCharset{charset, CharsetSource::ByteOrderMark};
    if (const Charset* charset = charsetForLabel(contentTypeCharset(contentType))) {
        return PageCharset{charset, CharsetSource::ContentType};
    }
    if (const Charset* charset = prescanCharset(page))
        return PageCharset{charset, CharsetSource::Meta};
    return std::nullopt;
}

PageCharset detectPageCharset(std::string_view contentType, std::string_view page,
                              std::string_view localeName) {
    if (const auto declared = declaredPageCharset(contentType, page)) return *declared;
    return undeclaredPageCharset(isValidUtf8(page, true), localeName);
}

PageCharset undeclaredPageCharset(bool validUtf8, std::string_view localeName) {
    if (validUtf8) return {&charsetNamed("UTF-8"), CharsetSource::Utf8Bytes};
    return {&localeFallbackCharset(localeName), CharsetSource::Locale};
}

}  // namespace vantrel

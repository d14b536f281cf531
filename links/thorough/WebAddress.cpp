#include "links/thorough/WebAddress.h"

#include <array>
#include <cstdint>
#include <vector>

#include "links/base/AsciiText.h"

namespace vantrel {
namespace {

enum EncodeSet : std::uint8_t {
    kC0Set = 1,
    kFragmentSet = 2,
    kQuerySet = 4,
    kSpecialQuerySet = 8,
    kPathSet = 16,
    kUserinfoSet = 32,
    kOpaquePathSet = 64,
};

constexpr bool oneOf(int byte, std::string_view chars) {
    return chars.find(static_cast<char>(byte)) != std::string_view::npos;
}

// Per byte: whether it may not stand in a host (the byte tests run per byte of every address,
// where a search in a string of them would cost a call each).
constexpr std::array<bool, 256> kForbiddenHostByte = [] {
    std::array<bool, 256> t{};
    for (const char c : std::string_view("\0\t\n\r #/:<>?@[\\]^|", 17))
        t[static_cast<std::uint8_t>(c)] = true;
    return t;
}();

bool isForbiddenHostByte(char c) { return kForbiddenHostByte[static_cast<std::uint8_t>(c)]; }

const std::array<std::uint8_t, 256> kEncodeSets = [] {
    std::array<std::uint8_t, 256> sets{};
    for (int b = 0; b < 256; ++b) {
        const bool c0 = b < 0x20 || b > 0x7E;
        const bool query = c0 || oneOf(b, " \"#<>");
        const bool path = query || oneOf(b, "?^`{}");
        sets[b] = static_cast<std::uint8_t>(
            (c0 ? kC0Set : 0) | (c0 || oneOf(b, " \"<>`") ? kFragmentSet : 0) |
            (query ? kQuerySet : 0) | (query || b == '\'' ? kSpecialQuerySet : 0) |
            (path ? kPathSet : 0) | (path || oneOf(b, "/:;=@[\\]|") ? kUserinfoSet : 0) |
            (c0 || b == ' ' ? kOpaquePathSet : 0));
    }
    return sets;
}();

void appendEncoded(std::string_view text, EncodeSet set, std::string& out) {
    constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : text) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (kEncodeSets[byte] & set) {
            out.push_back('%');
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 15]);
        } else {
            out.push_back(c);
        }
    }
}

bool isSingleDot(std::string_view s) { return s == "." || equalsAsciiNoCase(s, "%2e"); }
bool isDoubleDot(std::string_view s) {
    return s == ".." || equalsAsciiNoCase(s, ".%2e") || equalsAsciiNoCase(s, "%2e.") ||
           equalsAsciiNoCase(s, "%2e%2e");
}

int defaultPort(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "ftp") return 21;
    return -1;
}

bool isSpecialScheme(std::string_view scheme) {
    return defaultPort(scheme) > 0 || scheme == "file";
}

struct Parse {
    WebAddress& out;
    bool isSeparator(char c) const { return c == '/' || (out.special && c == '\\'); }

    // Removes the path's last segment.
    void shortenPath() {
        const std::size_t slash = out.href.rfind('/');
        if (slash != std::string::npos && slash >= out.pathStart) out.href.resize(slash);
    }

    // The path state from its first segment on: `text` holds segments separated by slashes.
    void appendSegments(std::string_view text) {
        std::size_t start = 0;
        while (true) {
            std::size_t end = start;
            while (end < text.size() && !isSeparator(text[end])) ++end;
            const std::string_view segment = text.substr(start, end - start);
            const bool last = end == text.size();
            if (isDoubleDot(segment)) {
                shortenPath();
                if (last) out.href.push_back('/');
            } else if (isSingleDot(segment)) {
                if (last) out.href.push_back('/');
            } else {
                out.href.push_back('/');
                appendEncoded(segment, kPathSet, out.href);
            }
            if (last) return;
            start = end + 1;
        }
    }

    // Query and fragment of `rest`, which starts at its "?" or "#" (or is empty).
    void appendQueryAndFragment(std::string_view rest) {
        if (rest.starts_with('?')) {
            const std::size_t hash = rest.find('#');
            out.queryStart = out.href.size();
            out.href.push_back('?');
            appendEncoded(rest.substr(1, hash == std::string_view::npos ? rest.npos : hash - 1),
                          out.special ? kSpecialQuerySet : kQuerySet, out.href);
            rest = hash == std::string_view::npos ? std::string_view() : rest.substr(hash);
        }
        if (rest.starts_with('#')) {
            out.fragmentStart = out.href.size();
            out.href.push_back('#');
            appendEncoded(rest.substr(1), kFragmentSet, out.href);
        }
    }

    static std::size_t pathPartEnd(std::string_view text) {
        std::size_t end = 0;
        while (end < text.size() && text[end] != '?' && text[end] != '#') ++end;
        return end;
    }

    // After the authority: the path (its leading slash not yet consumed), query, fragment.
    void appendPathAfterAuthority(std::string_view text) {
        out.pathStart = out.href.size();
        const std::size_t end = pathPartEnd(text);
        std::string_view path = text.substr(0, end);
        if (out.special || !path.empty()) {
            if (!path.empty() && isSeparator(path.front())) path.remove_prefix(1);
            appendSegments(path);
        }
        appendQueryAndFragment(text.substr(end));
    }

    bool appendHost(std::string_view host);
    bool appendAuthorityAndRest(std::string_view text);
    bool appendRelative(std::string_view input, const WebAddress& base);
};

// Percent-decodes `text` (a "%" without two hex digits stays as it is).
std::string percentDecoded(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    auto hex = [](char c) {
        if (isAsciiDigit(c)) return c - '0';
        c = lowerAscii(c);
        return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 &&
            hex(text[i + 2]) >= 0) {
            bytes.push_back(static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2])));
            i += 2;
        } else {
            bytes.push_back(text[i]);
        }
    }
    return bytes;
}

// The code points of valid UTF-8 `text`; false for invalid text.
bool decodeUtf8(std::string_view text, std::vector<char32_t>& codePoints) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        int length = lead < 0x80                    ? 1
                     : lead >= 0xC2 && lead <= 0xDF ? 2
                     : lead >= 0xE0 && lead <= 0xEF ? 3
                     : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                    : 0;
        if (length == 0 || i + static_cast<std::size_t>(length) > text.size()) return false;
        char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<std::uint8_t>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (next & 0x3F);
        }
        const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < least[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        codePoints.push_back(cp);
        i += static_cast<std::size_t>(length);
    }
    return true;
}

// RFC 3492 Punycode of one label.
bool appendPunycode(const std::vector<char32_t>& label, std::string& out) {
    constexpr std::uint32_t kBase = 36, kTMin = 1, kTMax = 26, kSkew = 38, kDamp = 700;
    auto digit = [](std::uint32_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + d - 26); };
    auto adapt = [&](std::uint32_t delta, std::uint32_t points, bool first) {
        delta = first ? delta / kDamp : delta / 2;
        delta += delta / points;
        std::uint32_t k = 0;
        while (delta > ((kBase - kTMin) * kTMax) / 2) {
            delta /= kBase - kTMin;
            k += kBase;
        }
        return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
    };
    std::uint32_t handled = 0;
    for (const char32_t cp : label) {
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
            ++handled;
        }
    }
    const std::uint32_t basic = handled;
    if (basic > 0) out.push_back('-');
    std::uint32_t n = 0x80, delta = 0, bias = 72;
    const auto total = static_cast<std::uint32_t>(label.size());
    while (handled < total) {
        std::uint32_t next = 0x10FFFF + 1;
        for (const char32_t cp : label) {
            if (cp >= n && cp < next) next = cp;
        }
        const std::uint64_t grow = std::uint64_t{next - n} * (handled + 1);
        if (delta + grow > 0xFFFFFFFFull) return false;
        delta += static_cast<std::uint32_t>(grow);
        n = next;
        for (const char32_t cp : label) {
            if (cp < n && ++delta == 0) return false;
            if (cp == n) {
                std::uint32_t q = delta;
                for (std::uint32_t k = kBase;; k += kBase) {
                    const std::uint32_t t = k <= bias           ? kTMin
                                            : k >= bias + kTMax ? kTMax
                                                                : k - bias;
                    if (q < t) break;
                    out.push_back(digit(t + (q - t) % (kBase - t)));
                    q = (q - t) / (kBase - t);
                }
                out.push_back(digit(q));
                bias = adapt(delta, handled + 1, handled == basic);
                delta = 0;
                ++handled;
            }
        }
        ++delta;
        ++n;
    }
    return true;
}

// The domain in ASCII: dots of other scripts made full stops, ASCII letters lower-cased, labels
// with other letters in Punycode.
bool domainToAscii(std::string_view domain, std::string& ascii) {
    std::vector<char32_t> codePoints;
    if (!decodeUtf8(domain, codePoints)) return false;
    std::vector<char32_t> label;
    auto flush = [&] {
        bool plain = true;
        for (const char32_t cp : label) plain = plain && cp < 0x80;
        if (plain) {
            for (const char32_t cp : label) ascii.push_back(lowerAscii(static_cast<char>(cp)));
        } else {
            for (char32_t& cp : label) {
                if (cp < 0x80) cp = static_cast<char32_t>(lowerAscii(static_cast<char>(cp)));
            }
            ascii += "xn--";
            if (!appendPunycode(label, ascii)) return false;
        }
        label.clear();
        return true;
    };
    for (const char32_t cp : codePoints) {
        if (cp == '.' || cp == 0x3002 || cp == 0xFF0E || cp == 0xFF61) {
            if (!flush()) return false;
            ascii.push_back('.');
        } else {
            label.push_back(cp);
        }
    }
    return flush();
}

// An IPv4 part: decimal, 0x hexadecimal or 0 octal. False when it is none of them.
bool parseIpv4Number(std::string_view part, std::uint64_t& value) {
    if (part.empty()) return false;
    int radix = 10;
    if (part.size() >= 2 && part[0] == '0' && lowerAscii(part[1]) == 'x') {
        part.remove_prefix(2);
        radix = 16;
    } else if (part.size() >= 2 && part[0] == '0') {
        part.remove_prefix(1);
        radix = 8;
    }
    value = 0;
    for (const char c : part) {
        int d = isAsciiDigit(c) ? c - '0' : (isAsciiAlpha(c) ? lowerAscii(c) - 'a' + 10 : 99);
        if (d >= radix) return false;
        value = std::min<std::uint64_t>(value * radix + d, std::uint64_t{1} << 40);
    }
    return true;
}

std::vector<std::string_view> splitDots(std::string_view host) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t dot; (dot = host.find('.', start)) != std::string_view::npos; start = dot + 1)
        parts.push_back(host.substr(start, dot - start));
    parts.push_back(host.substr(start));
    if (parts.size() > 1 && parts.back().empty()) parts.pop_back();
    return parts;
}

bool endsInNumber(std::string_view host) {
    if (host.size() > 1 && host.back() == '.') host.remove_suffix(1);
    const std::size_t dot = host.rfind('.');
    const std::string_view last = dot == std::string_view::npos ? host : host.substr(dot + 1);
    if (last.empty()) return false;
    bool digits = true;
    for (const char c : last) digits = digits && isAsciiDigit(c);
    std::uint64_t ignored = 0;
    return digits || parseIpv4Number(last, ignored);
}

bool appendIpv4(std::string_view host, std::string& out) {
    const auto parts = splitDots(host);
    if (parts.size() > 4) return false;
    std::uint64_t numbers[4] = {};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (!parseIpv4Number(parts[i], numbers[i])) return false;
        if (i + 1 < parts.size() && numbers[i] > 255) return false;
    }
    const std::size_t n = parts.size();
    if (numbers[n - 1] >= (std::uint64_t{1} << (8 * (5 - n)))) return false;
    std::uint64_t address = numbers[n - 1];
    for (std::size_t i = 0; i + 1 < n; ++i) address += numbers[i] << (8 * (3 - i));
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += std::to_string((address >> shift) & 0xFF);
        if (shift > 0) out.push_back('.');
    }
    return true;
}

bool Parse::appendHost(std::string_view host) {
    if (host.starts_with('[')) {
        if (host.size() < 3 || !host.ends_with(']')) return false;
        for (const char c : host.substr(1, host.size() - 2)) {
            if (!(isAsciiHexDigit(c) || c == ':' || c == '.')) return false;
        }
        for (const char c : host) out.href.push_back(lowerAscii(c));
        return true;
    }
    if (!out.special) {
        for (const char c : host) {
            if (isForbiddenHostByte(c)) return false;
        }
        appendEncoded(host, kC0Set, out.href);
        return true;
    }
    // The domain goes straight into the address, checked there.
    const std::size_t start = out.href.size();
    bool plain = true;  // most hosts: nothing to decode, so no copies
    for (const char c : host) plain = plain && c != '%' && static_cast<std::uint8_t>(c) < 0x80;
    if (plain) {
        for (const char c : host) out.href.push_back(lowerAscii(c));
    } else if (!domainToAscii(percentDecoded(host), out.href)) {
        return false;
    }
    const std::string_view domain = std::string_view(out.href).substr(start);
    if (domain.empty()) return out.scheme() == "file";
    for (const char c : domain) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte < 0x20 || byte == 0x7F || c == '%' || isForbiddenHostByte(c)) return false;
    }
    if (endsInNumber(domain)) {
        const std::string number(domain);
        out.href.resize(start);
        return appendIpv4(number, out.href);
    }
    if (out.scheme() == "file" && domain == "localhost") out.href.resize(start);
    return true;
}

// `text` starts right after the slashes that open the authority.
bool Parse::appendAuthorityAndRest(std::string_view text) {
    out.hasAuthority = true;
    out.href += "//";
    std::size_t end = 0;
    while (end < text.size() && !isSeparator(text[end]) && text[end] != '?' && text[end] != '#')
        ++end;
    const std::string_view authority = text.substr(0, end);
    std::string_view hostAndPort = authority;
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        const std::string_view userinfo = authority.substr(0, at);
        hostAndPort = authority.substr(at + 1);
        if (hostAndPort.empty()) return false;
        const std::size_t colon = userinfo.find(':');
        const std::string_view user = userinfo.substr(0, colon);
        const std::string_view password =
            colon == std::string_view::npos ? std::string_view() : userinfo.substr(colon + 1);
        appendEncoded(user, kUserinfoSet, out.href);
        if (!password.empty()) {
            out.href.push_back(':');
            appendEncoded(password, kUserinfoSet, out.href);
        }
        if (!user.empty() || !password.empty()) out.href.push_back('@');
    }
    std::size_t colon = std::string_view::npos;
    for (std::size_t i = 0, brackets = 0; i < hostAndPort.size(); ++i) {
        if (hostAndPort[i] == '[') ++brackets;
        if (hostAndPort[i] == ']' && brackets > 0) --brackets;
        if (hostAndPort[i] == ':' && brackets == 0) {
            colon = i;
            break;
        }
    }
    const std::string_view host = hostAndPort.substr(0, colon);
    if (host.empty() && out.special && out.scheme() != "file") return false;
    if (host.empty() && hostAndPort.size() != authority.size()) return false;  // "user@" or ":80"
    if (!appendHost(host)) return false;
    if (colon != std::string_view::npos) {
        const std::string_view port = hostAndPort.substr(colon + 1);
        std::uint32_t number = 0;
        for (const char c : port) {
            if (!isAsciiDigit(c)) return false;
            number = number * 10 + static_cast<std::uint32_t>(c - '0');
            if (number > 65535) return false;
        }
        if (!port.empty() && static_cast<int>(number) != defaultPort(out.scheme())) {
            out.href.push_back(':');
            out.href += std::to_string(number);
        }
    }
    appendPathAfterAuthority(text.substr(end));
    return true;
}

bool Parse::appendRelative(std::string_view input, const WebAddress& base) {
    const std::string_view baseHref = base.href;
    if (!input.empty() && isSeparator(input[0])) {
        if (input.size() >= 2 && isSeparator(input[1])) {
            std::size_t skip = 2;
            while (out.special && skip < input.size() && isSeparator(input[skip])) ++skip;
            return appendAuthorityAndRest(input.substr(skip));
        }
        out.hasAuthority = base.hasAuthority;
        out.href += baseHref.substr(base.schemeEnd + 1, base.pathStart - base.schemeEnd - 1);
        out.pathStart = out.href.size();
        const std::size_t end = pathPartEnd(input);
        appendSegments(input.substr(1, end - 1));
        appendQueryAndFragment(input.substr(end));
        return true;
    }
    out.hasAuthority = base.hasAuthority;
    out.href += baseHref.substr(base.schemeEnd + 1, base.pathStart - base.schemeEnd - 1);
    out.pathStart = out.href.size();
    const std::string_view basePath =
        baseHref.substr(base.pathStart, base.pathEnd() - base.pathStart);
    out.href += basePath;
    if (input.empty() || input[0] == '#') {
        if (base.queryStart != std::string::npos) {
            out.queryStart = out.href.size();
            out.href += baseHref.substr(
                base.queryStart, std::min(base.fragmentStart, baseHref.size()) - base.queryStart);
        }
        appendQueryAndFragment(input);
        return true;
    }
    if (input[0] == '?') {
        appendQueryAndFragment(input);
        return true;
    }
    shortenPath();
    const std::size_t end = pathPartEnd(input);
    appendSegments(input.substr(0, end));
    appendQueryAndFragment(input.substr(end));
    return true;
}

bool isDroppedScheme(std::string_view scheme) {
    return scheme == "data" || scheme == "javascript" || scheme == "mailto" || scheme == "about" ||
           scheme == "blob";
}

}  // namespace

std::size_t WebAddress::pathEnd() const {
    if (queryStart != std::string::npos) return queryStart;
    if (fragmentStart != std::string::npos) return fragmentStart;
    return href.size();
}

bool parseWebAddress(std::string_view input, const WebAddress* base, WebAddress& out) {
    std::size_t first = 0, last = input.size();
    while (first < last && static_cast<std::uint8_t>(input[first]) <= 0x20) ++first;
    while (last > first && static_cast<std::uint8_t>(input[last - 1]) <= 0x20) --last;
    input = input.substr(first, last - first);
    std::string cleaned;
    bool broken = false;  // holds tabs or line breaks
    for (const char c : input) broken = broken || c == '\t' || c == '\n' || c == '\r';
    if (broken) {
        for (const char c : input) {
            if (c != '\t' && c != '\n' && c != '\r') cleaned.push_back(c);
        }
        input = cleaned;
    }
    out.href.clear();
    out.queryStart = out.fragmentStart = std::string::npos;
    out.hasAuthority = out.opaquePath = false;
    Parse parse{out};

    std::size_t schemeEnd = 0;
    if (!input.empty() && isAsciiAlpha(input[0])) {
        schemeEnd = 1;
        while (schemeEnd < input.size() &&
               (isAsciiAlpha(input[schemeEnd]) || isAsciiDigit(input[schemeEnd]) ||
                input[schemeEnd] == '+' || input[schemeEnd] == '-' || input[schemeEnd] == '.'))
            ++schemeEnd;
        if (schemeEnd == input.size() || input[schemeEnd] != ':') schemeEnd = 0;
    }
    if (schemeEnd == 0) {
        if (base == nullptr || base->opaquePath) return false;
        out.href.append(base->scheme()).push_back(':');
        out.schemeEnd = base->schemeEnd;
        out.special = base->special;
        return parse.appendRelative(input, *base);
    }
    for (std::size_t i = 0; i < schemeEnd; ++i) out.href.push_back(lowerAscii(input[i]));
    if (isDroppedScheme(out.href)) return false;
    out.schemeEnd = schemeEnd;
    out.special = isSpecialScheme(out.scheme());
    out.href.push_back(':');
    const std::string_view rest = input.substr(schemeEnd + 1);
    const bool twoSlashes =
        rest.size() >= 2 && parse.isSeparator(rest[0]) && parse.isSeparator(rest[1]);
    if (out.special) {
        const bool sameScheme = base != nullptr && base->special && base->scheme() == out.scheme();
        if (sameScheme && !twoSlashes) return parse.appendRelative(rest, *base);
        if (out.scheme() == "file" && !twoSlashes) {
            out.pathStart = out.href.size();
            out.hasAuthority = true;
            out.href.insert(out.pathStart, "//");
            out.pathStart += 2;
            const std::size_t end = Parse::pathPartEnd(rest);
            std::string_view path = rest.substr(0, end);
            if (!path.empty() && parse.isSeparator(path[0])) path.remove_prefix(1);
            parse.appendSegments(path);
            parse.appendQueryAndFragment(rest.substr(end));
            return true;
        }
        std::size_t skip = 0;
        while (skip < rest.size() && parse.isSeparator(rest[skip])) ++skip;
        if (out.scheme() == "file") skip = 2;
        return parse.appendAuthorityAndRest(rest.substr(skip));
    }
    if (twoSlashes) return parse.appendAuthorityAndRest(rest.substr(2));
    if (rest.starts_with('/')) {
        out.pathStart = out.href.size();
        const std::size_t end = Parse::pathPartEnd(rest);
        parse.appendSegments(rest.substr(1, end - 1));
        parse.appendQueryAndFragment(rest.substr(end));
        return true;
    }
    out.opaquePath = true;
    out.pathStart = out.href.size();
    const std::size_t end = Parse::pathPartEnd(rest);
    appendEncoded(rest.substr(0, end), kOpaquePathSet, out.href);
    parse.appendQueryAndFragment(rest.substr(end));
    return true;
}

}  // namespace vantrel

#include "links/charset/TextDecoder.h"

#include <cstdint>
#include <cstring>

namespace vantrel {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

void appendUtf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// windows-1252 at 0x80..0x9F; the five bytes it leaves undefined keep their C1 code points.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The length of the valid UTF-8 sequence at the start of `bytes`, or the negated length of its
// longest start that could still begin one (at least 1): the bytes one U+FFFD stands for.
int utf8SequenceAt(std::string_view bytes) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    int length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return -1;
    }
    for (int i = 1; i < length; ++i) {
        if (static_cast<std::size_t>(i) >= bytes.size()) return -i;
        const unsigned char next = byte(static_cast<std::size_t>(i));
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return -i;
    }
    return length;
}

void decodeUtf8(std::string_view bytes, std::string& out) {
    while (!bytes.empty()) {
        const int length = utf8SequenceAt(bytes);
        if (length > 0) {
            out.append(bytes.substr(0, static_cast<std::size_t>(length)));
        } else {
            out.append(kReplacement);
        }
        bytes.remove_prefix(static_cast<std::size_t>(length > 0 ? length : -length));
    }
}

void decodeWindows1252(std::string_view bytes, std::string& out) {
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        appendUtf8(byte >= 0x80 && byte <= 0x9F ? kWindows1252High[byte - 0x80] : byte, out);
    }
}

void decodeUserDefined(std::string_view bytes, std::string& out) {
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        appendUtf8(byte < 0x80 ? byte : 0xF780 + (byte - 0x80), out);
    }
}

}  // namespace

namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// The first position from `at` that eight bytes at a time cannot vouch for: words of ASCII and
// two-byte sequences, the text of most pages in Latin, Cyrillic or Greek script, are checked
// as a whole, with bit 7 of each byte marking what it is. A sequence cut by a word's end is
// carried into the next word.
std::size_t skipAsciiAndTwoByteWords(const unsigned char* data, std::size_t size, std::size_t at) {
    std::uint64_t carried = 0;  // bit 7 of byte 0: a continuation byte is due there
    for (; at + 8 <= size; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + at, 8);
        const std::uint64_t high = word & kHighBits;
        if ((high | carried) == 0) continue;
        const std::uint64_t bit6 = (word << 1) & kHighBits;
        const std::uint64_t bit5 = (word << 2) & kHighBits;
        const std::uint64_t continuation = high & ~bit6;  // 10xxxxxx
        const std::uint64_t lead = high & bit6 & ~bit5;   // 110xxxxx
        // C0 and C1 lead overlong forms: nothing in their bits 1 to 4.
        const std::uint64_t middle = word & 0x1E1E1E1E1E1E1E1Eull;
        const std::uint64_t nonZeroMiddle = (middle + 0x7F7F7F7F7F7F7F7Full) & kHighBits;
        const bool other = (high & bit6 & bit5) != 0 || (lead & ~nonZeroMiddle) != 0;
        if (other || continuation != ((lead << 8) | carried)) break;
        carried = (lead >> 56) & 0x80;
    }
    return carried != 0 ? at - 1 : at;  // back to a lead still waiting for its byte
}

}  // namespace

bool isAscii(std::string_view bytes) {
    // Eight bytes at a time: callers check every address of a page.
    std::uint64_t high = 0;
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        high |= word;
    }
    for (; i < bytes.size(); ++i) high |= static_cast<unsigned char>(bytes[i]);
    return (high & kHighBits) == 0;
}

bool isValidUtf8(std::string_view bytes, bool allowCutEnd) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t i = 0;
    while (i < bytes.size()) {
        i = skipAsciiAndTwoByteWords(data, bytes.size(), i);
        // One sequence at a time up to the next ASCII or two-byte one: runs of CJK text, what
        // no word could vouch for, and the last few bytes.
        for (;;) {
            if (i == bytes.size()) return true;
            const std::string_view rest = bytes.substr(i);
            const int length = utf8SequenceAt(rest);
            if (length < 0) {
                const unsigned char lead = data[i];
                const bool cut = lead >= 0xC2 && lead <= 0xF4 &&
                                 static_cast<std::size_t>(-length) == rest.size();
                return allowCutEnd && cut;
            }
            i += static_cast<std::size_t>(length);
            if (length < 3 && i + 8 <= bytes.size()) break;
        }
    }
    return true;
}

std::string_view TextDecoder::decode(std::string_view bytes, std::string& scratch) {
    if (m_charset.asciiCompatible && isAscii(bytes)) return bytes;
    if (m_charset.kind == CharsetKind::Utf8 && isValidUtf8(bytes)) return bytes;
    scratch.clear();
    switch (m_charset.kind) {
        case CharsetKind::Utf8:
            decodeUtf8(bytes, scratch);
            break;
        case CharsetKind::Windows1252:
            decodeWindows1252(bytes, scratch);
            break;
        case CharsetKind::XUserDefined:
            decodeUserDefined(bytes, scratch);
            break;
        case CharsetKind::Replacement:
            if (!bytes.empty()) scratch = kReplacement;
            break;
        case CharsetKind::Iconv:
            decodeWithSystem(bytes, scratch);
            break;
    }
    return scratch;
}

std::string TextDecoder::decode(std::string_view bytes) {
    std::string scratch;
    return std::string(decode(bytes, scratch));
}

}  // namespace vantrel

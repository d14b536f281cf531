// The character sets beyond our own decoders, through Windows' code pages. Windows replaces each
// invalid sequence by U+FFFD by its own rules, which may take more or fewer bytes with it than
// glibc's iconv; valid text decodes the same.
#include "links/charset/TextDecoder.h"

#include <windows.h>

#include <stdexcept>
#include <string>

namespace vantrel {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

struct CodePage {
    std::string_view iconvName;
    UINT codePage;
};

// UTF-16 is no code page that MultiByteToWideChar reads; it is decoded here instead (0, 1).
constexpr UINT kUtf16Le = 0, kUtf16Be = 1;

constexpr CodePage kCodePages[] = {
    {"UTF-16LE", kUtf16Le}, {"UTF-16BE", kUtf16Be}, {"CP1250", 1250},        {"CP1251", 1251},
    {"CP1253", 1253},       {"CP1254", 1254},       {"CP1255", 1255},        {"CP1256", 1256},
    {"CP1257", 1257},       {"CP1258", 1258},       {"CP874", 874},          {"CP932", 932},
    {"CP949", 949},         {"BIG5-HKSCS", 950},    {"GB18030", 54936},      {"EUC-JP", 20932},
    {"ISO-2022-JP", 50220}, {"IBM866", 866},        {"ISO-8859-2", 28592},   {"ISO-8859-3", 28593},
    {"ISO-8859-4", 28594},  {"ISO-8859-5", 28595},  {"ISO-8859-6", 28596},   {"ISO-8859-7", 28597},
    {"ISO-8859-8", 28598},  {"ISO-8859-13", 28603}, {"ISO-8859-15", 28605},  {"KOI8-R", 20866},
    {"KOI8-U", 21866},      {"MACINTOSH", 10000},   {"MAC-CYRILLIC", 10007},
};

void appendUtf8(std::wstring_view text, std::string& out) {
    if (text.empty()) return;
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    const std::size_t used = out.size();
    out.resize(used + static_cast<std::size_t>(size));
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data() + used,
                        size, nullptr, nullptr);
}

// Appends the text of `bytes` in `codePage`; false, appending nothing, when the system finds an
// invalid sequence in them (with MB_ERR_INVALID_CHARS) or cannot read them at all.
bool appendDecoded(UINT codePage, DWORD flags, std::string_view bytes, std::string& out) {
    const int length = static_cast<int>(bytes.size());
    const int size = MultiByteToWideChar(codePage, flags, bytes.data(), length, nullptr, 0);
    if (size <= 0) return false;
    std::wstring text(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(codePage, flags, bytes.data(), length, text.data(), size);
    appendUtf8(text, out);
    return true;
}

// Pairs of bytes in the given order; a lone surrogate or a last odd byte becomes U+FFFD.
void decodeUtf16(std::string_view bytes, bool bigEndian, std::string& out) {
    std::wstring units;
    units.reserve(bytes.size() / 2 + 1);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        units += static_cast<wchar_t>(bigEndian ? (first << 8 | second) : (second << 8 | first));
    }
    for (std::size_t i = 0; i < units.size(); ++i) {
        const wchar_t unit = units[i];
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            ++i;
        } else if (high || low) {
            units[i] = 0xFFFD;
        }
    }
    appendUtf8(units, out);
    if (bytes.size() % 2 != 0) out.append(kReplacement);
}

}  // namespace

TextDecoder::TextDecoder(const Charset& charset) : m_charset(charset) {
    if (charset.kind != CharsetKind::Iconv) return;
    constexpr UINT kGb18030 = 54936, kGbk = 936;
    for (const CodePage& row : kCodePages) {
        if (row.iconvName == charset.iconvName) {
            // Systems without GB18030 (Wine) still read its two-byte part, which is GBK.
            const bool missing = row.codePage == kGb18030 && !IsValidCodePage(kGb18030);
            m_converter = missing ? kGbk : row.codePage;
            return;
        }
    }
    throw std::runtime_error(std::string("the character set ") + charset.iconvName +
                             " is not available");
}

TextDecoder::~TextDecoder() = default;

void TextDecoder::decodeWithSystem(std::string_view bytes, std::string& out) {
    if (m_converter == kUtf16Le || m_converter == kUtf16Be) {
        decodeUtf16(bytes, m_converter == kUtf16Be, out);
        return;
    }
    if (bytes.empty()) return;
    const auto codePage = static_cast<UINT>(m_converter);
    // These two take no error flag; the system's own replacements stand.
    const bool strict = codePage != 50220 && codePage != 54936;
    const DWORD flags = strict ? MB_ERR_INVALID_CHARS : 0;
    if (appendDecoded(codePage, flags, bytes, out)) return;
    if (!strict) {
        out.append(kReplacement);
        return;
    }
    // Some byte is invalid: character by character, so that each byte that starts no character
    // becomes one U+FFFD and the bytes after it are read as if it were not there.
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (static_cast<unsigned char>(bytes[at]) < 0x80 && m_charset.asciiCompatible) {
            out += bytes[at++];
            continue;
        }
        std::size_t length = 1;
        for (; length <= 4 && at + length <= bytes.size(); ++length) {
            if (appendDecoded(codePage, flags, bytes.substr(at, length), out)) break;
        }
        if (length > 4 || at + length > bytes.size()) {
            out.append(kReplacement);
            length = 1;
        }
        at += length;
    }
}

}  // namespace vantrel

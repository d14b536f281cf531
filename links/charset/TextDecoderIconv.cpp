// The character sets beyond our own decoders, through glibc's iconv.
#include "links/charset/TextDecoder.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace vantrel {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
const auto kIconvFailed = reinterpret_cast<iconv_t>(-1);

}  // namespace

TextDecoder::TextDecoder(const Charset& charset) : m_charset(charset) {
    if (charset.kind != CharsetKind::Iconv) return;
    const iconv_t cd = iconv_open("UTF-8", charset.iconvName);
    if (cd == kIconvFailed) {
        throw std::runtime_error(std::string("the character set ") + charset.iconvName +
                                 " is not available");
    }
    m_converter = reinterpret_cast<std::uintptr_t>(cd);
}

TextDecoder::~TextDecoder() {
    if (m_converter != 0) iconv_close(reinterpret_cast<iconv_t>(m_converter));
}

void TextDecoder::decodeWithSystem(std::string_view bytes, std::string& out) {
    const auto cd = reinterpret_cast<iconv_t>(m_converter);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // the initial shift state
    char* in = const_cast<char*>(bytes.data());     // iconv takes char** but only reads
    std::size_t inLeft = bytes.size();
    // No set gives more than three UTF-8 bytes for each byte it reads, nor does a U+FFFD for a
    // lone byte: one allocation, made once, holds the text, however many bytes are invalid.
    std::size_t used = out.size();
    out.resize(used + 4 * inLeft + 16);
    char* to = out.data() + used;
    std::size_t toLeft = out.size() - used;
    const auto ensureRoom = [&](std::size_t bytesWanted) {
        if (toLeft >= bytesWanted) return;
        used = static_cast<std::size_t>(to - out.data());
        out.resize(2 * out.size() + bytesWanted);
        to = out.data() + used;
        toLeft = out.size() - used;
    };
    const auto replace = [&] {
        ensureRoom(kReplacement.size());
        std::memcpy(to, kReplacement.data(), kReplacement.size());
        to += kReplacement.size();
        toLeft -= kReplacement.size();
    };
    // What a stateful decoder still holds, and back to the initial state.
    const auto flush = [&] {
        ensureRoom(16);
        iconv(cd, nullptr, nullptr, &to, &toLeft);
    };
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &to, &toLeft) != static_cast<std::size_t>(-1)) break;
        const int error = errno;
        if (error == E2BIG) {
            ensureRoom(toLeft + 16);
            continue;
        }
        flush();
        replace();
        if (error != EILSEQ) break;  // a character cut short by the end
        // U+FFFD for the byte that starts no character, and on with the next byte, which may
        // well be the ASCII '/' that a cut double-byte character seemed to swallow.
        ++in;
        --inLeft;
    }
    flush();
    out.resize(static_cast<std::size_t>(to - out.data()));
}

}  // namespace vantrel

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "links/charset/Charset.h"

namespace vantrel {

// Turns byte strings of one character set into UTF-8 text, one string at a time, with no state
// carried from one string to the next. Each byte that is no part of a character of the set comes
// out as U+FFFD, and nothing else changes: the bytes around it decode as if it were not there.
// Not for use from two threads at once.
class TextDecoder {
public:
    explicit TextDecoder(const Charset& charset);
    ~TextDecoder();
    TextDecoder(const TextDecoder&) = delete;
    TextDecoder& operator=(const TextDecoder&) = delete;

    const Charset& charset() const { return m_charset; }

    // The UTF-8 text of `bytes`: `bytes` itself where it already is that text (plain ASCII in a
    // set built on ASCII, valid UTF-8 in UTF-8), else a view of `scratch`, which it overwrites.
    std::string_view decode(std::string_view bytes, std::string& scratch);
    std::string decode(std::string_view bytes);

private:
    // CharsetKind::Iconv: glibc's iconv, or on Windows the system's code pages.
    void decodeWithSystem(std::string_view bytes, std::string& out);

    const Charset& m_charset;
    std::uintptr_t m_converter = 0;  // for CharsetKind::Iconv: its iconv_t, or its code page
};

// Whether no byte of `bytes` is 0x80 or above.
bool isAscii(std::string_view bytes);

// Whether `bytes` are valid UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
// With `allowCutEnd` a sequence that the end of `bytes` cuts short counts as valid.
bool isValidUtf8(std::string_view bytes, bool allowCutEnd = false);

}  // namespace vantrel

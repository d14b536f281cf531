#pragma once

#include <string_view>

namespace vantrel {

// How the bytes of a character set become text.
enum class CharsetKind {
    Utf8,          // our own decoder
    Windows1252,   // our own table: iconv leaves five of its bytes undefined
    XUserDefined,  // bytes from 0x80 up to U+F780..U+F7FF
    Replacement,   // encodings browsers refuse to decode: all text becomes one U+FFFD
    Iconv,         // glibc's iconv, by `iconvName`
};

// A character set of the web's encoding standard, with the labels that name it.
struct Charset {
    std::string_view name;  // canonical name, as shown to the user ("GBK", "Big5", "UTF-8")
    CharsetKind kind;
    const char* iconvName;  // for CharsetKind::Iconv
    bool asciiCompatible;   // bytes below 0x80 are always the ASCII characters
};

// The character set a label names ("gb2312", " UTF8 ", "x-sjis"): leading and trailing ASCII
// white space ignored, ASCII letters compared without case. nullptr for an unknown label.
const Charset* charsetForLabel(std::string_view label);

// The character set of canonical name `name`, exactly as Charset::name spells it.
const Charset& charsetNamed(std::string_view name);

}  // namespace vantrel

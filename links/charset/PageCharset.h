#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "links/charset/Charset.h"

namespace vantrel {

// Where a page's character set was found.
enum class CharsetSource {
    ByteOrderMark,
    ContentType,  // the charset parameter of the HTTP Content-Type header
    Meta,         // <meta charset> or <meta http-equiv="Content-Type" content="...">
    Utf8Bytes,    // nothing declared, and the page is valid UTF-8
    Locale,       // nothing declared or recognised: the system locale's usual set
};

struct PageCharset {
    const Charset* charset;  // never null; points into the static table of Charset.h
    CharsetSource source;
};

// The character set of a page as a browser decides it: a byte-order mark, else the charset of
// the Content-Type header, else the declaration found by the HTML prescan of the first 1024
// bytes, else UTF-8 when the bytes are valid UTF-8 (a page cut short by a broken transfer may
// end inside a character), else the fallback of `localeName`. Unknown labels are passed over.
PageCharset detectPageCharset(std::string_view contentType, std::string_view page,
                              std::string_view localeName);

// The last step of detectPageCharset, for a page that declares no set: UTF-8 when its bytes are
// valid UTF-8 (`validUtf8`), else the usual set of the locale `localeName`.
PageCharset undeclaredPageCharset(bool validUtf8, std::string_view localeName);

// The steps of detectPageCharset before its look at every byte: the set that a byte-order mark,
// the Content-Type header or a <meta> declaration names; nullopt when none does.
std::optional<PageCharset> declaredPageCharset(std::string_view contentType, std::string_view page);

// The charset parameter of a Content-Type value (`text/html; charset="gbk"`); empty when none.
std::string contentTypeCharset(std::string_view contentType);

// The HTML standard's prescan of a byte stream for its encoding over the first 1024 bytes of
// `page`; nullptr when it finds no declaration of a known charset.
const Charset* prescanCharset(std::string_view page);

// The usual character set of older pages for users of `localeName` (as in "zh_CN.UTF-8"):
// GB18030 for Chinese, Big5 for the Chinese of Taiwan and Hong Kong, windows-1252 otherwise.
const Charset& localeFallbackCharset(std::string_view localeName);

// The system locale's name for character handling: LC_ALL, else LC_CTYPE, else LANG.
std::string systemLocaleName();

}  // namespace vantrel

#include "links/charset/Charset.h"

#include <stdexcept>
#include <string>

#include "links/base/AsciiText.h"

namespace vantrel {
namespace {

struct CharsetRow {
    Charset charset;
    std::string_view labels;  // separated by blanks, in lower case
};

using enum CharsetKind;

// The labels of the encoding standard. Where it decodes with a superset (GBK with gb18030, Big5
// with Big5-HKSCS, Shift_JIS with windows-31j, EUC-KR with windows-949), iconv is asked for the
// superset too, so that a page's extra characters come out as the browser shows them.
constexpr CharsetRow kCharsets[] = {
    {{"UTF-8", Utf8, nullptr, true},
     "unicode-1-1-utf-8 unicode11utf8 unicode20utf8 utf-8 utf8 x-unicode20utf8"},
    {{"IBM866", Iconv, "IBM866", true}, "866 cp866 csibm866 ibm866"},
    {{"ISO-8859-2", Iconv, "ISO-8859-2", true},
     "csisolatin2 iso-8859-2 iso-ir-101 iso8859-2 iso88592 iso_8859-2 iso_8859-2:1987 l2 latin2"},
    {{"ISO-8859-3", Iconv, "ISO-8859-3", true},
     "csisolatin3 iso-8859-3 iso-ir-109 iso8859-3 iso88593 iso_8859-3 iso_8859-3:1988 l3 latin3"},
    {{"ISO-8859-4", Iconv, "ISO-8859-4", true},
     "csisolatin4 iso-8859-4 iso-ir-110 iso8859-4 iso88594 iso_8859-4 iso_8859-4:1988 l4 latin4"},
    {{"ISO-8859-5", Iconv, "ISO-8859-5", true},
     "csisolatincyrillic cyrillic iso-8859-5 iso-ir-144 iso8859-5 iso88595 iso_8859-5 "
     "iso_8859-5:1988"},
    {{"ISO-8859-6", Iconv, "ISO-8859-6", true},
     "arabic asmo-708 csiso88596e csiso88596i csisolatinarabic ecma-114 iso-8859-6 iso-8859-6-e "
     "iso-8859-6-i iso-ir-127 iso8859-6 iso88596 iso_8859-6 iso_8859-6:1987"},
    {{"ISO-8859-7", Iconv, "ISO-8859-7", true},
     "csisolatingreek ecma-118 elot_928 greek greek8 iso-8859-7 iso-ir-126 iso8859-7 iso88597 "
     "iso_8859-7 iso_8859-7:1987 sun_eu_greek"},
    {{"ISO-8859-8", Iconv, "ISO-8859-8", true},
     "csiso88598e csisolatinhebrew hebrew iso-8859-8 iso-8859-8-e iso-ir-138 iso8859-8 iso88598 "
     "iso_8859-8 iso_8859-8:1988 visual"},
    {{"ISO-8859-8-I", Iconv, "ISO-8859-8", true}, "csiso88598i iso-8859-8-i logical"},
    {{"ISO-8859-10", Iconv, "ISO-8859-10", true},
     "csisolatin6 iso-8859-10 iso-ir-157 iso8859-10 iso885910 l6 latin6"},
    {{"ISO-8859-13", Iconv, "ISO-8859-13", true}, "iso-8859-13 iso8859-13 iso885913"},
    {{"ISO-8859-14", Iconv, "ISO-8859-14", true}, "iso-8859-14 iso8859-14 iso885914"},
    {{"ISO-8859-15", Iconv, "ISO-8859-15", true},
     "csisolatin9 iso-8859-15 iso8859-15 iso885915 iso_8859-15 l9"},
    {{"ISO-8859-16", Iconv, "ISO-8859-16", true}, "iso-8859-16"},
    {{"KOI8-R", Iconv, "KOI8-R", true}, "cskoi8r koi koi8 koi8-r koi8_r"},
    {{"KOI8-U", Iconv, "KOI8-U", true}, "koi8-ru koi8-u"},
    {{"macintosh", Iconv, "MACINTOSH", true}, "csmacintosh mac macintosh x-mac-roman"},
    {{"windows-874", Iconv, "CP874", true},
     "dos-874 iso-8859-11 iso8859-11 iso885911 tis-620 windows-874"},
    {{"windows-1250", Iconv, "CP1250", true}, "cp1250 windows-1250 x-cp1250"},
    {{"windows-1251", Iconv, "CP1251", true}, "cp1251 windows-1251 x-cp1251"},
    {{"windows-1252", Windows1252, nullptr, true},
     "ansi_x3.4-1968 ascii cp1252 cp819 csisolatin1 ibm819 iso-8859-1 iso-ir-100 iso8859-1 "
     "iso88591 iso_8859-1 iso_8859-1:1987 l1 latin1 us-ascii windows-1252 x-cp1252"},
    {{"windows-1253", Iconv, "CP1253", true}, "cp1253 windows-1253 x-cp1253"},
    {{"windows-1254", Iconv, "CP1254", true},
     "cp1254 csisolatin5 iso-8859-9 iso-ir-148 iso8859-9 iso88599 iso_8859-9 iso_8859-9:1989 l5 "
     "latin5 windows-1254 x-cp1254"},
    {{"windows-1255", Iconv, "CP1255", true}, "cp1255 windows-1255 x-cp1255"},
    {{"windows-1256", Iconv, "CP1256", true}, "cp1256 windows-1256 x-cp1256"},
    {{"windows-1257", Iconv, "CP1257", true}, "cp1257 windows-1257 x-cp1257"},
    {{"windows-1258", Iconv, "CP1258", true}, "cp1258 windows-1258 x-cp1258"},
    {{"x-mac-cyrillic", Iconv, "MAC-CYRILLIC", true}, "x-mac-cyrillic x-mac-ukrainian"},
    {{"GBK", Iconv, "GB18030", true},
     "chinese csgb2312 csiso58gb231280 gb2312 gb_2312 gb_2312-80 gbk iso-ir-58 x-gbk"},
    {{"gb18030", Iconv, "GB18030", true}, "gb18030"},
    {{"Big5", Iconv, "BIG5-HKSCS", true}, "big5 big5-hkscs cn-big5 csbig5 x-x-big5"},
    {{"EUC-JP", Iconv, "EUC-JP", true}, "cseucpkdfmtjapanese euc-jp x-euc-jp"},
    {{"ISO-2022-JP", Iconv, "ISO-2022-JP", false}, "csiso2022jp iso-2022-jp"},
    {{"Shift_JIS", Iconv, "CP932", true},
     "csshiftjis ms932 ms_kanji shift-jis shift_jis sjis windows-31j x-sjis"},
    {{"EUC-KR", Iconv, "CP949", true},
     "cseuckr csksc56011987 euc-kr iso-ir-149 korean ks_c_5601-1987 ks_c_5601-1989 ksc5601 "
     "ksc_5601 windows-949"},
    {{"replacement", Replacement, nullptr, false},
     "csiso2022kr hz-gb-2312 iso-2022-cn iso-2022-cn-ext iso-2022-kr replacement"},
    {{"UTF-16BE", Iconv, "UTF-16BE", false}, "unicodefffe utf-16be"},
    {{"UTF-16LE", Iconv, "UTF-16LE", false},
     "csunicode iso-10646-ucs-2 ucs-2 unicode unicodefeff utf-16 utf-16le"},
    {{"x-user-defined", XUserDefined, nullptr, true}, "x-user-defined"},
};

bool listsLabel(std::string_view labels, std::string_view label) {
    while (!labels.empty()) {
        const std::size_t end = std::min(labels.find(' '), labels.size());
        if (labels.substr(0, end) == label) return true;
        labels.remove_prefix(std::min(end + 1, labels.size()));
    }
    return false;
}

}  // namespace

const Charset* charsetForLabel(std::string_view label) {
    while (!label.empty() && isAsciiWhite(label.front())) label.remove_prefix(1);
    while (!label.empty() && isAsciiWhite(label.back())) label.remove_suffix(1);
    if (label.empty() || label.find(' ') != std::string_view::npos) return nullptr;
    std::string folded(label);
    for (char& c : folded) c = lowerAscii(c);
    for (const CharsetRow& row : kCharsets) {
        if (listsLabel(row.labels, folded)) return &row.charset;
    }
    return nullptr;
}

const Charset& charsetNamed(std::string_view name) {
    for (const CharsetRow& row : kCharsets) {
        if (row.charset.name == name) return row.charset;
    }
    throw std::logic_error("no character set is named " + std::string(name));
}

}  // namespace vantrel

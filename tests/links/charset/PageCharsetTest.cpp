#include <gtest/gtest.h>

#include <random>

#include <string>
#include <string_view>

#include "links/charset/Charset.h"
#include "links/charset/PageCharset.h"
#include "links/charset/TextDecoder.h"

namespace {

using vantrel::CharsetSource;

// 图片/风景.jpg in GBK and 圖片/風景.jpg in Big5; the '/' between the words is ASCII in both.
const std::string kGbkName = "\xCD\xBC\xC6\xAC/\xB7\xE7\xBE\xB0.jpg";
const std::string kBig5Name = "\xB9\xCF\xA4\xF9/\xAD\xB7\xB4\xBA.jpg";

std::string_view nameOf(const vantrel::Charset* charset) {
    return charset == nullptr ? "none" : charset->name;
}

TEST(Charset, LabelsNameTheirSets) {
    struct Case {
        std::string_view label, want;
    };
    const Case cases[] = {
        {"gb2312", "GBK"},
        {" GBK\t", "GBK"},
        {"x-gbk", "GBK"},
        {"GB18030", "gb18030"},
        {"big5", "Big5"},
        {"Big5-HKSCS", "Big5"},
        {"shift_jis", "Shift_JIS"},
        {"x-sjis", "Shift_JIS"},
        {"euc-kr", "EUC-KR"},
        {"utf8", "UTF-8"},
        {"UTF-8", "UTF-8"},
        {"iso-8859-1", "windows-1252"},
        {"us-ascii", "windows-1252"},
        {"latin5", "windows-1254"},
        {"cp1251", "windows-1251"},
        {"tis-620", "windows-874"},
        {"koi8-r", "KOI8-R"},
        {"iso-2022-kr", "replacement"},
        {"utf-16", "UTF-16LE"},
        {"klingon", "none"},
        {"", "none"},
        {"utf 8", "none"},
        {"gb2312 ", "GBK"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nameOf(vantrel::charsetForLabel(c.label)), c.want) << c.label;
}

TEST(Charset, ContentTypeParameter) {
    struct Case {
        std::string_view contentType, want;
    };
    const Case cases[] = {
        {"text/html; charset=gbk", "gbk"},
        {"text/html;charset=\"Big5\"", "Big5"},
        {"text/html; format=x; CHARSET=Shift_JIS ; q=1", "Shift_JIS"},
        {"text/html", ""},
        {"", ""},
        {"text/html; mycharset=gbk", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vantrel::contentTypeCharset(c.contentType), c.want) << c.contentType;
    }
}

TEST(Charset, PrescanFindsDeclarations) {
    struct Case {
        std::string page;
        std::string_view want;
    };
    const Case cases[] = {
        {"<html><head><meta charset=gbk>", "GBK"},
        {"<META CHARSET=\"Big5\">", "Big5"},
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">", "GBK"},
        {"<meta content='text/html; charset=\"shift_jis\"' http-equiv=content-type>", "Shift_JIS"},
        // content without the pragma, or the pragma without a charset, declares nothing
        {"<meta content=\"text/html; charset=gbk\">", "none"},
        {"<meta http-equiv=\"Content-Type\" content=\"text/html\">", "none"},
        // the first of two attributes of one name counts
        {"<meta charset=big5 charset=gbk>", "Big5"},
        // inside a comment, or as the value of another element's attribute, it is no declaration
        {"<!-- <meta charset=gbk> --><meta charset=big5>", "Big5"},
        {"<!--><meta charset=gbk>", "GBK"},
        {"<div title=\"<meta charset=gbk>\"><meta charset=big5>", "Big5"},
        {"<metadata charset=gbk><meta/charset=big5>", "Big5"},
        // UTF-16 declared in ASCII bytes is taken as UTF-8
        {"<meta charset=utf-16le>", "UTF-8"},
        {"<meta charset=klingon><meta charset=gbk>", "GBK"},
        {"<meta charset=gbk", "none"},                            // cut before the tag ends
        {std::string(1020, ' ') + "<meta charset=gbk>", "none"},  // beyond the first 1024 bytes
        {"<p>no declaration</p>", "none"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nameOf(vantrel::prescanCharset(c.page)), c.want) << c.page;
    }
}

TEST(Charset, DetectionOrder) {
    struct Case {
        std::string_view contentType;
        std::string page;
        std::string_view locale;
        std::string_view want;
        CharsetSource source;
    };
    const std::string gbkPage = "<img src=\"" + kGbkName + "\">";
    const Case cases[] = {
        {"text/html; charset=gbk", gbkPage, "C", "GBK", CharsetSource::ContentType},
        {"text/html; charset=big5", "<meta charset=gbk>" + gbkPage, "C", "Big5",
         CharsetSource::ContentType},
        {"text/html; charset=klingon", "<meta charset=gbk>" + gbkPage, "C", "GBK",
         CharsetSource::Meta},
        {"text/html", "<meta charset=gbk>" + gbkPage, "C", "GBK", CharsetSource::Meta},
        {"text/html; charset=gbk", "\xEF\xBB\xBF<img src=\"\xE5\x9B\xBE.jpg\">", "C", "UTF-8",
         CharsetSource::ByteOrderMark},
        {"", "<img src=\"\xE5\x9B\xBE.jpg\">", "zh_CN.UTF-8", "UTF-8", CharsetSource::Utf8Bytes},
        {"", "<img src=\"\xE5\x9B", "C", "UTF-8", CharsetSource::Utf8Bytes},  // cut short
        {"", gbkPage, "zh_CN.UTF-8", "gb18030", CharsetSource::Locale},
        {"", gbkPage, "zh_TW.UTF-8", "Big5", CharsetSource::Locale},
        {"", gbkPage, "en_GB.UTF-8", "windows-1252", CharsetSource::Locale},
        {"", gbkPage, "", "windows-1252", CharsetSource::Locale},
    };
    for (const auto& c : cases) {
        const auto found = vantrel::detectPageCharset(c.contentType, c.page, c.locale);
        EXPECT_EQ(found.charset->name, c.want) << c.contentType << " | " << c.page;
        EXPECT_EQ(found.source, c.source) << c.contentType << " | " << c.page;
        // The declared set alone: the same up to the look at the bytes, nothing after it.
        const auto declared = vantrel::declaredPageCharset(c.contentType, c.page);
        const bool isDeclared =
            c.source != CharsetSource::Utf8Bytes && c.source != CharsetSource::Locale;
        ASSERT_EQ(declared.has_value(), isDeclared) << c.contentType << " | " << c.page;
        if (declared) {
            EXPECT_EQ(declared->charset, found.charset) << c.page;
        }
    }
}

// Each byte that is no part of a character becomes U+FFFD; every other character stays.
TEST(TextDecoder, DecodesAndReplacesOnlyWhatIsInvalid) {
    struct Case {
        std::string_view charset;
        std::string bytes, want;
    };
    const Case cases[] = {
        {"GBK", "http://h/" + kGbkName, "http://h/图片/风景.jpg"},
        {"gb18030", "\x81\x30\x81\x30", "\xC2\x80"},  // a four-byte GB18030 character
        {"Big5", "http://h/" + kBig5Name, "http://h/圖片/風景.jpg"},
        {"Shift_JIS", "\x82\xA0.gif", "あ.gif"},
        {"windows-1251", "\xCF\xF0\xE8\xE2\xE5\xF2.png", "Привет.png"},
        {"UTF-8", "http://h/\xE5\x9B\xBE.gif", "http://h/图.gif"},
        // a lead byte whose partner is ASCII: only the lead is lost, the '/' stays
        {"GBK", "a\xCD/b.jpg", "a\uFFFD/b.jpg"},
        {"GBK", "a/\xCD", "a/\uFFFD"},  // cut by the end
        {"Big5", "\xFF" + kBig5Name, "\uFFFD圖片/風景.jpg"},
        // GBK bytes read as UTF-8, as for a page that declares the wrong set: CD BC, C6 AC and
        // E7 BE B0 happen to be UTF-8 too, and only B7 is no part of a character
        {"UTF-8", "http://h/" + kGbkName, "http://h/\u037C\u01AC/\uFFFD\u7FB0.jpg"},
        {"UTF-8", "\xE5\x9B/x\xED\xA0\x80", "\uFFFD/x\uFFFD\uFFFD\uFFFD"},
        // windows-1252 gives every byte a character, its five gaps their C1 controls
        {"windows-1252", "http://h/\xE9t\xE9.jpg", "http://h/\u00E9t\u00E9.jpg"},
        {"windows-1252", "\x80\x9F\x81", "\u20AC\u0178\u0081"},
        {"windows-1252", "\xE5\x9B", "\u00E5\u203A"},
        {"x-user-defined", "a\x80\xFF", "a\uF780\uF7FF"},
        {"replacement", "anything", "\uFFFD"},
        {"GBK", "", ""},
    };
    for (const auto& c : cases) {
        vantrel::TextDecoder decoder(vantrel::charsetNamed(c.charset));
        EXPECT_EQ(decoder.decode(c.bytes), c.want) << c.charset << ": " << c.bytes;
        // The decoder carries nothing over from one string to the next.
        EXPECT_EQ(decoder.decode(c.bytes), c.want) << c.charset << ": " << c.bytes;
    }
}

// A page's value of a megabyte of bytes that are no characters: each one U+FFFD, in one pass.
TEST(TextDecoder, LongRunsOfInvalidBytes) {
    const std::string invalid(1 << 20, '\xFF');
    std::string want;
    for (std::size_t i = 0; i < invalid.size(); ++i) want += "\uFFFD";
    for (const char* name : {"GBK", "Big5", "Shift_JIS", "EUC-KR", "UTF-8"}) {
        vantrel::TextDecoder decoder(vantrel::charsetNamed(name));
        EXPECT_TRUE(decoder.decode(invalid) == want) << name;
    }
}

TEST(TextDecoder, HandsBackTextThatNeedsNoDecoding) {
    std::string scratch = "old";
    vantrel::TextDecoder gbk(vantrel::charsetNamed("GBK"));
    const std::string ascii = "http://h/a.jpg";
    EXPECT_EQ(gbk.decode(ascii, scratch).data(), ascii.data());
    vantrel::TextDecoder utf8(vantrel::charsetNamed("UTF-8"));
    const std::string chinese = "http://h/\xE5\x9B\xBE.gif";
    EXPECT_EQ(utf8.decode(chinese, scratch).data(), chinese.data());
    EXPECT_EQ(gbk.decode(kGbkName, scratch), "图片/风景.jpg");
    EXPECT_EQ(scratch, "图片/风景.jpg");
}

// A byte of 0x80 or above at every place of strings around the eight-byte steps.
TEST(TextDecoder, AsciiCheckSeesEveryByte) {
    for (std::size_t size = 0; size <= 19; ++size) {
        const std::string ascii(size, 'a');
        EXPECT_TRUE(vantrel::isAscii(ascii)) << size;
        for (std::size_t at = 0; at < size; ++at) {
            for (const char high : {'\x80', '\xFF'}) {
                std::string bytes = ascii;
                bytes[at] = high;
                EXPECT_FALSE(vantrel::isAscii(bytes)) << size << " at " << at;
            }
        }
    }
}

TEST(TextDecoder, Utf8Validity) {
    struct Case {
        std::string bytes;
        bool valid, validIfCut;
    };
    const Case cases[] = {
        {"plain ascii text, longer than eight bytes", true, true},
        {"\xE5\x9B\xBE\xF0\x9F\x98\x80", true, true},
        {"\xC0\xAF", false, false},          // overlong
        {"\xED\xA0\x80", false, false},      // a surrogate
        {"\xF4\x90\x80\x80", false, false},  // above U+10FFFF
        {"abcdefgh\xE5\x9B", false, true},   // cut by the end
        {"\xE5\x9Bx", false, false},
        {"\xFF", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vantrel::isValidUtf8(c.bytes), c.valid) << c.bytes;
        EXPECT_EQ(vantrel::isValidUtf8(c.bytes, true), c.validIfCut) << c.bytes;
    }
}

// The validity of each sequence by the table of well-formed UTF-8 (Unicode 3.9, table 3-7); cut
// at the end counts as valid with `allowCutEnd` when what is there could still begin one.
bool referenceUtf8Validity(std::string_view bytes, bool allowCutEnd) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
        const unsigned char lead = byte(i);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) length = 2;
        if (lead >= 0xE0 && lead <= 0xEF) length = 3;
        if (lead >= 0xF0 && lead <= 0xF4) length = 4;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
        if (length == 0) return false;
        for (int k = 1; k < length; ++k) {
            if (i + k >= bytes.size()) return allowCutEnd;
            const unsigned char next = byte(i + k);
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return false;
        }
        i += length;
    }
    return true;
}

// Pages mixing ASCII runs of every length with two-, three- and four-byte characters and stray
// bytes, so that every kind of sequence meets every position within an eight-byte word.
TEST(TextDecoder, Utf8ValidityMatchesTheTableAtEveryOffset) {
    const std::string_view pieces[] = {
        "a",        "abcdefg",      "<img src=",        "\xD0\xBC", "\xC2\x80",
        "\xDF\xBF", "\xE5\x9B\xBE", "\xF0\x9F\x98\x80", "\xC0",     "\xD0",
        "\x80",     "\xED\xA0\x80", "\xE0\x9F\xBF",     "\xF4\x90", "\xFF",
        "\xE5\x9B"};
    std::mt19937 random(7);
    for (int round = 0; round < 20000; ++round) {
        std::string bytes;
        const int count = static_cast<int>(random() % 12);
        for (int k = 0; k < count; ++k) bytes += pieces[random() % std::size(pieces)];
        for (const bool cut : {false, true}) {
            ASSERT_EQ(vantrel::isValidUtf8(bytes, cut), referenceUtf8Validity(bytes, cut))
                << testing::PrintToString(bytes) << " cut " << cut;
        }
    }
}

}  // namespace

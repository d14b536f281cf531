#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "links/charset/TextDecoder.h"
#include "tests/links/charset/CharsetSamples.h"

namespace {

using vantrel::test::kBig5Name;
using vantrel::test::kGbkName;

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

// Values of pages in UTF-8: each maximal invalid part becomes one U+FFFD, as browsers read them.
TEST(TextDecoder, InvalidUtf8BecomesReplacementCharacters) {
    struct Case {
        std::string_view bytes, want;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"\xC3\xA9", "\xC3\xA9"},
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"\xE2\x82"
         "A",
         "\xEF\xBF\xBD"
         "A"},  // a cut-short sequence: one U+FFFD
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate: each byte
        {"\xF0\x9F\x98\x80\xF0\x9F", "\xF0\x9F\x98\x80\xEF\xBF\xBD"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        vantrel::TextDecoder decoder(vantrel::charsetNamed("UTF-8"));
        EXPECT_EQ(decoder.decode(c.bytes), c.want) << c.bytes;
    }
}

}  // namespace

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "links/charset/PageCharset.h"
#include "tests/links/charset/CharsetSamples.h"

namespace {

using vantrel::CharsetSource;
using vantrel::test::kGbkName;
using vantrel::test::nameOf;

TEST(PageCharset, ContentTypeParameter) {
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

TEST(PageCharset, PrescanFindsDeclarations) {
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

TEST(PageCharset, DetectionOrder) {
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

}  // namespace

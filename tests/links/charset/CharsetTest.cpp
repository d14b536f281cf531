#include <gtest/gtest.h>

#include <string_view>

#include "links/charset/Charset.h"
#include "tests/links/charset/CharsetSamples.h"

namespace {

using vantrel::test::nameOf;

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

}  // namespace

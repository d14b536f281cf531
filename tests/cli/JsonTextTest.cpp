#include "cli/JsonText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(JsonText, EscapesExactlyAndReplacesInvalidUtf8) {
    struct Case {
        std::string bytes, want;
        bool replaced;
    };
    const Case cases[] = {
        {"http://h/a.jpg", R"("http://h/a.jpg")", false},
        {"", R"("")", false},
        {"a\"b\\c/d", R"("a\"b\\c/d")", false},
        {"\b\f\n\r\t", R"("\b\f\n\r\t")", false},
        {std::string("\0\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\"", false},
        {"\xC3\xA9\xE5\x9B\xBE\xF0\x9F\x96\xBC", "\"\xC3\xA9\xE5\x9B\xBE\xF0\x9F\x96\xBC\"", false},
        {"\xEF\xBF\xBF\xF4\x8F\xBF\xBF", "\"\xEF\xBF\xBF\xF4\x8F\xBF\xBF\"", false},
        // Invalid: each byte outside a valid sequence becomes U+FFFD, the rest stays.
        {"a\xE9z", "\"a\xEF\xBF\xBDz\"", true},
        {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\"", true},                  // overlong /
        {"\xE0\x80\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"", true},  // overlong
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"", true},  // surrogate
        {"\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"",
         true},                                                    // past U+10FFFF
        {"\xE5\x9B", "\"\xEF\xBF\xBD\xEF\xBF\xBD\"", true},        // cut short at the end
        {"\xE5\x9B\"", "\"\xEF\xBF\xBD\xEF\xBF\xBD\\\"\"", true},  // cut short by a quote
        {"\xFF\xFE", "\"\xEF\xBF\xBD\xEF\xBF\xBD\"", true},
    };
    for (const auto& c : cases) {
        std::string out = "x";
        EXPECT_EQ(vantrel::appendJsonString(out, c.bytes), c.replaced) << c.want;
        EXPECT_EQ(out, "x" + c.want);
    }
}

}  // namespace

#include <gtest/gtest.h>

#include "app/ByteText.h"

namespace {

TEST(ByteText, Utf8OrWindows1252NeverReplacementCharacters) {
    struct Case {
        std::string bytes;
        QString want;
    };
    const Case cases[] = {
        {"http://h/a.gif", QStringLiteral("http://h/a.gif")},
        {"http://h/\xE5\x9B\xBE.gif", QStringLiteral("http://h/\u56FE.gif")},
        {"http://h/\xE9t\xE9.jpg", QStringLiteral("http://h/\u00E9t\u00E9.jpg")},
        {"\x80\x9F\x81", QStringLiteral("\u20AC\u0178\u0081")},
        {"\xE5\x9B", QStringLiteral("\u00E5\u203A")},  // a cut UTF-8 sequence
    };
    for (const auto& c : cases) {
        const QString text = vantrel::textFromBytes(c.bytes);
        EXPECT_EQ(text, c.want) << c.bytes;
        EXPECT_FALSE(text.contains(QChar::ReplacementCharacter)) << c.bytes;
    }
    EXPECT_EQ(vantrel::bytesFromText(QStringLiteral("http://h/\u56FE.gif")),
              "http://h/\xE5\x9B\xBE.gif");
}

}  // namespace

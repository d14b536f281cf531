#include <gtest/gtest.h>

#include "app/ByteText.h"
#include "links/scan/ImageLinkScan.h"
#include "tests/app/LineTexts.h"

namespace {

TEST(ByteText, AddressesDecodedFromTheirPageRoundTripAsUtf8) {
    struct Case {
        std::string_view charset;
        std::string page;
        QStringList want;
    };
    const Case cases[] = {
        {"GBK",
         "<img src=\"\xCD\xBC\xC6\xAC/\xB7\xE7\xBE\xB0.jpg\"><img src=\"/pics/a.gif\">",
         {QStringLiteral("http://h/d/图片/风景.jpg"), QStringLiteral("http://h/pics/a.gif")}},
        {"Big5",
         "<img src=\"\xB9\xCF\xA4\xF9/\xAD\xB7\xB4\xBA.jpg\">",
         {QStringLiteral("http://h/d/圖片/風景.jpg")}},
        {"UTF-8",
         "<img src=\"\xE5\x9B\xBE\xCD/x.png\">",
         {QStringLiteral("http://h/d/图\uFFFD/x.png")}},
        {"windows-1252",
         "<img src=\"\xE9t\xE9-photo.jpg\">",
         {QStringLiteral("http://h/d/\u00E9t\u00E9-photo.jpg")}},
    };
    for (const auto& c : cases) {
        const QStringList shown = vantrel::test::textsOf(vantrel::shownLinks(
            vantrel::scanImageLinks("http://h/d/", c.page), vantrel::charsetNamed(c.charset)));
        EXPECT_EQ(shown, c.want) << c.page;
        EXPECT_EQ(vantrel::test::textsOf(vantrel::bytesFromTexts(shown)), shown) << c.page;
    }
    EXPECT_EQ(vantrel::bytesFromText(QStringLiteral("http://h/\u56FE.gif")),
              "http://h/\xE5\x9B\xBE.gif");
}

}  // namespace

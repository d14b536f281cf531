#include "links/save/SafeFileName.h"

#include <gtest/gtest.h>

#include <string>

#include "links/base/AddressFileName.h"

namespace vantrel {
namespace {

TEST(SafeFileName, HostileAndAwkwardNamesBecomeSafeOnes) {
    struct Case {
        std::string wanted;
        PictureType type;
        std::string want;
    };
    const std::string longName(300, 'n');
    std::string longChinese;
    for (int i = 0; i < 100; ++i) longChinese += "\xe4\xb8\xad";  // 中, 300 bytes
    const Case cases[] = {
        {"../../x.jpg", PictureType::Jpeg, "_.._x.jpg"},
        {"%2e%2e%2fx", PictureType::Jpeg, "_x.jpg"},
        {"..%2F..%2Fetc%2Fpasswd", PictureType::Png, "_.._etc_passwd.png"},
        {"a\\b.jpg", PictureType::Jpeg, "a_b.jpg"},
        {"a%5Cb.jpg", PictureType::Jpeg, "a_b.jpg"},
        {"a:b*c?\"<>|.gif", PictureType::Gif, "a_b_c_____.gif"},
        {"a%0Ab%00c%7F.gif", PictureType::Gif, "a_b_c_.gif"},
        {"con.jpg", PictureType::Jpeg, "_con.jpg"},
        {"CON", PictureType::Png, "_CON.png"},
        {"nul .tar.jpg", PictureType::Jpeg, "_nul .tar.jpg"},
        {"Com1.jpg", PictureType::Jpeg, "_Com1.jpg"},
        {"lpt9.png", PictureType::Png, "_lpt9.png"},
        {"console.jpg", PictureType::Jpeg, "console.jpg"},
        {"com10.jpg", PictureType::Jpeg, "com10.jpg"},
        {"x.jpg. . ", PictureType::Jpeg, "x.jpg"},
        {".htaccess", PictureType::Png, "htaccess.png"},
        {"", PictureType::Png, "picture.png"},
        {"...", PictureType::Png, "picture.png"},
        {".", PictureType::Unknown, "picture"},
        {"%D6%D0%CE%C4.jpg", PictureType::Jpeg, "\xe4\xb8\xad\xe6\x96\x87.jpg"},  // GBK 中文
        {"%E4%B8%AD%E6%96%87.jpg", PictureType::Jpeg, "\xe4\xb8\xad\xe6\x96\x87.jpg"},
        {"photo", PictureType::Jpeg, "photo.jpg"},
        {"photo.png", PictureType::Jpeg, "photo.jpg"},
        {"photo.PNG", PictureType::Webp, "photo.webp"},
        {"photo.JPEG", PictureType::Jpeg, "photo.JPEG"},
        {"image.php", PictureType::Gif, "image.php.gif"},
        {"v1.2", PictureType::Bmp, "v1.2.bmp"},
        {"x.svg", PictureType::Unknown, "x.svg"},
        {"noext", PictureType::Unknown, "noext"},
        {"100%.jpg", PictureType::Jpeg, "100%.jpg"},
        {"%zz.jpg", PictureType::Jpeg, "%zz.jpg"},
        {"a b.jpg", PictureType::Jpeg, "a b.jpg"},
        {longName + ".jpg", PictureType::Jpeg, std::string(196, 'n') + ".jpg"},
        {longName, PictureType::Png, std::string(196, 'n') + ".png"},
        // A reserved name's mark counts within the limit (found by fuzz_save_name).
        {"con." + longName + ".png", PictureType::Png, "_con." + std::string(191, 'n') + ".png"},
        // Cut at a character's start: 65 characters of three bytes.
        {longChinese + ".jpg", PictureType::Jpeg, longChinese.substr(0, 195) + ".jpg"},
        // An "extension" past any real one's length is part of the name, and cut with it.
        {"a." + longName, PictureType::Unknown, "a." + std::string(198, 'n')},
    };
    for (const Case& c : cases) {
        const std::string got = safeFileName(c.wanted, c.type);
        EXPECT_EQ(got, c.want) << c.wanted;
        EXPECT_LE(got.size(), kFileNameMaxBytes) << c.wanted;
        EXPECT_EQ(got.find('/'), std::string::npos) << c.wanted;
    }
}

TEST(SafeFileName, NumbersAndSegments) {
    EXPECT_EQ(numberedFileName("x.jpg", 1), "x.jpg");
    EXPECT_EQ(numberedFileName("x.jpg", 2), "x (2).jpg");
    EXPECT_EQ(numberedFileName("x", 12), "x (12)");
    EXPECT_EQ(numberedFileName("a.b.png", 3), "a.b (3).png");
    struct Case {
        std::string_view address, want;
    };
    const Case cases[] = {
        {"https://a.org/p/x.jpg?w=1#f", "x.jpg"},
        {"https://a.org/p/", ""},
        {"https://a.org", ""},
        {"https://a.org/%E4%B8%AD.jpg", "%E4%B8%AD.jpg"},
        {"x.jpg", "x.jpg"},
    };
    for (const Case& c : cases) EXPECT_EQ(fileNameOf(c.address), c.want) << c.address;
}

}  // namespace
}  // namespace vantrel

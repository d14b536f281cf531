#include "links/picture/PictureHeader.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/PictureServer.h"

namespace vantrel {
namespace {

using test::kTestPictures;
using test::testPictureBytes;

TEST(PictureHeader, ReadsTheSizeOfRealPictures) {
    for (const auto& picture : kTestPictures) {
        const PictureHeader want{picture.type, picture.width, picture.height};
        EXPECT_EQ(readPictureHeader(testPictureBytes(picture.file)), want) << picture.file;
    }
}

// Every prefix of every picture is read within its bytes (the sanitizer build checks) and gives
// either the right size or none, never a wrong one.
TEST(PictureHeader, TruncatedPicturesGiveTheSizeOrNone) {
    for (const auto& picture : kTestPictures) {
        const std::string bytes = testPictureBytes(picture.file);
        for (std::size_t length = 0; length <= bytes.size(); ++length) {
            const std::string prefix = bytes.substr(0, length);
            const PictureHeader header = readPictureHeader(prefix);
            if (header.sized()) {
                EXPECT_EQ(header.width, picture.width) << picture.file << " cut at " << length;
                EXPECT_EQ(header.height, picture.height) << picture.file << " cut at " << length;
            }
        }
    }
}

std::string patched(std::string bytes, std::size_t at, std::string_view with) {
    bytes.replace(at, with.size(), with);
    return bytes;
}

TEST(PictureHeader, HostileAndOddHeaders) {
    using namespace std::literals;
    const std::string png = testPictureBytes("rgb-64x48.png");
    const std::string bmp = testPictureBytes("info-17x9.bmp");
    const std::string jpeg = testPictureBytes("baseline-40x30.jpg");
    const std::string vp8 = testPictureBytes("lossy-50x20.webp");
    using enum PictureType;
    struct Case {
        std::string name, bytes;
        PictureHeader want;
    };
    const Case cases[] = {
        {"empty", "", {}},
        {"html", "<!DOCTYPE html><html>", {}},
        {"text starting BM", "BMW cars are fast, and this is text", {}},
        {"png, first chunk not IHDR", patched(png, 12, "IDAT"), {Png}},
        {"png, width above 2^31", patched(png, 16, "\x80\0\0\0"sv), {Png}},
        {"png, zero height", patched(png, 20, std::string(4, '\0')), {Png}},
        {"bmp top-down", patched(bmp, 22, "\xf7\xff\xff\xff"), {Bmp, 17, 9}},
        {"bmp, height INT32_MIN", patched(bmp, 22, std::string("\0\0\0\x80", 4)), {Bmp}},
        {"bmp, negative width", patched(bmp, 18, "\xef\xff\xff\xff"), {Bmp}},
        {"gif, zero width", std::string("GIF89a\0\0\x0d\0", 10), {Gif}},
        {"gif, largest", "GIF87a\xff\xff\xff\xff", {Gif, 65535, 65535}},
        {"jpeg, only the start", "\xff\xd8\xff", {Jpeg}},
        {"jpeg, segment length 0", std::string("\xff\xd8\xff\xe0\0\0", 6), {Jpeg}},
        {"jpeg, segment length past the end", "\xff\xd8\xff\xe0\xff\xff", {Jpeg}},
        {"jpeg, fill bytes before the frame",
         std::string("\xff\xd8\xff\xff\xff\xc0\0\x11\x08\0\x02\0\x03", 13),
         {Jpeg, 3, 2}},
        {"jpeg, frame height 0 (set later)",
         std::string("\xff\xd8\xff\xc0\0\x11\x08\0\0\0\x03", 11),
         {Jpeg}},
        {"jpeg, scan before any frame",
         std::string("\xff\xd8\xff\xda\0\x02\xff\xc0\0\x11\x08\0\x02\0\x03", 15),
         {Jpeg}},
        {"jpeg, garbage between segments", patched(jpeg, 20, "\x12"), {Jpeg}},
        {"jpeg, DHT is no frame",
         std::string("\xff\xd8\xff\xc4\0\x07\x08\0\x02\0\x03", 11),
         {Jpeg}},
        {"webp VP8, no start code", patched(vp8, 23, "\0\0\0"sv), {Webp}},
        {"webp, unknown chunk", patched(vp8, 12, "VP9 "), {Webp}},
        {"webp VP8X, largest",
         std::string("RIFF\0\0\0\0WEBPVP8X\x0a\0\0\0\0\0\0\0\xff\xff\xff\xff\xff\xff", 30),
         {Webp, 1u << 24, 1u << 24}},
        {"avif",
         std::string("\0\0\0\x1c"
                     "ftypavif",
                     12),
         {Avif}},
    };
    for (const auto& c : cases) EXPECT_EQ(readPictureHeader(c.bytes), c.want) << c.name;
}

}  // namespace
}  // namespace vantrel

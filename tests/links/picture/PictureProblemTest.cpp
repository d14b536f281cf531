#include "links/picture/PictureProblem.h"

#include <gtest/gtest.h>

#include <string>

namespace vantrel {
namespace {

// What a body that arrived whole tells, by its header and the type its server gave it.
TEST(PictureProblem, BytesAndContentTypeTellAPictureFromNone) {
    struct Case {
        const char* name;
        PictureHeader header;
        std::string contentType, want;
    };
    const Case cases[] = {
        {"png", {PictureType::Png, 64, 48}, "image/png", ""},
        {"png as any type", {PictureType::Png, 64, 48}, "application/octet-stream", ""},
        {"html as html", {}, "text/html", "not a picture (text/html)"},
        {"no type", {}, "", "not a picture"},
        {"html as png", {}, "image/png", "not a picture (image/png)"},
        {"html as jpeg",
         {},
         "IMAGE/JPEG; charset=utf-8",
         "not a picture (IMAGE/JPEG; charset=utf-8)"},
        {"svg", {}, "image/svg+xml", ""},
        {"icon", {}, "image/x-icon", ""},
        {"bmp without size", {PictureType::Bmp}, "image/bmp", "damaged picture"},
        {"png without size", {PictureType::Png}, "application/octet-stream", "damaged picture"},
        {"avif, never measured", {PictureType::Avif}, "image/avif", ""},
    };
    for (const auto& c : cases) {
        PictureOutcome outcome;
        outcome.fetch.opened = outcome.fetch.complete = true;
        outcome.fetch.httpStatus = 200;
        outcome.fetch.body = "bytes";
        outcome.fetch.contentType = c.contentType;
        outcome.header = c.header;
        EXPECT_EQ(pictureProblem(outcome), c.want) << c.name;
    }
}

TEST(PictureProblem, TooLargeTellsTheBytesKept) {
    PictureOutcome outcome;
    outcome.fetch.opened = true;
    outcome.fetch.httpStatus = 200;
    outcome.fetch.problem = FetchProblem::TooLarge;
    outcome.fetch.body.assign(std::size_t{32} << 20, '\0');
    outcome.header = {PictureType::Png, 64, 48};
    EXPECT_EQ(pictureFailure(outcome), PictureFailure::TooLarge);
    EXPECT_EQ(pictureProblem(outcome), "larger than 33554432 bytes");
}

}  // namespace
}  // namespace vantrel

#include "listing/Unit_Function.h"

#include <gtest/gtest.h>

namespace {

TEST(RightPart, TakesRightmostBytes) {
    struct Case {
        std::string_view text;
        std::uint16_t count;
        std::string_view want;
    };
    const Case cases[] = {
        {"photo.jpeg", 4, "jpeg"},
        {"photo.jpeg", 5, ".jpeg"},
        {"abc", 3, "abc"},
        {"abc", 4, "abc"},
        {"abc", 0, ""},
        {"", 4, ""},
        {"abc", 65535, "abc"},
    };
    for (const auto& c : cases) EXPECT_EQ(RightPart(c.text, c.count), c.want) << c.text << c.count;
}

}  // namespace

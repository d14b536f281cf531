#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "links/thorough/CharacterReferences.h"

namespace {

TEST(CharacterReferences, DecodeAsInAttributeValues) {
    struct Case {
        std::string_view value, want;
    };
    const Case cases[] = {
        {"a&amp;b", "a&b"},
        {"a&#038;b&#x26;c&#X26;d", "a&b&c&d"},
        {"?x=1&copy=2", "?x=1&copy=2"},         // a legacy name before "=" stays
        {"?x=1&copyz", "?x=1&copyz"},           // ... and before a letter
        {"&copy;&copy.", "\xC2\xA9\xC2\xA9."},  // with ";" always, without it before other bytes
        {"&notin;&notit;", "\xE2\x88\x89&notit;"},
        {"&ampx&amp", "&ampx&"},
        {"&unknown;&;&#;&#x;", "&unknown;&;&#;&#x;"},
        {"&#0;&#xD800;&#x110000;&#99999999999;",
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"&#128;&#x9F;&#x81;", "\xE2\x82\xAC\xC5\xB8\xC2\x81"},
        {"&#65&#x42", "AB"},
        {std::string_view("a\0b", 3),
         "a\xEF\xBF\xBD"
         "b"},
        {"&NotNestedGreaterGreater;", "\xE2\xAA\xA2\xCC\xB8"},
    };
    for (const auto& c : cases) {
        std::string out;
        vantrel::appendAttributeValue(c.value, out);
        EXPECT_EQ(out, c.want) << c.value;
    }
}

}  // namespace

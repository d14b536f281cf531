#include "listing/CodeTemplate.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>

namespace {

using vantrel::CodeTemplate;

TEST(CodeTemplate, FillsEveryPlaceholder) {
    struct Case {
        std::string_view text, address, want;
    };
    const Case cases[] = {
        {"{address}", "http://h/d/a.jpg", "http://h/d/a.jpg"},
        {"<img src=\"{address}\" alt=\"{title}\">", "http://h/a.jpg",
         "<img src=\"http://h/a.jpg\" alt=\"T\">"},
        {"{n}. {name} -> {link}", "http://h/d/a.jpg?x=1#f", "7. a.jpg -> http://l/"},
        {"{{{address}}}", "http://h/a.jpg", "{http://h/a.jpg}"},
        {"{{n}}", "http://h/a.jpg", "{n}"},
        {"}}{{", "x", "}{"},
        {"", "http://h/a.jpg", ""},
        {"plain text", "http://h/a.jpg", "plain text"},
        {"{name}", "http://h/d/", ""},
        {"{name}", "http://h", ""},
        {"{name}", "a.jpg", "a.jpg"},
        {"{name}|{name}", "http://h/%E5%9B%BE.png", "%E5%9B%BE.png|%E5%9B%BE.png"},
        // Values go in as they are, never read as placeholders themselves.
        {"{title}", "http://h/{n}.jpg", "T"},
        {"{address}", "http://h/{n}.jpg", "http://h/{n}.jpg"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CodeTemplate(c.text).format(c.address, "T", "http://l/", 7), c.want) << c.text;
    }
}

TEST(CodeTemplate, TellsForumCodeByItsOwnBrackets) {
    for (const auto& [text, squared] :
         {std::pair{"[img]{address}[/img]", true}, std::pair{"[url={link}]{name}", true},
          std::pair{"<img src=\"{address}\">", false}, std::pair{"{address} {{n}}", false}}) {
        EXPECT_EQ(CodeTemplate(text).usesSquareBrackets(), squared) << text;
    }
}

TEST(CodeTemplate, RefusesWhatIsNoPlaceholder) {
    const std::string_view refused[] = {"{adress}", "{}",       "{ address}", "{ADDRESS}",
                                        "a}b",      "{address", "x{",         "}"};
    for (const auto text : refused) {
        EXPECT_THROW(CodeTemplate{text}, std::invalid_argument) << text;
    }
}

}  // namespace

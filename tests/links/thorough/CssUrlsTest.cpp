#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "links/thorough/CssUrls.h"

namespace {

TEST(CssUrls, BackgroundDeclarationsOnly) {
    struct Case {
        std::string_view css;
        bool declarationsOnly;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"background: url(a.png) no-repeat", true, {"a.png"}},
        {"BACKGROUND-IMAGE : url( \"b.png\" ) ; color: red", true, {"b.png"}},
        {"background-color: url(no.png); border-image: url(no2.png)", true, {}},
        {"background: url('c\\.png'), url(d\\2e png), image-set(url(e.png) 1x)",
         true,
         {"c.png", "d.png", "e.png"}},
        {"/* background: url(no.png) */ background:url(f.png)", true, {"f.png"}},
        {"background: url(bad url.png); background: url(g.png)", true, {"g.png"}},
        {"} background: url(no.png); background: url(h.png)", true, {"h.png"}},
        {".a{background:url(i.png)} .b{color:red;background-image:url(j.png)}",
         false,
         {"i.png", "j.png"}},
        {"@media print { .c { background: url(k.png) } } @font-face { src: url(no.woff) }",
         false,
         {"k.png"}},
        {"@import url(no.css); .d { background: url(l.png) !important }", false, {"l.png"}},
        {"background: url(unclosed.png", true, {"unclosed.png"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vantrel::backgroundUrls(c.css, c.declarationsOnly), c.want) << c.css;
    }
}

}  // namespace

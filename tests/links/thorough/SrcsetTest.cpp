#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "links/thorough/Srcset.h"

namespace {

TEST(Srcset, CandidatesAsTheHtmlStandardParsesThem) {
    struct Case {
        std::string_view srcset;
        std::vector<std::string> want;  // url:width:density
    };
    const Case cases[] = {
        {"a.jpg 300w, b.jpg 600w", {"a.jpg:300:1", "b.jpg:600:1"}},
        {"a.jpg, b.jpg 2x,c.jpg 1.5x", {"a.jpg:0:1", "b.jpg:0:2", "c.jpg:0:1.5"}},
        {"a.jpg,b.jpg", {"a.jpg,b.jpg:0:1"}},
        {"a.jpg,, b.jpg 2x,,", {"a.jpg:0:1", "b.jpg:0:2"}},
        {"a.jpg 0w, b.jpg 2q, c.jpg 1x 2x, d.jpg 10w 5h, e.jpg 5h", {"d.jpg:10:1"}},
        {"f(1,2).jpg 1x, g.jpg (a, b) 2x", {"f(1,2).jpg:0:1"}},
        {"  \n h.jpg  3x  ", {"h.jpg:0:3"}},
        {"i.jpg 1.x, j.jpg .5x, k.jpg -1x", {"j.jpg:0:0.5"}},
    };
    for (const auto& c : cases) {
        std::vector<vantrel::SrcsetCandidate> candidates;
        vantrel::parseSrcset(c.srcset, candidates);
        std::vector<std::string> got;
        for (const auto& candidate : candidates) {
            std::ostringstream text;
            text << candidate.url << ':' << candidate.width << ':' << candidate.density;
            got.push_back(text.str());
        }
        EXPECT_EQ(got, c.want) << c.srcset;
    }
}

}  // namespace

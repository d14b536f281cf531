#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "links/thorough/CharacterReferences.h"
#include "links/thorough/CssUrls.h"
#include "links/thorough/Srcset.h"
#include "links/charset/TextDecoder.h"
#include "links/thorough/ThoroughLinks.h"
#include "links/scan/UniqueLinks.h"
#include "links/thorough/WebAddress.h"

namespace {

using Links = std::vector<std::string>;

constexpr const char* kPage = "http://www.example.com/dir/page.html";

Links thorough(std::string_view page, const std::string& address = kPage,
               std::string_view charset = "UTF-8") {
    return vantrel::scanThoroughImageLinks(address, page, vantrel::charsetNamed(charset))
        .toStrings();
}

// Values are read in the page's character set, then percent-encoded as UTF-8 like any other
// address outside ASCII.
TEST(ThoroughLinks, ReadsValuesInThePagesCharset) {
    struct Case {
        std::string_view charset, page, want;
    };
    const Case cases[] = {
        {"GBK", "<img src=\"\xCD\xBC\xC6\xAC/a.jpg\">",
         "http://www.example.com/dir/%E5%9B%BE%E7%89%87/a.jpg"},
        {"Big5", "<img src=\"\xB9\xCF/a.jpg\">", "http://www.example.com/dir/%E5%9C%96/a.jpg"},
        {"windows-1252", "<img src=\"caf\xE9.jpg\">", "http://www.example.com/dir/caf%C3%A9.jpg"},
        {"UTF-8", "<img src=\"caf\xE9.jpg\">", "http://www.example.com/dir/caf%EF%BF%BD.jpg"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(thorough(c.page, kPage, c.charset), Links{std::string(c.want)}) << c.charset;
    }
}

std::string resolved(std::string_view value, std::string_view base) {
    vantrel::WebAddress parsedBase, out;
    if (!vantrel::parseWebAddress(base, nullptr, parsedBase)) return "<bad base>";
    return vantrel::parseWebAddress(value, &parsedBase, out) ? out.href : "<failure>";
}

TEST(WebAddress, ResolvesAsTheUrlStandard) {
    struct Case {
        std::string_view value, want;
    };
    const Case cases[] = {
        {"img/a.jpg", "http://www.example.com/dir/img/a.jpg"},
        {"/root.jpg", "http://www.example.com/root.jpg"},
        {"//cdn.example/x.jpg", "http://cdn.example/x.jpg"},
        {"../up/b.png", "http://www.example.com/up/b.png"},
        {"../../../../b.png", "http://www.example.com/b.png"},
        {"a/./b/../c.png", "http://www.example.com/dir/a/c.png"},
        {"a/%2E%2e/c.png", "http://www.example.com/dir/c.png"},
        {"dir2/..", "http://www.example.com/dir/"},
        {"  \x01lead.jpg \x1f", "http://www.example.com/dir/lead.jpg"},
        {"ta\tb\nl\re.jpg", "http://www.example.com/dir/table.jpg"},
        {"back\\slash.jpg", "http://www.example.com/dir/back/slash.jpg"},
        {"\xC3\xBC.jpg?q=\xC3\xBC&'#f g",
         "http://www.example.com/dir/%C3%BC.jpg?q=%C3%BC&%27#f%20g"},
        {"my pic.jpg", "http://www.example.com/dir/my%20pic.jpg"},
        {"x{}^`|.jpg", "http://www.example.com/dir/x%7B%7D%5E%60|.jpg"},
        {"?q=1", "http://www.example.com/dir/page.html?q=1"},
        {"#top", "http://www.example.com/dir/page.html#top"},
        {"HTTPS://User:Pw@Host.EXAMPLE:443/A.JPG", "https://User:Pw@host.example/A.JPG"},
        {"http://host.example:0080/a", "http://host.example/a"},
        {"http://host.example:8080/a", "http://host.example:8080/a"},
        {"http://host.example:65536/a", "<failure>"},
        {"http://host.example:8x/a", "<failure>"},
        {"http://0x7F.1/a", "http://127.0.0.1/a"},
        {"http://3232235777/a", "http://192.168.1.1/a"},
        {"http://1.2.3.256/a", "<failure>"},
        {"http://b\xC3\xBC"
         "cher.example/a",
         "http://xn--bcher-kva.example/a"},
        {"http://exa mple.com/a", "<failure>"},
        {"http://exa%20mple.com/a", "<failure>"},
        {"http:///a", "http://a/"},
        {"http:same.jpg", "http://www.example.com/dir/same.jpg"},
        {"https:other.jpg", "https://other.jpg/"},
        {"http://[::1]/a", "http://[::1]/a"},
        {"http://[::1/a", "<failure>"},
        {"http://user@/a", "<failure>"},
        {"foo://Host/./x", "foo://Host/x"},
        {"tel:+1 555", "tel:+1%20555"},
        {"file:///etc/a.jpg", "file:///etc/a.jpg"},
        {"data:image/png,x", "<failure>"},
        {"JavaScript:void(0)", "<failure>"},
        {"mailto:a@b", "<failure>"},
        {"about:blank", "<failure>"},
        {"blob:http://x/y", "<failure>"},
    };
    for (const auto& c : cases) EXPECT_EQ(resolved(c.value, kPage), c.want) << c.value;
    // Without a base only absolute addresses parse.
    vantrel::WebAddress out;
    EXPECT_FALSE(vantrel::parseWebAddress("img/a.jpg", nullptr, out));
}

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

// Values of pages in UTF-8: each maximal invalid part becomes one U+FFFD, as browsers read them.
TEST(PageText, InvalidUtf8BecomesReplacementCharacters) {
    struct Case {
        std::string_view bytes, want;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"\xC3\xA9", "\xC3\xA9"},
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"\xE2\x82"
         "A",
         "\xEF\xBF\xBD"
         "A"},  // a cut-short sequence: one U+FFFD
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate: each byte
        {"\xF0\x9F\x98\x80\xF0\x9F", "\xF0\x9F\x98\x80\xEF\xBF\xBD"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        vantrel::TextDecoder decoder(vantrel::charsetNamed("UTF-8"));
        EXPECT_EQ(decoder.decode(c.bytes), c.want) << c.bytes;
    }
}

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

TEST(UniqueLinks, ExactComparisonKeepsCaseVariants) {
    vantrel::UniqueLinks links(vantrel::UniqueLinks::Comparison::Exact);
    for (const char* address : {"http://h/a.jpg", "http://h/A.jpg", "http://h/a.jpg"}) {
        links.addSoon(address);
    }
    links.flush();
    EXPECT_EQ(links.toStrings(), (Links{"http://h/a.jpg", "http://h/A.jpg"}));
}

// One element each: which value thorough mode lists.
TEST(ThoroughLinks, PicksTheAddressEachRuleNames) {
    struct Case {
        std::string_view page;
        std::string_view want;  // relative to http://www.example.com/dir/; empty: nothing
    };
    const Case cases[] = {
        {R"~(<img src="a.jpg">)~", "a.jpg"},
        {R"~(<IMG SRC=a.jpg ALT=x>)~", "a.jpg"},
        {R"~(<img src='a b.jpg'>)~", "a%20b.jpg"},
        {R"~(<img src="p.gif" data-src="real.jpg">)~", "real.jpg"},
        {R"~(<img src="p.gif" data-lazy-src="" data-url="real.jpg">)~", "real.jpg"},
        {R"~(<img src="p.gif" data-hi-res-src="hi.jpg" data-original="orig.jpg">)~", "orig.jpg"},
        {R"~(<img src="p.gif" data-src="javascript:x()" data-full-src="full.jpg">)~", "full.jpg"},
        {R"~(<img srcset="s.jpg 300w, l.jpg 1200w, m.jpg 800w" src="s.jpg">)~", "l.jpg"},
        {R"~(<img srcset="one.jpg, two.jpg 2x, half.jpg 0.5x">)~", "two.jpg"},
        {R"~(<img srcset="x2.jpg 2x" data-srcset="w.jpg 100w">)~", "w.jpg"},
        {R"~(<img srcset="data:image/gif;base64,R0 9000w, ok.jpg 10w">)~", "ok.jpg"},
        {R"~(<img srcset="bad.jpg 0w" src="src.jpg">)~", "src.jpg"},
        {R"~(<img data-lazy-srcset="a.jpg 1x, b.jpg 3x">)~", "b.jpg"},
        {R"~(<img src="">)~", ""},
        {R"~(<img src="a.jpg?x=1&amp;y=2&#038;z=3">)~", "a.jpg?x=1&y=2&z=3"},
        {R"~(<img src="a.jpg" src="b.jpg">)~", "a.jpg"},
        {R"~(<image src="image.jpg">)~", "image.jpg"},
        {R"~(<picture><source srcset="p1.webp 1x, p2.webp 2x"><img src="p.jpg"></picture>)~",
         "p2.webp\np.jpg"},
        {R"~(<picture><source data-srcset="d.webp 640w"></picture><source srcset="no.jpg">)~",
         "d.webp"},
        {R"~(<a href="Full.JPEG?size=l#x"><img src="thumb.jpg"></a>)~",
         "Full.JPEG?size=l#x\nthumb.jpg"},
        {R"~(<a href="page.html">x</a><a href="photo.jpg.html">y</a><a href="i.Avif">z</a>)~",
         "i.Avif"},
        {R"~(<meta property="og:image" content="og.jpg"><meta name="twitter:image" content="tw.jpg">)~",
         "og.jpg\ntw.jpg"},
        {R"~(<meta name="og:image" content="no.jpg"><meta property="og:title" content="no2.jpg">)~",
         ""},
        {R"~(<link rel="shortcut image_src" href="l.jpg"><link rel="icon" href="no.png">)~",
         "l.jpg"},
        {R"~(<input type="Image" src="b.png"><input type="text" src="no.png">)~", "b.png"},
        {R"~(<video poster="poster.jpg"><source src="no.mp4"></video>)~", "poster.jpg"},
        {R"~(<svg><image href="h.png"/><image xlink:href="x.png"/></svg>)~", "h.png\nx.png"},
        {R"~(<div style="background: #fff url(bg.png)">x</div>)~", "bg.png"},
        {R"~(<img src="own.jpg" style="background-image:url(bg.png)">)~", "own.jpg\nbg.png"},
        {R"~(<style>.a{background:url(s1.png)} .b{background-image:url("s2.png")}</style>)~",
         "s1.png\ns2.png"},
    };
    const std::string prefix = "http://www.example.com/dir/";
    for (const auto& c : cases) {
        std::string got;
        for (const auto& link : thorough(c.page)) {
            if (!got.empty()) got += '\n';
            got += link.starts_with(prefix) ? link.substr(prefix.size()) : link;
        }
        EXPECT_EQ(got, c.want) << c.page;
    }
}

// Markup that hides tags: nothing inside is listed, and the scan goes on right after it.
TEST(ThoroughLinks, SkipsCommentsAndRawText) {
    const std::string_view hidden[] = {
        R"~(<!-- <img src="no.jpg"> -->)~",
        R"~(<!-- a -- b --!>)~",
        R"~(<? <img src="no.jpg"> >)~",
        R"~(<!DOCTYPE html>)~",
        R"~(</ <img src="no.jpg"> >)~",
        R"~(<![CDATA[ <img src="no.jpg"> ]]>)~",  // in HTML a bogus comment up to the first ">"
        R"~(<script>document.write('<img src="no.jpg">')</script>)~",
        R"~(<script><!-- '<script>' '<img src="no.jpg">' '</script>' --></script>)~",
        R"~(<SCRIPT type=x>if (a<b) '</scriptx>'</SCRIPT >)~",
        R"~(<style>p:before{content:"<img src=no.jpg>"}</style>)~",
        R"~(<textarea><img src="no.jpg"></textarea>)~",
        R"~(<title><img src="no.jpg"></title>)~",
        R"~(<xmp><img src="no.jpg"></xmp>)~",
        R"~(<iframe><img src="no.jpg"></iframe>)~",
        R"~(<noembed><img src="no.jpg"></noembed>)~",
        R"~(<noframes><img src="no.jpg"></noframes>)~",
        R"~(<img alt="<img src=no.jpg>" title='>'>)~",
    };
    for (const std::string_view markup : hidden) {
        const std::string page = std::string(markup) + R"~(<img src="after.jpg">)~";
        EXPECT_EQ(thorough(page), Links{"http://www.example.com/dir/after.jpg"}) << markup;
    }
    // noscript is markup: lazy loaders put the real picture there.
    EXPECT_EQ(thorough(R"~(<noscript><img src="real.jpg"></noscript>)~"),
              Links{"http://www.example.com/dir/real.jpg"});
    // "<!-->" and "<!--->" are whole comments.
    EXPECT_EQ(thorough(R"~(<!--><img src="a.jpg"><!---><img src="b.jpg">)~").size(), 2u);
    // A tag or comment the page ends inside is no tag.
    for (const std::string_view cut : {R"~(<img src="a.jpg")~", R"~(<img src="a.jpg)~",
                                       R"~(<img src=a.jpg)~", "<!-- <img src=a.jpg>"}) {
        EXPECT_EQ(thorough(cut), Links{}) << cut;
    }
    // Plain text after <plaintext>.
    EXPECT_EQ(thorough(R"~(<plaintext><img src="no.jpg"></plaintext>)~"), Links{});
}

TEST(ThoroughLinks, SvgAndMathContent) {
    struct Case {
        std::string_view page, want;
    };
    const Case cases[] = {
        // An <img> ends SVG content; an <image> after it is an HTML img without src.
        {R"~(<svg><g><img src="a.jpg"><image href="no.png"/></g></svg>)~", "a.jpg"},
        // SVG's style and title hold markup, not raw text.
        {R"~(<svg><title>t</title><style>.x{background:url(s.png)}</style></svg><img src="b.jpg">)~",
         "s.png\nb.jpg"},
        {R"~(<svg><foreignObject><img src="f.jpg"></foreignObject></svg>)~", "f.jpg"},
        {R"~(<svg><![CDATA[ <img src="no.jpg"> ]]></svg><img src="c.jpg">)~", "c.jpg"},
        {R"~(<svg/><img src="d.jpg">)~", "d.jpg"},
        {R"~(<math><mi><img src="m.jpg"></mi></math>)~", "m.jpg"},
    };
    const std::string prefix = "http://www.example.com/dir/";
    for (const auto& c : cases) {
        std::string got;
        for (const auto& link : thorough(c.page)) {
            if (!got.empty()) got += '\n';
            got += link.substr(prefix.size());
        }
        EXPECT_EQ(got, c.want) << c.page;
    }
}

TEST(ThoroughLinks, ResolvesAgainstTheFirstBaseWhereverItStands) {
    // The og:image before <base> resolves against the base too; the second <base> plays no part.
    const std::string page = R"~(<meta property="og:image" content="og.jpg">)~"
                             R"~(<base href="//static.example.net/assets/"><base href="/other/">)~"
                             R"~(<img src="a.jpg"><img src="/b.jpg">)~";
    EXPECT_EQ(thorough(page),
              (Links{"http://static.example.net/assets/og.jpg",
                     "http://static.example.net/assets/a.jpg", "http://static.example.net/b.jpg"}));
    // A base that names no place leaves the page's own address.
    EXPECT_EQ(thorough(R"~(<base href="javascript:x"><img src="a.jpg">)~"),
              Links{"http://www.example.com/dir/a.jpg"});
    // Without a usable page address only absolute values are listed.
    EXPECT_EQ(
        thorough(R"~(<img src="a.jpg"><img src="http://h.example/b.jpg">)~", "not an address"),
        Links{"http://h.example/b.jpg"});
}

TEST(ThoroughLinks, DuplicatesIgnoreOnlySchemeAndHostCase) {
    const std::string page = R"~(<img src="a.jpg"><img src="HTTP://WWW.EXAMPLE.COM/dir/a.jpg">)~"
                             R"~(<img src="A.jpg"><img src="./a.jpg"><a href="a.jpg">x</a>)~";
    EXPECT_EQ(thorough(page),
              (Links{"http://www.example.com/dir/a.jpg", "http://www.example.com/dir/A.jpg"}));
}

// Deep nesting neither exhausts the stack nor grows a table without end; the scan goes on.
TEST(ThoroughLinks, HostileNestingStaysBounded) {
    const std::string deepCss = "<style>.a{background:url(" + std::string(1'000'000, '(') +
                                "</style><img src=\"after-css.jpg\">";
    EXPECT_EQ(thorough(deepCss), Links{"http://www.example.com/dir/after-css.jpg"});
    std::string deepSvg = "<svg>";
    for (int i = 0; i < 200'000; ++i) deepSvg += "<g>";
    deepSvg += "<image href=\"deep.png\"/><img src=\"after-svg.jpg\">";
    EXPECT_EQ(thorough(deepSvg), (Links{"http://www.example.com/dir/deep.png",
                                        "http://www.example.com/dir/after-svg.jpg"}));
}

// The user's password is sent to the page's host, never copied into the listed addresses.
TEST(ThoroughLinks, PageAddressUserInfoStaysOut) {
    EXPECT_EQ(thorough(R"~(<img src="a.jpg">)~", "http://user:secret@h.example/d/p.html"),
              Links{"http://h.example/d/a.jpg"});
}

}  // namespace

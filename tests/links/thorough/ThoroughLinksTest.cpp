#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "links/thorough/ThoroughLinks.h"

#include "links/thorough/LinkOrigin.h"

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
        // A query is written in the page's own set, the path in UTF-8.
        {"GBK", "<meta charset=gbk><img src=\"/p/a.jpg?t=\xC6\xE6\xCE\xC5\">",
         "http://www.example.com/p/a.jpg?t=%C6%E6%CE%C5"},
        {"GBK", "<img src=\"\xCD\xBC.jpg?t=\xC6\xE6&amp;u=1#\xC6\xE6\">",
         "http://www.example.com/dir/%E5%9B%BE.jpg?t=%C6%E6&u=1#%E5%A5%87"},
        {"GBK", "<style>.x{background:url(b.jpg?\xC6\xE6)}</style><p class=x>",
         "http://www.example.com/dir/b.jpg?%C6%E6"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(thorough(c.page, kPage, c.charset), Links{std::string(c.want)}) << c.charset;
    }
}

// Each address's position carries the element and attribute (or script) that named it.
TEST(ThoroughLinks, TellsWhereEachAddressCameFrom) {
    const std::string_view page =
        R"~(<img src=a.jpg data-src=l.jpg><img srcset="s.jpg 2x"><a href=b.png>b</a>)~"
        R"~(<meta property=og:image content=o.jpg><p style="background:url(st.jpg)">)~"
        R"~(<style>p{background:url(sh.jpg)}</style><td background=t.jpg>)~"
        R"~(<script type=application/ld+json>{"image":"https://c.example/j"}</script>)~"
        R"~(<script>u="https://c.example/s.jpg"</script>)~";
    const vantrel::UniqueLinks links =
        vantrel::scanThoroughImageLinks(kPage, page, vantrel::charsetNamed("UTF-8"));
    std::string got;
    for (std::size_t i = 0; i < links.size(); ++i) {
        got += vantrel::originName(vantrel::originOf(links.positionOf(i))) + " @" +
               std::to_string(vantrel::positionWithoutOrigin(links.positionOf(i))) + "\n";
    }
    EXPECT_EQ(got,
              "img data-src @1\nimg srcset @31\na href @54\nmeta og:image @73\n"
              "style attribute @111\ntd background @185\nstyle @145\njson-ld @206\n"
              "script @279\n");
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
        {R"~(<img src="p.gif" data-hi-res-src="hi.jpg" data-original="orig.jpg">)~", "hi.jpg"},
        {R"~(<img src="p.gif" data-src="javascript:x()" data-full-src="full.jpg">)~", "full.jpg"},
        {R"~(<img srcset="s.jpg 300w, l.jpg 1200w, m.jpg 800w" src="s.jpg">)~", "l.jpg"},
        {R"~(<img srcset="one.jpg, two.jpg 2x, half.jpg 0.5x">)~", "two.jpg"},
        {R"~(<img srcset="x2.jpg 2x" data-srcset="w.jpg 100w">)~", "w.jpg"},
        {R"~(<img srcset="data:image/gif;base64,R0 9000w, ok.jpg 10w">)~", "ok.jpg"},
        {R"~(<img srcset="bad.jpg 0w" src="src.jpg">)~", "src.jpg"},
        {R"~(<img data-lazy-srcset="a.jpg 1x, b.jpg 3x">)~", "b.jpg"},
        // Full-size attributes before lazy ones, lazy ones before srcset, srcset before src;
        // a data: value or another scheme than http(s) counts as absent.
        {R"~(<img src="s.jpg" data-a-hires="h.jpg" data-old-hires="o.jpg">)~", "o.jpg"},
        {R"~(<img src="s.jpg" data-src="l.jpg" data-zoom-image="z.jpg">)~", "z.jpg"},
        {R"~(<img src="none.gif" file="f.jpg" zoomfile="z.jpg">)~", "z.jpg"},
        {R"~(<img src="s.jpg" data-large-file="l.jpg" data-orig-file="o.jpg">)~", "o.jpg"},
        {R"~(<img src="s.jpg" bpic="b.jpg">)~", "b.jpg"},
        {R"~(<img src="s.jpg" data-actualsrc="a.jpg">)~", "a.jpg"},
        {R"~(<img src="s.jpg" data-croporisrc="c.jpg" data-src="d.jpg">)~", "c.jpg"},
        {R"~(<img src="s.jpg" data-original-url="o.jpg">)~", "o.jpg"},
        {R"~(<img src="s.jpg" data-ks-lazyload="k.jpg">)~", "k.jpg"},
        {R"~(<img src="s.jpg" data-lazyload="k.jpg">)~", "k.jpg"},
        {R"~(<img src="s.jpg" data-mcesrc="m.jpg">)~", "m.jpg"},
        {R"~(<img src="s.jpg" data-product-hdimage-source="hd.jpg">)~", "hd.jpg"},
        {R"~(<img src="s.jpg" data-srclarge="l.jpg" data-high-dpi="h.jpg">)~", "h.jpg"},
        {R"~(<img src="s.jpg" data-src-set="a.jpg 100w, b.jpg 900w">)~", "b.jpg"},
        {R"~(<img srcset="w.jpg 900w" data-src="lazy.jpg">)~", "lazy.jpg"},
        {R"~(<img src="s.jpg" data-old-hires="data:image/gif;base64,R0" data-src="d.jpg">)~",
         "d.jpg"},
        {R"~(<img src="file:///etc/passwd.jpg">)~", ""},
        {R"~(<img src="vbscript:x.gif">)~", ""},
        {R"~(<a href="ftp://h.example/a.jpg">x</a>)~", ""},
        // The background attribute that browsers still show, and only there.
        {R"~(<body background="bg.jpg"><table background="t.jpg"><tr><td background="d.jpg">)~",
         "bg.jpg\nt.jpg\nd.jpg"},
        {R"~(<div background="no.jpg">)~", ""},
        // A <style> background where its rule can match an element and its @media holds.
        {R"~(<style>#top{background:url(i.png)} .gone{background:url(g.png)}</style><p id=top>)~",
         "i.png"},
        {R"~(<p class="a b" data-x><style>p.a.b[data-x]{background:url(m.png)}</style>)~", "m.png"},
        {R"~(<style>ul > li.c:hover{background:url(h.png)} li.c::before{background:url(b.png)}</style><li class=c>)~",
         "b.png"},
        {R"~(<style>@media print{.c{background:url(p.png)}} @media (max-width:600px){.c{background:url(n.png)}} @media screen and (min-width:1200px){.c{background:url(w.png)}}</style><i class=c>)~",
         "w.png"},
        {R"~(<style>body{background:url(body.png)}</style><p>)~", "body.png"},
        // Scripts and structured data, after the markup.
        {R"~(<script type="application/ld+json">{"@graph":[{"image":["https://c.example/x"]},{"@type":"ImageObject","url":"https://c.example/o"}]}</script><img src=a.jpg>)~",
         "a.jpg\nhttps://c.example/x\nhttps://c.example/o"},
        {R"~(<script>var d={'hiRes':'https:\/\/c.example\/big.jpg',"u":"https:\u002F\u002Fc.example\u002Fu.png?x=1\u0026y=2"}</script>)~",
         "https://c.example/big.jpg\nhttps://c.example/u.png?x=1&y=2"},
        {R"~(<script id="__NEXT_DATA__" type="application/json">{"p":{"src":"https://c.example/i?fm=webp","html":"<img src=\"https://c.example/h.jpg\">"}}</script>)~",
         "https://c.example/i?fm=webp\nhttps://c.example/h.jpg"},
        {R"~(<img src="https://c.example/a.jpg"><script>x="https://C.EXAMPLE:443/a.jpg"; y="https://c.example/favicon.png"; z="https://c.example/page.html"</script>)~",
         "https://c.example/a.jpg"},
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
        {R"~(<style>.a{background:url(s1.png)} .b{background-image:url("s2.png")}</style><p class="a b">)~",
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
        {R"~(<svg><title>t</title><style>.x{background:url(s.png)}</style></svg><img class="x" src="b.jpg">)~",
         "b.jpg\ns.png"},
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

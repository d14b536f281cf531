#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "links/GetLinks.h"
#include "links/scan/PageBase.h"
#include "tests/support/PieceScan.h"
#include "tests/support/SupportedKernels.h"

namespace {

using Links = std::vector<std::string>;

TEST(PageBase, DirectoryAndSiteRoot) {
    struct Case {
        std::string_view address, directory, siteRoot;
    };
    const Case cases[] = {
        {"abcd://host/dir/page.html", "abcd://host/dir/", "abcd://host/"},
        {"abcd://host", "abcd://host/", "abcd://host/"},
        {"abcd://host/dir/", "abcd://host/dir/", "abcd://host/"},
        {"abcd://host/show?u=a/b", "abcd://host/", "abcd://host/"},
        {"abcd://host?x=a/b", "abcd://host/", "abcd://host/"},
        {"abcd://host/d/p#part/x", "abcd://host/d/", "abcd://host/"},
        {"abcd://h/p", "abcd://h/", "abcd://h/"},
        {"abc://h/d/p", "abc://h/d/", "abc://h/"},
        {"abcdefgh", "", ""},
        {"ab://h/x", "", ""},
        {"host.example/dir/page", "host.example/dir/", "host.example/"},
        {"www.example.com", "www.example.com/", "www.example.com/"},
        {"abcdefgh/x?y/z", "abcdefgh/", "abcdefgh/"},
    };
    for (const auto& c : cases) {
        const vantrel::PageBase base = vantrel::pageBaseOf(c.address);
        EXPECT_EQ(base.directory, c.directory) << c.address;
        EXPECT_EQ(base.siteRoot, c.siteRoot) << c.address;
    }
}

TEST(ExtractImageLinks, CutsFiltersAndResolvesValues) {
    const std::string address = "abcd://host/dir/page.html";
    const std::string longTail(150, 'z');
    struct Case {
        std::string afterSrc, want;  // want empty: nothing listed
    };
    const Case cases[] = {
        {R"("img/a.gif")", "abcd://host/dir/img/a.gif"},
        {R"("a.gif")", ""},
        {R"("/img/a.gif")", "abcd://host/img/a.gif"},
        {R"('abcd://cdn/x.jpg')", "abcd://cdn/x.jpg"},
        {"img/a.gif ", "abcd://host/dir/img/a.gif"},
        {"abcd://cdn/pic.jpg>", "abcd://cdn/pic.jpg"},
        {R"( "img/a.gif")", "abcd://host/dir/img/a.gif"},
        {"  \"a/bcd.gif\"", "abcd://host/dir/a/bcd.gif"},
        {"\n\t\"img/a.gif\"", "abcd://host/dir/img/a.gif"},
        {R"(\"img/a.gif\")", "abcd://host/dir/img/a.gif"},
        {R"("//cdn/x.jpg")", "abcd://cdn/x.jpg"},
        {R"("../up/b.png")", "abcd://host/dir/../up/b.png"},
        {R"("images/pic.jpg#top")", "abcd://host/dir/images/pic.jpg"},
        {R"("my pic.jpg")", ""},
        {R"x("JavaScript:show(1)")x", ""},
        {R"("go.asp?to=MAILTO:x")", ""},
        {R"("view.asp?u=abcd://x/y.jpg")", "view.asp?u=abcd://x/y.jpg"},
        {R"("a:b/x:y://cdn/z.jpg")", "a:b/x:y://cdn/z.jpg"},
        {R"("pics/ends.jpg:")", "abcd://host/dir/pics/ends.jpg:"},
        {"\"/" + longTail + "\"", "abcd://host/" + longTail},
        {R"("O'Neil.jpg")", "abcd://host/dir/O'Neil.jpg"},
        {R"('Neil"O.jpg')", ""},
        {"longername'x.gif", "abcd://host/dir/longername"},
        {R"("data:image/png;base64,AAAA")", ""},
        {R"("DATA:image/gif;base64,R0lG")", ""},
        {R"("pics/xdata:y.jpg")", "abcd://host/dir/pics/xdata:y.jpg"},
        {R"("pics/mailto.jpg")", "abcd://host/dir/pics/mailto.jpg"},
        {R"("p:/javascriptx:y.gif")", "abcd://host/dir/p:/javascriptx:y.gif"},
        {R"("abcd://x/mAiLtO:y.jpg")", ""},
        {R"("a:b:javaSCRIPT:y.gif")", ""},
        {R"("pic\ture.gif")", "abcd://host/dir/pic\\ture.gif"},
        {"\"\xE5\x9B\xBE\xE7\x89\x87.jpg\"", "abcd://host/dir/\xE5\x9B\xBE\xE7\x89\x87.jpg"},
        // A second quote before any value byte ends an empty value; the next attribute is no
        // picture.
        {R"("" data-fallback-src="pics/x.jpg")", ""},
        {R"('' data-fallback-src="pics/x.jpg")", ""},
        {R"(" " data-fallback-src="pics/x.jpg")", ""},
        {R"(\"\" data-fallback-src=\"pics/x.jpg\")", ""},
        {R"("" + encodeURI(t) + "")", ""},
        {R"( "'pics/x.jpg'")", ""},
    };
    for (const auto& c : cases) {
        const std::string page = "<p><img alt=x src=" + c.afterSrc + " border=0></p>";
        const Links want = c.want.empty() ? Links{} : Links{c.want};
        for (const vantrel::SearchKernel* kernel : vantrel::test::supportedKernels()) {
            EXPECT_EQ(vantrel::scanImageLinks(address, page, *kernel).toStrings(), want)
                << kernel->name << ": src=" << c.afterSrc;
        }
    }
}

// Every byte value, inside a long value (cut a vector at a time) and near the page's end (cut
// byte by byte), with every kernel: it ends the value exactly when the byte table says so.
TEST(ExtractImageLinks, EveryByteEndsValuesAsItsClassSays) {
    const std::string address = "abcd://host/dir/page.html";
    // Longer than the widest vector, so that each kernel meets the byte in its vector loop.
    const std::string run(70, 'a');
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        const bool ends = b <= 0x21 || b == '#' || b == '<' || b == '>' || b == '`' || b == 0xFF;
        const bool quote = b == '"' || b == '\'';
        struct Case {
            std::string page, whole;
            bool stops;
        };
        const Case cases[] = {
            {"<img src=\"" + run + byte + run + "\" border=0>", run + byte + run, ends || b == '"'},
            {"<img src=" + run + byte + "a", run + byte + "a", ends || quote},
        };
        for (const auto& c : cases) {
            const std::string want = "abcd://host/dir/" + (c.stops ? run : c.whole);
            for (const vantrel::SearchKernel* kernel : vantrel::test::supportedKernels()) {
                EXPECT_EQ(vantrel::scanImageLinks(address, c.page, *kernel).toStrings(),
                          Links{want})
                    << kernel->name << ": byte 0x" << std::hex << b << " in " << c.page;
            }
        }
    }
}

TEST(ExtractImageLinks, ScansPages) {
    const std::string address = "abcd://host/dir/page.html";
    struct Case {
        std::string_view name, page;
        Links want;
    };
    const Case cases[] = {
        {"capital tag and attribute",
         R"(<IMG SRC="pics/one.gif"><Img Src="pics/two.gif">)",
         {"abcd://host/dir/pics/one.gif", "abcd://host/dir/pics/two.gif"}},
        {"first appearance order and case, duplicates dropped",
         R"(<img src="b/Second.png"><img src="a/first.png"><img src="B/SECOND.PNG">)",
         {"abcd://host/dir/b/Second.png", "abcd://host/dir/a/first.png"}},
        {"duplicate after resolution",
         R"(<img src="/dir/x/y.gif"><img src="x/y.gif">)",
         {"abcd://host/dir/x/y.gif"}},
        {"img without src takes the next src=",
         R"(<img alt="none"><script src="scripts/app.js"></script><img src="pics/3.gif">)",
         {"abcd://host/dir/scripts/app.js", "abcd://host/dir/pics/3.gif"}},
        {"data-src wins over a later src",
         R"(<img data-src="lazy/real.jpg" src="placeholder.gif">)",
         {"abcd://host/dir/lazy/real.jpg"}},
        {"no img at all", R"(<script src="scripts/app.js"></script>)", {}},
        {"page ends after src=", "<img src=", {}},
        {"page ends one byte after src=", "<img src=\"", {}},
        {"unterminated value runs to the end",
         R"(<img src="pics/unterminated.jpg)",
         {"abcd://host/dir/pics/unterminated.jpg"}},
        {"value ending at the next tag",
         "<img src=pics/photo.jpg<img src=pics/other.jpg>",
         {"abcd://host/dir/pics/photo.jpg", "abcd://host/dir/pics/other.jpg"}},
        {"the scan goes on after an empty value",
         R"(<img src="" data-src="lazy/a.jpg"><img src=''><IMG SRC="pics/next.gif">)",
         {"abcd://host/dir/pics/next.gif"}},
        {"empty page", "", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vantrel::scanImageLinks(address, c.page).toStrings(), c.want) << c.name;
        // Read a few bytes at a time, every tag, attribute and value is cut somewhere.
        for (const std::size_t piece : {1, 2, 3, 5}) {
            EXPECT_EQ(vantrel::test::scanInPieces(address, c.page, piece).toStrings(), c.want)
                << c.name << " in pieces of " << piece;
        }
    }
}

TEST(ExtractImageLinks, ShortPageAddressKeepsValuesAsCut) {
    EXPECT_EQ(vantrel::scanImageLinks(
                  "abc", R"(<img src="pics/a.gif"><img src="/pics/b.gif"><img src="//cdn/x.jpg">)")
                  .toStrings(),
              (Links{"pics/a.gif", "pics/b.gif", "/cdn/x.jpg"}));
    // Without "://" in the page address, "//" values stay rooted at the site.
    EXPECT_EQ(
        vantrel::scanImageLinks("host.example/dir/page", R"(<img src="//cdn/x.jpg">)").toStrings(),
        (Links{"host.example//cdn/x.jpg"}));
}

}  // namespace

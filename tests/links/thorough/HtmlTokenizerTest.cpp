#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "links/charset/Charset.h"
#include "links/charset/TextDecoder.h"
#include "links/thorough/HtmlTokenizer.h"

namespace {

using vantrel::Attribute;
using vantrel::TagContent;

// Every tag the tokenizer hands out, one a line: "/" for an end tag, the name as written, "@svg"
// or "@math" for foreign content, "/>" when self-closing, the kept attributes in the order of
// Attribute with their raw values, and any text in braces.
std::string tokens(std::string_view page) {
    vantrel::TextDecoder decoder(vantrel::charsetNamed("UTF-8"));
    vantrel::HtmlTokenizer tokenizer(page, decoder);
    vantrel::Tag tag;
    std::string out;
    while (tokenizer.next(tag)) {
        if (!out.empty()) out += '\n';
        out += tag.end ? "/" : "";
        out += tag.name;
        if (tag.end) continue;
        if (tag.content == TagContent::Svg) out += "@svg";
        if (tag.content == TagContent::MathMl) out += "@math";
        if (tag.selfClosing) out += "/>";
        for (int a = 0; a < vantrel::kAttributeCount; ++a) {
            const auto attribute = static_cast<Attribute>(a);
            if (!tag.has(attribute)) continue;
            out += ' ';
            out += vantrel::kAttributeNames[a];
            out += '=';
            out += tag.values[a];
        }
        if (tag.text.empty()) continue;
        out += '{';
        out += tag.text;
        out += '}';
    }
    return out;
}

TEST(HtmlTokenizer, ReadsTagsAndAttributes) {
    struct Case {
        std::string_view page, want;
    };
    const Case cases[] = {
        {"text <p>x</p>", "p\n/p"},
        {"<IMG SRC=a.jpg Alt=x>", "IMG src=a.jpg"},
        {"<img src = 'a b.jpg' title=\"t\" srcset=\"x 2x\">", "img src=a b.jpg srcset=x 2x"},
        {"<img src=\"a.jpg\" SRC=\"b.jpg\">", "img src=a.jpg"},  // the first of a name counts
        {"<img src=\"a&amp;b.jpg\">", "img src=a&amp;b.jpg"},    // values stay raw
        {"<img src>", "img src="},
        {"<img/src='a.jpg'/>", "img/> src=a.jpg"},
        {"<img =src=a.jpg>", "img"},             // a leading "=" is part of the name
        {"<img src=a.jpg/>", "img src=a.jpg/"},  // an unquoted value takes the "/"
        {"<img\tsrc=a.jpg\ndata-src=b.jpg\fdata-lazy=c.jpg\rposter=d>",
         "img src=a.jpg data-src=b.jpg data-lazy=c.jpg poster=d"},
        {"</div class=x>", "/div"},
        {"a < b <3 <é>", ""},  // "<" not before a letter opens no tag
    };
    for (const auto& c : cases) EXPECT_EQ(tokens(c.page), c.want) << c.page;
}

TEST(HtmlTokenizer, SkipsMarkupThatIsNoTag) {
    struct Case {
        std::string_view page, want;
    };
    const Case cases[] = {
        {"<!-- <a> --><b>", "b"},
        {"<!-- a -- b --!><b>", "b"},
        {"<!--><a><!---><b>", "a\nb"},
        {"<!DOCTYPE html><b>", "b"},
        {"<?xml <a> ?><b>", "b"},
        {"</ <a> ><b>", "b"},
        {"<![CDATA[ <a> ]]><b>", "b"},  // in HTML a bogus comment up to the first ">"
        // a tag or comment that the page ends inside ends the page
        {"<b><img src=\"a.jpg\"", "b"},
        {"<b><img src=a.jpg", "b"},
        {"<b></img", "b"},
        {"<b><!-- <img>", "b"},
    };
    for (const auto& c : cases) EXPECT_EQ(tokens(c.page), c.want) << c.page;
}

TEST(HtmlTokenizer, TextOfElementsThatHoldNoMarkup) {
    struct Case {
        std::string_view page, want;
    };
    const Case cases[] = {
        {"<style>a<b>c</style><i>", "style{a<b>c}\n/style\ni"},
        {"<TITLE><b></Title ><i>", "TITLE{<b>}\n/Title\ni"},
        {"<textarea></textareax></textarea>", "textarea{</textareax>}\n/textarea"},
        {"<script>'</scr' + 'ipt>'</script>", "script{'</scr' + 'ipt>'}\n/script"},
        {"<script><!--<script></script>--></script><i>",
         "script{<!--<script></script>-->}\n/script\ni"},
        {"<script>x</script", "script{x</script}"},  // "</script" at the end is text
        {"<plaintext></plaintext><b>", "plaintext{</plaintext><b>}"},
        {"<noscript><img src=a.jpg></noscript>", "noscript\nimg src=a.jpg\n/noscript"},
    };
    for (const auto& c : cases) EXPECT_EQ(tokens(c.page), c.want) << c.page;
}

TEST(HtmlTokenizer, SvgAndMathMlContent) {
    struct Case {
        std::string_view page, want;
    };
    const Case cases[] = {
        // end tags that close a foreign element are not handed out
        {"<svg><image href=\"a.png\"/></svg><p>", "svg\nimage@svg/> href=a.png\np"},
        {"<svg><style>.a{}<g></g></style></svg>", "svg\nstyle@svg{.a{}}\ng@svg"},
        {"<svg><![CDATA[<a>]]><b>", "svg\nb"},  // <b> ends SVG content
        {"<svg><g><img src=a.jpg><image>", "svg\ng@svg\nimg src=a.jpg\nimage"},
        {"<svg><font><font color=red>", "svg\nfont@svg\nfont color=red"},
        {"<svg><foreignObject><img><image></foreignObject><image>",
         "svg\nforeignObject@svg\nimg\nimage\nimage@svg"},
        {"<svg><title><p></title>", "svg\ntitle@svg\np"},
        {"<svg/><image>", "svg/>\nimage"},
        {"<math><mi><img><mglyph></mi><mtext>", "math\nmi@math\nimg\nmglyph@math\nmtext@math"},
        {"<math><annotation-xml encoding=\"Text/HTML\"><image>",
         "math\nannotation-xml@math encoding=Text/HTML\nimage"},
        {"<math><annotation-xml encoding=\"x\"><image>",
         "math\nannotation-xml@math encoding=x\nimage@math"},
    };
    for (const auto& c : cases) EXPECT_EQ(tokens(c.page), c.want) << c.page;
}

TEST(HtmlTokenizer, ValueTextDecodesReferencesAndTheCharset) {
    struct Case {
        std::string_view charset, raw, want;
    };
    const Case cases[] = {
        {"UTF-8", "a.jpg", "a.jpg"},
        {"UTF-8", "a&amp;b&#x2F;c", "a&b/c"},
        {"windows-1252", "caf\xE9&eacute;", "caf\xC3\xA9\xC3\xA9"},
        {"GBK", "\xCD\xBC&lt;", "\xE5\x9B\xBE<"},
    };
    for (const auto& c : cases) {
        vantrel::TextDecoder decoder(vantrel::charsetNamed(c.charset));
        const vantrel::HtmlTokenizer tokenizer("", decoder);
        std::string buffer;
        EXPECT_EQ(tokenizer.valueText(c.raw, buffer), c.want) << c.charset << ": " << c.raw;
    }
}

}  // namespace

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "links/thorough/WebAddress.h"

namespace {

constexpr const char* kPage = "http://www.example.com/dir/page.html";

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

}  // namespace

#include "links/fullsize/FullSizeRules.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vantrel {
namespace {

struct Case {
    std::string_view rule, thumbnail, original;
};

// Thumbnails in the forms the rules' pages show, and the originals they name.
constexpr Case kCases[] = {
    {"WordPress",
     "http://fandom.wikia.com/wp-content/uploads/2016/09/birth-of-a-nation-400x225.jpg",
     "http://fandom.wikia.com/wp-content/uploads/2016/09/birth-of-a-nation.jpg"},
    {"WordPress", "https://a.org/wp-content/uploads/2023/08/favicon-150x150.png?v=3",
     "https://a.org/wp-content/uploads/2023/08/favicon.png?v=3"},
    {"WordPress", "https://a.org/wp-content/uploads/2014/04/Deep_Impact_HRI-1024x576.jpeg",
     "https://a.org/wp-content/uploads/2014/04/Deep_Impact_HRI.jpeg"},
    {"Blogger",
     "http://4.bp.blogspot.com/--J08yE71VEQ/Uqis2pXHs5I/AAAAAAAAbnM/WWMylqIIXHU/s500/m.jpg",
     "http://4.bp.blogspot.com/--J08yE71VEQ/Uqis2pXHs5I/AAAAAAAAbnM/WWMylqIIXHU/s1600/m.jpg"},
    {"Blogger",
     "https://lh5.googleusercontent.com/-IBDLtqPDdE4/VaDvj4_9T0I/AAAAAAAAK54/x/w200-h30/logo.png",
     "https://lh5.googleusercontent.com/-IBDLtqPDdE4/VaDvj4_9T0I/AAAAAAAAK54/x/s1600/logo.png"},
    {"Blogger", "https://1.bp.blogspot.com/-a/b/c/d/s400-c/x.jpg",
     "https://1.bp.blogspot.com/-a/b/c/d/s1600/x.jpg"},
    {"Google", "https://yt3.ggpht.com/ytc/AMLnZu8rre_1kTc05kqpP=s88-c-k-c0x00ffffff-no-rj",
     "https://yt3.ggpht.com/ytc/AMLnZu8rre_1kTc05kqpP=s1600"},
    {"Google", "https://lh3.googleusercontent.com/abcDEF=w320",
     "https://lh3.googleusercontent.com/abcDEF=s1600"},
    {"Flickr", "http://farm1.static.flickr.com/2/1418878_1e92283336_m.jpg",
     "http://farm1.static.flickr.com/2/1418878_1e92283336_b.jpg"},
    {"Flickr", "https://live.staticflickr.com/3909/15016757708_b0228be983.jpg",
     "https://live.staticflickr.com/3909/15016757708_b0228be983_b.jpg"},
    {"Flickr", "https://farm3.staticflickr.com/2843/72157639326167284_5789bed1bd_z.jpg",
     "https://farm3.staticflickr.com/2843/72157639326167284_5789bed1bd_b.jpg"},
    {"Shopify", "//cdn.shopify.com/s/files/1/2700/1230/products/Robot-5_1024x1024.jpg?v=1603742535",
     ""},  // no scheme: not an address the rules take
    {"Shopify",
     "https://cdn.shopify.com/s/files/1/2700/1230/products/Robot-5_100x100.jpg?v=1603742535",
     "https://cdn.shopify.com/s/files/1/2700/1230/products/Robot-5.jpg?v=1603742535"},
    {"Shopify", "https://cdn.shopify.com/s/files/1/products/a_x300.png",
     "https://cdn.shopify.com/s/files/1/products/a.png"},
    {"Amazon", "https://m.media-amazon.com/images/I/41QOic0w4AL._AC_.jpg",
     "https://m.media-amazon.com/images/I/41QOic0w4AL.jpg"},
    {"Amazon", "https://m.media-amazon.com/images/I/31Y-l4hLiAL._SL160_.jpg",
     "https://m.media-amazon.com/images/I/31Y-l4hLiAL.jpg"},
    {"Amazon", "https://images-na.ssl-images-amazon.com/images/I/81abc._AC_SX300_SY300_.jpg",
     "https://images-na.ssl-images-amazon.com/images/I/81abc.jpg"},
    {"Wikimedia",
     "https://upload.wikimedia.org/wikipedia/commons/thumb/9/90/Hackathon_2013.svg/"
     "250px-Hackathon_2013.svg.png",
     "https://upload.wikimedia.org/wikipedia/commons/9/90/Hackathon_2013.svg"},
    {"Wikimedia", "https://upload.wikimedia.org/wikipedia/en/thumb/a/ab/Cat.jpg/220px-Cat.jpg",
     "https://upload.wikimedia.org/wikipedia/en/a/ab/Cat.jpg"},
    {"Imgur", "https://i.imgur.com/NcxrA6Im.jpg", "https://i.imgur.com/NcxrA6I.jpg"},
    {"Imgur", "http://i.imgur.com/12345s.jpg", "http://i.imgur.com/12345.jpg"},
    {"Imgur", "https://i.imgur.com/NcxrA6I.jpg", ""},  // an original: seven characters
    {"Pinterest", "https://i.pinimg.com/236x/65/78/02/6578022f1d6de04c4756dcddb8db4e52.jpg",
     "https://i.pinimg.com/originals/65/78/02/6578022f1d6de04c4756dcddb8db4e52.jpg"},
    {"Pinterest", "https://i.pinimg.com/1200x/65/78/02/6578022f.jpg",
     "https://i.pinimg.com/originals/65/78/02/6578022f.jpg"},
    {"Tumblr", "http://36.media.tumblr.com/tumblr_o4qxa0n2BP1r6ec7zo1_500.jpg",
     "http://36.media.tumblr.com/tumblr_o4qxa0n2BP1r6ec7zo1_1280.jpg"},
    {"Tumblr",
     "http://36.media.tumblr.com/83099a60d4e0cbeeb30d90394e222878/"
     "tumblr_o4qxa0n2BP1r6ec7zo1_250.png",
     "http://36.media.tumblr.com/83099a60d4e0cbeeb30d90394e222878/"
     "tumblr_o4qxa0n2BP1r6ec7zo1_1280.png"},
    {"Weibo", "https://wx1.sinaimg.cn/orj360/001Lvb9uly8hpo00e1dkqj60jg0czgme02.jpg",
     "https://wx1.sinaimg.cn/large/001Lvb9uly8hpo00e1dkqj60jg0czgme02.jpg"},
    {"Weibo", "http://ww4.sinaimg.cn/mw690/77a2d531gw1f4u411ws3aj20m816fagg.jpg",
     "http://ww4.sinaimg.cn/large/77a2d531gw1f4u411ws3aj20m816fagg.jpg"},
    {"Weibo", "http://ww1.sinaimg.cn/thumb150/69917555gw1f6ggdghk28j20c87lbhdt.jpg",
     "http://ww1.sinaimg.cn/large/69917555gw1f6ggdghk28j20c87lbhdt.jpg"},
    {"Discuz!", "https://bbs.a.cn/data/attachment/forum/202001/01/120000abc.jpg.thumb.jpg",
     "https://bbs.a.cn/data/attachment/forum/202001/01/120000abc.jpg"},
    {"Qiniu imageView2",
     "https://www.021news.cn/public/ys/images/defaultpic.gif?imageView2/1/w/330/h/420/q/100",
     "https://www.021news.cn/public/ys/images/defaultpic.gif"},
    {"imageMogr2",
     "https://i.guancha.cn/bbs/2018/11/17/20181117141244668.jpg?imageMogr2/cut/585x585x52x29/"
     "thumbnail/200x200/format/jpg",
     "https://i.guancha.cn/bbs/2018/11/17/20181117141244668.jpg"},
    {"Alibaba Cloud OSS",
     "https://bbs-file.jiaxiao.pub/114/753133143275339776.jpeg?x-oss-process=image/"
     "resize,m_lfit,h_40",
     "https://bbs-file.jiaxiao.pub/114/753133143275339776.jpeg"},
    {"Style suffix", "https://i.guancha.cn/post/20190906190915887.png!playbpc",
     "https://i.guancha.cn/post/20190906190915887.png"},
    // Forms that look alike but are no thumbnails of these sites.
    {"", "http://images.sohu.com/cs/sms/ad/zhuanti/sms_kt_sex/051125_299x103.jpg", ""},
    {"", "https://example.org/uploads/photo-300x200.jpg", ""},
    {"", "https://example.org/s320/photo.jpg", ""},
    {"", "https://farm1.static.flickr.com/2/1418878_1e92283336_o.jpg", ""},
    {"", "https://i.pinimg.com/originals/65/78/02/6578022f.jpg", ""},
    {"", "https://wx1.sinaimg.cn/large/001Lvb9uly8hpo00e1dkqj60jg0czgme02.jpg", ""},
    {"", "https://a.cn/x.jpg?imageView=1", ""},
    {"", "https://m.media-amazon.com/images/I/41QOic0w4AL.jpg", ""},
};

TEST(FullSizeRules, EachFormRewrittenToItsOriginal) {
    for (const Case& c : kCases) {
        const auto guess = guessFullSize(c.thumbnail);
        if (c.original.empty()) {
            EXPECT_FALSE(guess.has_value()) << c.thumbnail << " -> " << guess->address;
            continue;
        }
        ASSERT_TRUE(guess.has_value()) << c.thumbnail;
        EXPECT_EQ(guess->address, c.original) << c.thumbnail;
        ASSERT_FALSE(guess->rules.empty()) << c.thumbnail;
        EXPECT_EQ(guess->rules.front(), c.rule) << c.thumbnail;
    }
}

TEST(FullSizeRules, EveryRuleHasACase) {
    std::set<std::string_view> covered;
    for (const Case& c : kCases) {
        if (!c.original.empty()) covered.insert(c.rule);
    }
    for (const FullSizeRule& rule : fullSizeRules())
        EXPECT_TRUE(covered.contains(rule.name)) << rule.name;
}

TEST(FullSizeRules, RulesChainAndLongAddressesAreLeftAlone) {
    // A Weibo thumbnail behind a processing suffix: both rules apply, in table order.
    const auto both = guessFullSize("https://wx1.sinaimg.cn/mw690/abc.jpg!style");
    ASSERT_TRUE(both.has_value());
    EXPECT_EQ(both->address, "https://wx1.sinaimg.cn/large/abc.jpg");
    EXPECT_EQ(both->rules.size(), 2u);

    const std::string longPath = "https://a.org/wp-content/uploads/" +
                                 std::string(kFullSizeMaxAddress, 'a') + "-300x200.jpg";
    EXPECT_FALSE(guessFullSize(longPath).has_value());
    // Just within the limit, a hostile run of characters still takes no time worth noticing.
    const std::string hostile =
        "https://i.imgur.com/" + std::string(kFullSizeMaxAddress - 40, '-') + "s.jpg";
    EXPECT_FALSE(guessFullSize(hostile).has_value());
}

}  // namespace
}  // namespace vantrel

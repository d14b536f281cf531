#include "links/fullsize/FullSizeRules.h"

#include <regex>

namespace vantrel {
namespace {

// Each row names the page or document that shows the form; pages under "corpus" are the saved
// pages of ../shared/corpus/audience. A rewritten address is only a candidate: the caller fetches
// it and keeps it only when it is at least as large as the thumbnail.
constexpr FullSizeRule kRules[] = {
    // corpus mercury/025.html: a srcset names birth-of-a-nation.jpg beside -400x225.jpg and
    // -800x450.jpg; corpus magic-html-article/145.html: -150x150.png under wp-content/uploads.
    {"WordPress",
     R"(^(https?://[^?#]*/wp-content/uploads/[^?#]*)-\d{2,5}x\d{2,5}(\.(?:jpe?g|png|gif|webp))((?:[?#].*)?)$)",
     "$1$2$3"},
    // caninfotech.com/blogger/about-hosted-image-urls, sneeit.com (Blogger image URL structure),
    // dodeeric.be/2013/02: /s1600/ is the original size (at most 1600 px), sNNN, wNNN, hNNN and
    // their -c crops are smaller copies.
    {"Blogger",
     R"(^(https?://[^/?#]*(?:\.bp\.blogspot\.com|\.googleusercontent\.com|\.ggpht\.com)/(?:[^?#]*/)?)[swh]\d{1,4}(?:-[a-z0-9-]*)?(/[^/?#]+)$)",
     "$1s1600$2"},
    // corpus mercury/238.html: ggpht.com/...=s88-c-k-c0x00ffffff-no-rj, the same size options
    // after an = (the Blogger pages above).
    {"Google",
     R"(^(https?://[^/?#]*(?:\.googleusercontent\.com|\.ggpht\.com)/[^=?#]+)=[swh]\d{1,4}[^/?#]*$)",
     "$1=s1600"},
    // gist.github.com/nitinhayaran/f9c7dc07e15bf9111062 and Flickr's photo source URL page
    // (blog.csdn.net/wwj256/article/details/84665140): _s _q _t _m _n _w _z _c or no suffix share
    // the photo's secret with _b (1024 px); _h, _k and _o have secrets of their own.
    {"Flickr",
     R"(^(https?://(?:[a-z0-9-]+\.)*(?:staticflickr\.com|static\.flickr\.com)/(?:\d+/)+\d+_[0-9a-f]+)(?:_[sqtmnwzc])?\.jpg$)",
     "$1_b.jpg"},
    // corpus product/109.html: cdn.shopify.com/.../...-5_1024x1024.jpg?v=1603742535.
    {"Shopify",
     R"(^(https?://cdn\.shopify\.com/[^?#]*)_(?:\d{1,5}x\d{0,5}|x\d{1,5})(\.(?:jpe?g|png|gif|webp))((?:\?[^#]*)?)$)",
     "$1$2$3"},
    // corpus product/121.html: images/I/41QOic0w4AL._AC_.jpg; corpus mercury/223.html:
    // images/I/31Y-l4hLiAL._SL160_: the markers between the picture's id and its extension.
    {"Amazon",
     R"(^(https?://[^/?#]*(?:media-amazon\.com|ssl-images-amazon\.com)/images/I/[^./?#]+)(?:\._[A-Za-z0-9,_-]*_)+\.(jpe?g|png|gif)$)",
     "$1.$2"},
    // addshore.com/2026/03/fixing-wikimedia-commons-thumbnail-sized-on-my-blog: .../thumb/9/90/
    // NAME/250px-NAME.png is a thumbnail of .../9/90/NAME.
    {"Wikimedia",
     R"(^(https?://upload\.wikimedia\.org/[^?#]*?)/thumb(/[0-9a-f]/[0-9a-f]{2}/[^/?#]+)/[^/?#]*px-[^/?#]+$)",
     "$1$2"},
    // npmjs.com/package/imgur-thumbnails: 12345.jpg and its thumbnails 12345s.jpg, 12345b.jpg,
    // 12345m.jpg... (ids of 5 or 7 characters, then the size letter).
    {"Imgur",
     R"(^(https?://i\.imgur\.com/(?:[A-Za-z0-9]{7}|[A-Za-z0-9]{5}))[sbtmlh](\.(?:jpe?g|png|gif))$)",
     "$1$2"},
    // dodeeric.be/2017/11 (how images are handled in Pinterest): i.pinimg.com/170x/, /236x/,
    // /564x/ and /1200x/ are smaller copies of the full resolution picture under /originals/.
    {"Pinterest",
     R"(^(https?://i\.pinimg\.com/)\d{2,4}x(?:\d{1,4})?(/[0-9a-f]{2}/[0-9a-f]{2}/[0-9a-f]{2}/[^/?#]+)$)",
     "$1originals$2"},
    // exchangetuts.com/what-is-the-url-schema-of-tumblr-images-1639756028415962: sizes 75, 100,
    // 250, 400, 500 and 1280 of tumblr_ID_500.jpg; 1280 is the largest.
    {"Tumblr",
     R"(^(https?://[^/?#]*\.media\.tumblr\.com/(?:[0-9a-f]+/)?tumblr_[A-Za-z0-9]+)_(?:75sq|100|250|400|500|540|640)(\.(?:jpe?g|png|gif))$)",
     "$1_1280$2"},
    // corpus magic-html-forum/010.html: wx1.sinaimg.cn/orj360/...; github.com/litbear/userscript
    // (Weibo thumbnail to larger): square|thumbnail|mw690|bmiddle|thumb150|sq480|small -> large.
    {"Weibo",
     R"(^(https?://[a-z0-9]+\.sinaimg\.cn/)(?:thumb\d{2,4}|mw\d{2,4}|orj\d{2,4}|sq\d{2,4}|bmiddle|small|square|thumbnail|middle)(/[^/?#]+)$)",
     "$1large$2"},
    // github.com/ehomie-dev/ehomie_bbs template xiaoyupic.php: a Discuz! attachment's thumbnail is
    // its address with .thumb.jpg after it.
    {"Discuz!", R"(^(https?://[^?#]+\.(?:jpe?g|png|gif|bmp|webp))\.thumb\.jpg$)", "$1"},
    // developer.qiniu.com/dora/api/basic-processing-images-imageview2; corpus gne/067.html:
    // defaultpic.gif?imageView2/1/w/330/h/420/q/100.
    {"Qiniu imageView2", R"(^([^?#]+)\?imageView2/[^#]*$)", "$1"},
    // Qiniu's imageMogr2 (cnblogs.com/chongyao/p/6708606.html); corpus gne/025.html:
    // ...jpg?imageMogr2/cut/585x585x52x29/thumbnail/200x200/format/jpg.
    {"imageMogr2", R"(^([^?#]+)\?imageMogr2/[^#]*$)", "$1"},
    // alibabacloud.com/help/en/object-storage-service/latest/image-processing-overview; corpus
    // magic-html-forum/016.html: ...jpeg?x-oss-process=image/resize,m_lfit,h_40.
    {"Alibaba Cloud OSS", R"(^([^?#]+)\?x-oss-process=image/[^&#]*$)", "$1"},
    // corpus gne/025.html: i.guancha.cn/post/...png!playbpc, a style after a ! (Qiniu's styles,
    // segmentfault.com/q/1010000004294029).
    {"Style suffix", R"(^(https?://[^?#!]+\.(?:jpe?g|png|gif|webp|bmp))![A-Za-z0-9_-]{1,64}$)",
     "$1"},
};

struct CompiledRule {
    const FullSizeRule* rule;
    std::regex pattern;
};

const std::vector<CompiledRule>& compiledRules() {
    static const std::vector<CompiledRule> compiled = [] {
        std::vector<CompiledRule> rules;
        // libstdc++'s default matcher recurses once per character, which took over 512 KiB of
        // stack on a 2 KiB address; the polynomial one walks the address in a loop.
        for (const FullSizeRule& rule : kRules)
            rules.push_back({&rule, std::regex(rule.pattern.begin(), rule.pattern.end(),
                                               std::regex::ECMAScript | std::regex::icase |
                                                   std::regex_constants::__polynomial)});
        return rules;
    }();
    return compiled;
}

}  // namespace

std::span<const FullSizeRule> fullSizeRules() { return kRules; }

std::optional<FullSizeGuess> guessFullSize(std::string_view address) {
    if (address.size() > kFullSizeMaxAddress) return std::nullopt;
    FullSizeGuess guess{std::string(address), {}};
    for (const CompiledRule& rule : compiledRules()) {
        if (!std::regex_match(guess.address, rule.pattern)) continue;
        std::string rewritten =
            std::regex_replace(guess.address, rule.pattern, std::string(rule.rule->replacement));
        if (rewritten == guess.address) continue;
        guess.address = std::move(rewritten);
        guess.rules.push_back(rule.rule->name);
    }
    if (guess.rules.empty()) return std::nullopt;
    return guess;
}

}  // namespace vantrel

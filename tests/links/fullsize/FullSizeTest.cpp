#include "links/fullsize/FullSize.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include "links/fullsize/FullSizeRules.h"
#include "tests/support/PathServer.h"
#include "tests/support/PictureServer.h"

namespace vantrel {
namespace {

using test::ServedPath;
using test::testPictureBytes;

ServedPath picture(std::string_view file, std::string_view type = "image/jpeg") {
    return {testPictureBytes(file), "Content-Type: " + std::string(type) + "\r\n"};
}

// Thumbnails in the WordPress form (40x30); their originals, when there are any, in each way an
// original can fail to be one.
struct Case {
    std::string_view name;      // the thumbnail is /wp-content/uploads/NAME-40x30.jpg
    std::string_view original;  // what the server says is the original; "" for nothing
    bool upgraded;
};

TEST(FullSize, OnlyAProvenLargerOriginalReplacesItsThumbnail) {
    const Case cases[] = {
        {"larger", "rgb-64x48.png", true},     // a PNG behind a .jpg name is still a picture
        {"same", "baseline-40x30.jpg", true},  // as large is large enough
        {"smaller", "core-5x3.bmp", false},
        {"narrower", "lossless-31x7.webp", false},
        {"missing", "", false},   // 404
        {"html", "html", false},  // 200, but a page
        {"slow", "slow", false},  // times out
        {"huge", "huge", false},  // larger, but past the size cap
    };
    std::map<std::string, ServedPath> paths;
    for (const Case& c : cases) {
        const std::string base = "/wp-content/uploads/" + std::string(c.name);
        paths[base + "-40x30.jpg"] = picture("baseline-40x30.jpg");
        if (c.original == "html") {
            paths[base + ".jpg"] = {"<html>log in</html>", "Content-Type: text/html\r\n"};
        } else if (c.original == "slow") {
            paths[base + ".jpg"] = {"", "Content-Type: image/jpeg\r\n", "200 OK", true};
        } else if (c.original == "huge") {
            paths[base + ".jpg"] = picture("rgb-64x48.png", "image/png");
            paths[base + ".jpg"].body += std::string(10000, '\0');
        } else if (!c.original.empty()) {
            paths[base + ".jpg"] = picture(c.original, "image/png");
        }
    }
    // The thumbnail itself unknown: nothing to compare an original with.
    paths["/wp-content/uploads/lost.jpg"] = picture("rgb-64x48.png");
    test::PathServer server(paths);

    std::vector<std::string> addresses;
    for (const Case& c : cases)
        addresses.push_back(
            server.url("/wp-content/uploads/" + std::string(c.name) + "-40x30.jpg"));
    addresses.push_back(server.url("/wp-content/uploads/lost-40x30.jpg"));
    addresses.push_back(server.url("/no-rule.jpg"));

    PictureFetchOptions options;
    options.fetch.maxSeconds = 1;
    options.fetch.maxBytes = 4000;
    const auto choices = chooseFullSize(addresses, options);
    ASSERT_EQ(choices.size(), addresses.size());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const FullSizeChoice& choice = choices[i];
        EXPECT_EQ(choice.index, i);
        EXPECT_EQ(choice.upgraded(), cases[i].upgraded) << cases[i].name;
        if (cases[i].upgraded) {
            EXPECT_EQ(choice.thumbnail, addresses[i]) << cases[i].name;
            EXPECT_EQ(choice.address,
                      server.url("/wp-content/uploads/" + std::string(cases[i].name) + ".jpg"));
            EXPECT_EQ(choice.rules, std::vector<std::string_view>{"WordPress"});
        } else {
            EXPECT_EQ(choice.address, addresses[i]) << cases[i].name;
            EXPECT_EQ(choice.thumbnail, "") << cases[i].name;
            EXPECT_EQ(choice.header.width, 40u) << "the thumbnail's size: " << cases[i].name;
        }
    }
    EXPECT_EQ(choices[0].header, (PictureHeader{PictureType::Png, 64, 48}));
    EXPECT_FALSE(choices[std::size(cases)].upgraded()) << "a thumbnail that is not there";
    EXPECT_EQ(choices.back().address, addresses.back());
    EXPECT_EQ(server.requests("/no-rule.jpg"), 0) << "an address no rule rewrites is not fetched";
}

TEST(FullSize, AStoppedRunUpgradesNothing) {
    test::PathServer server({{"/wp-content/uploads/a-40x30.jpg", picture("baseline-40x30.jpg")},
                             {"/wp-content/uploads/a.jpg", picture("rgb-64x48.png")}});
    std::stop_source stop;
    stop.request_stop();
    PictureFetchOptions options;
    options.fetch.stop = stop.get_token();
    const auto choices = chooseFullSize({server.url("/wp-content/uploads/a-40x30.jpg")}, options);
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_FALSE(choices[0].upgraded());
}

// The rules run on the fetching threads of the window and the command line, whose stacks may be
// small (1 MiB on Windows): the longest addresses they take, in each rule's form, must not need
// more than a small part of one.
TEST(FullSizeRules, LongAddressesNeedLittleStack) {
    static bool done = false;
    const auto run = [](void*) -> void* {
        const std::string prefixes[] = {
            "https://a.org/wp-content/uploads/",  "https://upload.wikimedia.org/wikipedia/thumb/",
            "https://1.bp.blogspot.com/",         "https://cdn.shopify.com/",
            "https://lh3.googleusercontent.com/", "https://a.cn/"};
        for (const std::string& prefix : prefixes) {
            for (const std::string fill : {"a", "/", "a/", "%2F"}) {
                std::string address = prefix;
                while (address.size() + 40 < kFullSizeMaxAddress) address += fill;
                for (const std::string tail : {"-300x200.jpg", ".jpg?imageView2/1/w/2", ".jpg!s"})
                    guessFullSize(address + tail);
            }
        }
        done = true;
        return nullptr;
    };
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, std::size_t{256} << 10);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attributes, run, nullptr), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    EXPECT_TRUE(done);
}

}  // namespace
}  // namespace vantrel

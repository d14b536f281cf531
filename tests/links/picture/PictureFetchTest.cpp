#include "links/picture/PictureFetch.h"
#include "links/picture/PictureProblem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include "tests/support/PictureServer.h"

namespace vantrel {
namespace {

using test::PictureServer;

std::map<std::size_t, PictureOutcome> fetchAll(const std::vector<std::string>& addresses,
                                               const PictureFetchOptions& options = {}) {
    std::map<std::size_t, PictureOutcome> outcomes;
    fetchPictures(addresses, options, [&](PictureOutcome&& outcome) {
        EXPECT_FALSE(outcomes.contains(outcome.index)) << "reported twice: " << outcome.index;
        outcomes[outcome.index] = std::move(outcome);
    });
    EXPECT_EQ(outcomes.size(), addresses.size());
    return outcomes;
}

TEST(PictureFetch, EveryPictureWithItsSizeTypeAndBytes) {
    PictureServer server;
    std::vector<std::string> addresses;
    for (const auto& picture : test::kTestPictures)
        addresses.push_back(server.url("/p/" + std::string(picture.file)));
    PictureFetchOptions options;
    options.transfersPerHost = 3;  // fewer than the pictures: the rest wait their turn
    const auto outcomes = fetchAll(addresses, options);
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        const auto& picture = test::kTestPictures[i];
        const PictureOutcome& got = outcomes.at(i);
        EXPECT_TRUE(got.fetch.complete) << picture.file;
        EXPECT_EQ(got.fetch.httpStatus, 200) << picture.file;
        EXPECT_EQ(got.fetch.body, test::testPictureBytes(picture.file)) << picture.file;
        EXPECT_EQ(got.header, (PictureHeader{picture.type, picture.width, picture.height}))
            << picture.file;
        EXPECT_EQ(pictureProblem(got), "") << picture.file;
        EXPECT_FALSE(got.hotlinkProtected.has_value()) << picture.file;
    }
}

TEST(PictureFetch, FailuresSayWhy) {
    PictureServer server;
    PictureFetchOptions options;
    options.fetch.maxBytes = 100;
    options.fetch.maxSeconds = 1;
    struct Case {
        std::string address, want;
    };
    const Case cases[] = {
        {server.url("/p/missing.png"), "HTTP 404"},
        {server.url("/html/rgb-64x48.png"), "not a picture (text/html)"},
        {server.url("/p/rgb-64x48.png"), "larger than 100 bytes"},
        {server.url("/slow/rgb-64x48.png"), "timed out"},
        {"ftp://127.0.0.1/x.png", "only http:// and https:// addresses can be fetched"},
        {"http://127.0.0.1:" + std::to_string(test::unusedLoopbackPort()) + "/x.png", ""},
    };
    std::vector<std::string> addresses;
    for (const auto& c : cases) addresses.push_back(c.address);
    const auto outcomes = fetchAll(addresses, options);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string why = pictureProblem(outcomes.at(i));
        if (cases[i].want.empty()) {
            EXPECT_EQ(outcomes.at(i).fetch.problem, FetchProblem::Refused) << why;
        } else {
            EXPECT_EQ(why, cases[i].want) << cases[i].address;
        }
    }
    // A picture cut at the cap still shows its size: the header came first.
    EXPECT_EQ(outcomes.at(2).header.width, 64u);
}

TEST(PictureFetch, HotlinkCheckMarksPicturesAForumCannotShow) {
    PictureServer server;
    PictureFetchOptions options;
    options.foreignReferer = "https://forum.example/thread/1";
    struct Case {
        std::string path;
        std::optional<bool> want;
    };
    const Case cases[] = {
        {"/p/pal-21x13.gif", false},
        {"/hotlink/pal-21x13.gif", true},  // 403 to the forum
        {"/swap/rgb-64x48.png", true},     // other bytes to the forum
        {"/p/missing.gif", std::nullopt},  // no picture to protect
    };
    std::vector<std::string> addresses;
    for (const auto& c : cases) addresses.push_back(server.url(c.path));
    const auto outcomes = fetchAll(addresses, options);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(outcomes.at(i).hotlinkProtected, cases[i].want) << cases[i].path;
    }
    // The tile shows what a visitor without a Referer gets.
    EXPECT_EQ(outcomes.at(1).fetch.httpStatus, 200);
    EXPECT_EQ(outcomes.at(2).header.type, PictureType::Png);
    EXPECT_EQ(server.requests(), 8);
}

TEST(PictureFetch, StopReportsTheRestAsCancelledAtOnce) {
    PictureServer server;
    std::vector<std::string> addresses;
    for (int i = 0; i < 40; ++i) addresses.push_back(server.url("/slow/rgb-64x48.png"));
    addresses.push_back(server.url("/p/rgb-64x48.png"));
    std::stop_source stop;
    PictureFetchOptions options;
    options.fetch.stop = stop.get_token();
    options.transfersPerHost = 6;
    int mostAtOnce = 0;
    std::thread stopper([&] {
        // Stopped once a host's share runs at once, or after a generous while.
        for (int i = 0; i < 1000 && server.slowClients() < 6; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        mostAtOnce = server.slowClients();
        stop.request_stop();
    });
    const auto started = std::chrono::steady_clock::now();
    const auto outcomes = fetchAll(addresses, options);
    stopper.join();
    EXPECT_EQ(mostAtOnce, 6) << "a host's pictures came one after the other";
    // Generous: the slow pictures would never end without the stop.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    for (std::size_t i = 0; i < 40; ++i)
        EXPECT_EQ(outcomes.at(i).fetch.problem, FetchProblem::Cancelled) << i;
}

TEST(PictureFetch, WhatTheCallbackThrowsEndsTheFetch) {
    PictureServer server;
    const std::vector<std::string> addresses(5, server.url("/p/rgb-64x48.png"));
    int calls = 0;
    EXPECT_THROW(fetchPictures(addresses, {},
                               [&](PictureOutcome&&) {
                                   ++calls;
                                   throw std::runtime_error("full");
                               }),
                 std::runtime_error);
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace vantrel

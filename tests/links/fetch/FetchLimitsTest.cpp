#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include "links/fetch/FetchPage.h"
#include "tests/support/HostileResponses.h"
#include "tests/support/LoopbackHttpServer.h"

namespace {

using namespace std::chrono_literals;
using vantrel::FetchOptions;
using vantrel::FetchProblem;
using vantrel::FetchResult;
using vantrel::test::Connection;
using vantrel::test::LoopbackHttpServer;

using Respond = std::function<void(Connection&)>;

FetchResult fetchFrom(const Respond& respond, const FetchOptions& options = {},
                      std::string_view path = "/") {
    LoopbackHttpServer server([&](const std::string&, Connection& c) { respond(c); });
    return vantrel::fetchPage(server.url(path), options);
}

constexpr std::size_t kCap = std::size_t{4} << 20;

// Past the cap the transfer stops with the first cap bytes kept, however the bytes are encoded.
TEST(FetchLimits, CapStopsEndlessBodiesAndBombsKeepingTheFirstPart) {
    FetchOptions options;
    options.maxBytes = kCap;
    const std::string piece(65536, 'a');
    struct Case {
        const char* name;
        Respond respond;
        char fill;
    };
    const Case cases[] = {
        {"endless body", [&](Connection& c) { vantrel::test::sendEndlessBody(c, piece); }, 'a'},
        {"gzip bomb", [](Connection& c) { vantrel::test::sendGzipBomb(c, std::uint64_t{1} << 30); },
         '\0'},
        {"zstd bomb", [](Connection& c) { vantrel::test::sendZstdBomb(c, std::uint64_t{8} << 30); },
         '\0'},
    };
    for (const auto& c : cases) {
        // Kept in the result, and handed over piece by piece.
        std::string handed;
        FetchOptions streamed = options;
        streamed.bodyPieces = [&](std::size_t, std::string_view piece, std::string_view) {
            handed += piece;
        };
        for (const FetchOptions* asked : {&options, &streamed}) {
            const FetchResult result = fetchFrom(c.respond, *asked);
            const std::string& body = asked == &options ? result.body : handed;
            EXPECT_TRUE(result.opened) << c.name;
            EXPECT_FALSE(result.complete) << c.name;
            EXPECT_EQ(result.problem, FetchProblem::TooLarge) << c.name;
            EXPECT_NE(result.error.find("size limit"), std::string::npos) << result.error;
            EXPECT_EQ(result.bodySize, kCap) << c.name;
            ASSERT_EQ(body.size(), kCap) << c.name;
            EXPECT_EQ(body.find_first_not_of(c.fill), std::string::npos) << c.name;
        }
    }
}

// A body handed over as it arrives comes whole and in order, with the response's Content-Type,
// and the result keeps none of it; a reader that throws ends the fetch with its reason.
TEST(FetchLimits, BodyHandedOverPieceByPiece) {
    std::string body;
    for (int i = 0; body.size() < 300000; ++i) body += std::to_string(i) + ",";
    const Respond respond = [&](Connection& c) {
        c.send(LoopbackHttpServer::response("200 OK", body,
                                            "Content-Type: text/html; charset=gbk\r\n"));
    };
    std::string handed, contentType;
    FetchOptions options;
    options.bodyPieces = [&](std::size_t index, std::string_view piece, std::string_view type) {
        EXPECT_EQ(index, 0U);
        handed += piece;
        contentType = type;
    };
    const FetchResult result = fetchFrom(respond, options);
    EXPECT_TRUE(result.complete) << result.error;
    EXPECT_EQ(handed, body);
    EXPECT_EQ(result.bodySize, body.size());
    EXPECT_TRUE(result.body.empty());
    EXPECT_EQ(contentType, "text/html; charset=gbk");
    EXPECT_EQ(result.contentType, contentType);

    options.bodyPieces = [](std::size_t, std::string_view, std::string_view) {
        throw std::runtime_error("no room");
    };
    const FetchResult failed = fetchFrom(respond, options);
    EXPECT_FALSE(failed.complete);
    EXPECT_EQ(failed.problem, FetchProblem::Broken);
    EXPECT_EQ(failed.error, "the reader of the body failed");
}

TEST(FetchLimits, BodyOfExactlyTheCapIsWhole) {
    FetchOptions options;
    options.maxBytes = 100000;
    const std::string body(options.maxBytes, 'x');
    const FetchResult result = fetchFrom(
        [&](Connection& c) { c.send(LoopbackHttpServer::response("200 OK", body)); }, options);
    EXPECT_TRUE(result.complete) << result.error;
    EXPECT_EQ(result.problem, FetchProblem::None);
    EXPECT_EQ(result.body, body);
}

// The length a server announces sizes the body's first block, never past the cap: a length that
// lies changes nothing that is kept and reserves no more than the cap allows.
TEST(FetchLimits, AnnouncedLengthIsOnlyAHintWithinTheCap) {
    FetchOptions options;
    options.maxBytes = kCap;
    struct Case {
        const char* announced;
        std::size_t sent;
        bool complete;
    };
    const Case cases[] = {{"5000", 5000, true}, {"1099511627776", 3000, false}};
    for (const auto& c : cases) {
        const std::string body(c.sent, 'x');
        const FetchResult result = fetchFrom(
            [&](Connection& connection) {
                connection.send(std::string("HTTP/1.1 200 OK\r\nContent-Length: ") + c.announced +
                                "\r\nConnection: close\r\n\r\n" + body);
            },
            options);
        EXPECT_TRUE(result.opened) << c.announced;
        EXPECT_EQ(result.complete, c.complete) << c.announced << ": " << result.error;
        EXPECT_EQ(result.body, body) << c.announced;
        EXPECT_LE(result.body.capacity(), kCap) << c.announced;
    }
}

TEST(FetchLimits, TimeLimitEndsADripKeepingWhatArrived) {
    FetchOptions options;
    options.maxSeconds = 1;
    const std::string body(1000, 'd');
    const FetchResult result =
        fetchFrom([&](Connection& c) { vantrel::test::dripBody(c, body, 20ms); }, options);
    EXPECT_TRUE(result.opened);
    EXPECT_FALSE(result.complete);
    EXPECT_EQ(result.problem, FetchProblem::TimeLimit);
    EXPECT_FALSE(result.body.empty());
    EXPECT_LT(result.body.size(), body.size());
    EXPECT_EQ(result.body, body.substr(0, result.body.size()));
}

// A stop request from another thread ends a fetch that would otherwise run for minutes, and
// progress reports the bytes received and the announced length on the way.
TEST(FetchLimits, StopRequestEndsAFetchWhileItRuns) {
    const std::string body(1000, 'd');
    std::stop_source stop;
    std::atomic<std::uint64_t> received{0}, announced{0};
    FetchOptions options;
    options.stop = stop.get_token();
    options.progress = [&](std::uint64_t now, std::uint64_t total) {
        received = now;
        announced = total;
    };
    std::jthread canceller([&] {
        // Generous: the drip takes 100 s, so a stop that is not heard shows as a hang.
        for (int i = 0; i < 2000 && received < 5; ++i) std::this_thread::sleep_for(10ms);
        stop.request_stop();
    });
    const FetchResult result =
        fetchFrom([&](Connection& c) { vantrel::test::dripBody(c, body, 100ms); }, options);
    EXPECT_EQ(result.problem, FetchProblem::Cancelled);
    EXPECT_FALSE(result.complete);
    EXPECT_GE(received.load(), 5u);
    EXPECT_EQ(announced.load(), body.size() + 0u);

    const FetchResult before = fetchFrom([&](Connection& c) { c.stall(); }, options);
    EXPECT_EQ(before.problem, FetchProblem::Cancelled);
    EXPECT_FALSE(before.opened);
}

// Nothing thrown by the caller's progress report passes through libcurl.
TEST(FetchLimits, ThrowingProgressReportEndsTheFetchWithItsReason) {
    FetchOptions options;
    options.progress = [](std::uint64_t, std::uint64_t) { throw std::bad_alloc(); };
    const FetchResult result = fetchFrom(
        [](Connection& c) { c.send(LoopbackHttpServer::response("200 OK", "page")); }, options);
    EXPECT_EQ(result.problem, FetchProblem::OutOfMemory);
    EXPECT_FALSE(result.complete);
    EXPECT_EQ(result.error, "out of memory");
}

// libcurl refuses a header line past its limit as out of memory; that is the server's fault.
TEST(FetchLimits, HeaderLineTooLongIsAMalformedAnswer) {
    struct Case {
        const char* name;
        bool inStatusLine;
    };
    const Case cases[] = {{"header line", false}, {"status line", true}};
    for (const auto& c : cases) {
        const FetchResult result = fetchFrom([&](Connection& connection) {
            vantrel::test::sendLongHeaderLine(connection, std::size_t{1} << 20, c.inStatusLine);
        });
        EXPECT_EQ(result.problem, FetchProblem::MalformedAnswer) << c.name << ": " << result.error;
        EXPECT_EQ(result.error, "the server's answer is malformed: a header line is too long")
            << c.name;
        EXPECT_FALSE(result.opened) << c.name;
    }
}

TEST(FetchLimits, EachFailureHasItsReason) {
    FetchOptions quick;
    quick.stallSeconds = 1;
    const std::string refused =
        "http://127.0.0.1:" + std::to_string(vantrel::test::unusedLoopbackPort()) + "/";
    struct Case {
        const char* name;
        Respond respond;  // none: the address is fetched as it stands
        std::string address;
        FetchProblem problem;
        bool opened;
        long httpStatus;
    };
    const Case cases[] = {
        {"refused", {}, refused, FetchProblem::Refused, false, 0},
        {"not http", {}, "ftp://127.0.0.1/x", FetchProblem::NotWebAddress, false, 0},
        {"never answers", [](Connection& c) { c.stall(); }, "", FetchProblem::TimedOut, false, 0},
        {"stalls part-way",
         [](Connection& c) {
             c.send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc");
             c.stall();
         },
         "", FetchProblem::TimedOut, true, 200},
        {"drops part-way",
         [](Connection& c) { c.send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc"); }, "",
         FetchProblem::Broken, true, 200},
        {"redirect loop",
         [](Connection& c) {
             c.send(LoopbackHttpServer::response("302 Found", "", "Location: /\r\n"));
         },
         "", FetchProblem::TooManyRedirects, false, 0},
        {"redirect to a file",
         [](Connection& c) {
             c.send(
                 LoopbackHttpServer::response("302 Found", "", "Location: file:///etc/passwd\r\n"));
         },
         "", FetchProblem::BadAddress, false, 0},
        {"error status",
         [](Connection& c) { c.send(LoopbackHttpServer::response("404 Not Found", "gone")); }, "",
         FetchProblem::None, true, 404},
    };
    for (const auto& c : cases) {
        FetchResult result;
        if (c.respond) {
            result = fetchFrom(c.respond, quick);
        } else {
            result = vantrel::fetchPage(c.address, quick);
        }
        EXPECT_EQ(result.problem, c.problem) << c.name << ": " << result.error;
        EXPECT_EQ(result.opened, c.opened) << c.name;
        EXPECT_EQ(result.complete, c.problem == FetchProblem::None) << c.name;
        EXPECT_EQ(result.error.empty(), c.problem == FetchProblem::None) << c.name;
        EXPECT_EQ(result.httpStatus, c.httpStatus) << c.name;
    }
}

}  // namespace

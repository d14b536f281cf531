#include "links/fetch/curl/CurlTransferPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "links/fetch/TransportCommon.h"
#include "tests/support/LoopbackHttpServer.h"

namespace vantrel {
namespace {

using curl::PoolSettings;
using curl::PoolTransfer;
using test::Connection;
using test::LoopbackHttpServer;

// Names of 127.0.0.1 that libcurl reads alike and the pool counts as hosts of their own.
constexpr const char* kHostNames[] = {"127.0.0.1", "127.1", "2130706433", "0x7f000001"};

// Counts the connections open at once, in all and per host (the first part of the path), and
// the order requests arrive in. "/<host>/<n>" is answered after a while, "/<host>/stall" never.
// With `filled`, no answer goes before that many connections have been open at once (or a few
// seconds have passed), so that a loaded machine cannot keep the limits from being reached.
class CountingServer {
public:
    explicit CountingServer(int filled = 0)
        : m_filled(filled),
          m_server(
              [this](const std::string& head, Connection& connection) { serve(head, connection); },
              LoopbackHttpServer::Serving::Concurrently) {}

    std::string url(std::size_t host, const std::string& name) const {
        return "http://" + std::string(kHostNames[host]) + ":" + std::to_string(m_server.port()) +
               "/" + std::to_string(host) + "/" + name;
    }
    int mostAtOnce() const {
        const std::lock_guard lock(m_mutex);
        return m_most;
    }
    int mostAtOnce(std::size_t host) const {
        const std::lock_guard lock(m_mutex);
        return m_mostOf.contains(host) ? m_mostOf.at(host) : 0;
    }
    int open() const {
        const std::lock_guard lock(m_mutex);
        return m_open;
    }
    std::vector<std::string> arrivals() const {
        const std::lock_guard lock(m_mutex);
        return m_arrivals;
    }

private:
    void serve(const std::string& head, Connection& connection) {
        const std::size_t start = head.find(' ') + 1;
        const std::string path = head.substr(start, head.find(' ', start) - start);
        const std::size_t host = std::stoul(path.substr(1));
        {
            const std::lock_guard lock(m_mutex);
            m_most = std::max(m_most, ++m_open);
            m_mostOf[host] = std::max(m_mostOf[host], ++m_openOf[host]);
            m_arrivals.push_back(path);
        }
        m_reached.notify_all();
        if (path.ends_with("/stall")) {
            connection.stallWhileClientStays();
            close(host);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (m_filled > 0) {
                std::unique_lock lock(m_mutex);
                m_reached.wait_for(lock, std::chrono::seconds(5),
                                   [this] { return m_most >= m_filled; });
            }
            // Counted as closed before the answer goes: once the client has it, it may open
            // the next connection before this thread would get the lock again.
            close(host);
            connection.send(LoopbackHttpServer::response("200 OK", path));
        }
    }

    void close(std::size_t host) {
        const std::lock_guard lock(m_mutex);
        --m_openOf[host];
        --m_open;
    }

    const int m_filled;
    mutable std::mutex m_mutex;
    std::condition_variable m_reached;
    int m_open = 0, m_most = 0;
    std::map<std::size_t, int> m_openOf, m_mostOf;
    std::vector<std::string> m_arrivals;
    LoopbackHttpServer m_server;  // last: stopped before the counts go
};

struct Ended {
    std::vector<std::string> addresses;
    std::vector<FetchResult> results;
    std::vector<std::size_t> endOrder;
};

// Runs `addresses`, all with `options`, and keeps every result by its index.
Ended runAll(std::vector<std::string> addresses, const PoolSettings& settings,
             const FetchOptions& options = {}) {
    Ended run{std::move(addresses), {}, {}};
    run.results.resize(run.addresses.size());
    std::vector<PoolTransfer> transfers;
    for (const std::string& address : run.addresses) transfers.push_back({address, &options});
    curl::runTransfers(transfers, settings, [&](std::size_t index, FetchResult& result) {
        EXPECT_EQ(std::count(run.endOrder.begin(), run.endOrder.end(), index), 0)
            << "ended twice: " << index;
        run.endOrder.push_back(index);
        run.results[index] = std::move(result);
    });
    EXPECT_EQ(run.endOrder.size(), run.addresses.size());
    return run;
}

// The limits are never passed and, with enough waiting, filled.
TEST(TransferPool, FillsItsLimitsAndNeverPassesThem) {
    struct Case {
        std::size_t total, perHost, hosts, each;
        int most, mostOfFirstHost;
    };
    const Case cases[] = {
        {4, 2, 1, 6, 2, 2},  // the host's share is the limit
        {4, 2, 3, 3, 4, 2},  // the total is
        {5, 2, 2, 3, 4, 2},  // the hosts' shares are, below the total
        {3, 3, 2, 4, 3, 3},  // one host can take the whole total
        {1, 1, 3, 2, 1, 1},  // one at a time
        {0, 0, 2, 2, 1, 1},  // taken as one and one
    };
    for (const Case& c : cases) {
        const std::string label = "total " + std::to_string(c.total) + ", per host " +
                                  std::to_string(c.perHost) + ", hosts " + std::to_string(c.hosts);
        CountingServer server(c.most);
        std::vector<std::string> addresses, paths;
        for (std::size_t host = 0; host < c.hosts; ++host) {
            for (std::size_t i = 0; i < c.each; ++i) {
                addresses.push_back(server.url(host, std::to_string(i)));
                paths.push_back("/" + std::to_string(host) + "/" + std::to_string(i));
            }
        }
        const Ended run = runAll(addresses, {c.total, c.perHost, false, {}});
        for (std::size_t i = 0; i < addresses.size(); ++i) {
            EXPECT_TRUE(run.results[i].complete) << label << ": " << run.results[i].error;
            EXPECT_EQ(run.results[i].body, paths[i]) << label;
        }
        EXPECT_EQ(server.mostAtOnce(), c.most) << label;
        EXPECT_EQ(server.mostAtOnce(0), c.mostOfFirstHost) << label;
        for (std::size_t host = 1; host < c.hosts; ++host) {
            EXPECT_LE(server.mostAtOnce(host),
                      static_cast<int>(std::max<std::size_t>(c.perHost, 1)))
                << label << ", host " << host;
        }
    }
}

// Transfers start in input order except where a host's limit holds one back; addresses that
// cannot be fetched end first, at once, with the one wording every transport uses.
TEST(TransferPool, StartsInInputOrderAsFarAsTheLimitsAllow) {
    CountingServer server;
    {
        const std::vector<std::string> addresses = {
            server.url(0, "a"), server.url(1, "b"), "ftp://127.0.0.1/c", server.url(2, "d"),
            server.url(0, "e"), "about:blank",      server.url(3, "f"),  server.url(1, "g"),
        };
        const Ended run = runAll(addresses, {1, 1, false, {}});
        EXPECT_EQ(server.arrivals(),
                  (std::vector<std::string>{"/0/a", "/1/b", "/2/d", "/0/e", "/3/f", "/1/g"}));
        EXPECT_EQ(run.endOrder, (std::vector<std::size_t>{2, 5, 0, 1, 3, 4, 6, 7}));
        for (const std::size_t refused : {2, 5}) {
            EXPECT_EQ(run.results[refused].problem, FetchProblem::NotWebAddress);
            EXPECT_EQ(run.results[refused].error, fetch::kNotWebAddress);
        }
    }
    // The second of host 0 waits for the first; host 1's transfer goes ahead of it.
    CountingServer held;
    runAll({held.url(0, "a"), held.url(0, "b"), held.url(1, "c")}, {2, 1, false, {}});
    const std::vector<std::string> arrivals = held.arrivals();
    ASSERT_EQ(arrivals.size(), 3u);
    EXPECT_EQ(arrivals.back(), "/0/b");
}

// Each time limit counts from its own transfer's start, not from the run's.
TEST(TransferPool, EachTransferHasItsOwnTimeLimit) {
    CountingServer server;
    FetchOptions options;
    options.maxSeconds = 1;
    const Ended run =
        runAll({server.url(0, "stall"), server.url(0, "stall")}, {1, 1, false, {}}, options);
    for (const FetchResult& result : run.results) {
        EXPECT_EQ(result.problem, FetchProblem::TimeLimit) << result.error;
        EXPECT_EQ(result.error, fetch::ownReason(FetchProblem::TimeLimit, options));
        EXPECT_GE(result.seconds, 0.9);
    }
}

// A stop ends the transfers under way and those not yet started, which never connect.
TEST(TransferPool, StopEndsEveryTransferAtOnce) {
    CountingServer server;
    std::vector<std::string> addresses;
    for (int i = 0; i < 6; ++i) addresses.push_back(server.url(i % 2, "stall"));
    std::stop_source stop;
    std::thread stopper([&] {
        for (int i = 0; i < 1000 && server.open() < 3; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        stop.request_stop();
    });
    const Ended run = runAll(addresses, {3, 2, false, stop.get_token()});
    stopper.join();
    EXPECT_EQ(server.arrivals().size(), 3u);
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        EXPECT_EQ(run.results[i].problem, FetchProblem::Cancelled) << i;
        EXPECT_EQ(run.results[i].error, "cancelled") << i;
    }
    // The three under way end first, then the others in input order.
    EXPECT_EQ(std::vector(run.endOrder.begin() + 3, run.endOrder.end()),
              (std::vector<std::size_t>{3, 4, 5}));

    // Stopped before the run, nothing connects.
    CountingServer untouched;
    const Ended stopped =
        runAll({untouched.url(0, "a"), untouched.url(1, "b")}, {4, 2, false, stop.get_token()});
    EXPECT_TRUE(untouched.arrivals().empty());
    for (const FetchResult& result : stopped.results)
        EXPECT_EQ(result.problem, FetchProblem::Cancelled);
}

// What the callback throws passes out with every connection closed (the sanitizer build checks
// the handles are freed).
TEST(TransferPool, WhatTheCallbackThrowsLeavesNoTransferBehind) {
    CountingServer server;
    std::vector<std::string> addresses;
    for (int i = 0; i < 5; ++i) addresses.push_back(server.url(i % 2, "stall"));
    addresses.insert(addresses.begin() + 1, server.url(0, "quick"));
    const FetchOptions options;
    std::vector<PoolTransfer> transfers;
    for (const std::string& address : addresses) transfers.push_back({address, &options});
    int calls = 0;
    EXPECT_THROW(curl::runTransfers(transfers, {4, 3, false, {}},
                                    [&](std::size_t index, FetchResult&) {
                                        ++calls;
                                        EXPECT_EQ(index, 1u);
                                        throw std::runtime_error("enough");
                                    }),
                 std::runtime_error);
    EXPECT_EQ(calls, 1);
    for (int i = 0; i < 500 && server.open() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(server.open(), 0) << "a connection outlived the run";
    EXPECT_EQ(server.arrivals().size(), 4u);
}

}  // namespace
}  // namespace vantrel

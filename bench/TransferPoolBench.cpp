// The transfer pool's scheduling on long lists: every address refused at once by a loopback port
// where nothing listens, so that what is measured is the pool and libcurl's start and end of each
// transfer, not the network. (Host names that each resolve apart cost more, and more with every
// host: libcurl walks its whole DNS cache at each new name.) Through fetchPages, its thinnest user,
// with the default limits (4 in all, 2 per host). The time per address must not grow with the list.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include "links/fetch/FetchPages.h"
#include "tests/support/LoopbackHttpServer.h"

namespace {

// 127.0.0.1 spelt with `zeros` leading zeros in each of its four parts, octal where there are
// any, as libcurl reads addresses: one address and one DNS cache entry to libcurl, another host
// name to the pool.
std::string spelling(std::size_t zeros) {
    constexpr std::size_t kMostZeros = 17;
    std::string host;
    for (const std::string_view part : {"177", "0", "0", "1"}) {
        const std::size_t count = zeros % kMostZeros;
        zeros /= kMostZeros;
        if (!host.empty()) host += '.';
        host += std::string(count, '0');
        host += count == 0 && part == "177" ? "127" : part;
    }
    return host;
}

// All from one host name, or each from a name of its own.
std::vector<std::string> refusedAddresses(std::size_t count, bool hostEach) {
    const std::string port = std::to_string(vantrel::test::unusedLoopbackPort());
    std::vector<std::string> addresses;
    addresses.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        addresses.push_back("http://" + spelling(hostEach ? i : 0) + ":" + port + "/" +
                            std::to_string(i));
    }
    return addresses;
}

void refusedAtOnce(benchmark::State& state, bool hostEach) {
    const std::vector<std::string> addresses =
        refusedAddresses(static_cast<std::size_t>(state.range(0)), hostEach);
    for (auto _ : state) {
        std::size_t refused = 0;
        vantrel::fetchPages(addresses, {}, {}, [&](std::size_t, vantrel::FetchResult& result) {
            refused += result.problem == vantrel::FetchProblem::Refused;
        });
        if (refused != addresses.size()) state.SkipWithError("an address was not refused");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// 10k to 80k addresses, long enough for a quadratic scheduler to show.
void listLengths(benchmark::internal::Benchmark* bench) {
    for (const int length : {10000, 20000, 40000, 80000}) bench->Arg(length);
    bench->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK_CAPTURE(refusedAtOnce, oneHost, false)->Apply(listLengths);
BENCHMARK_CAPTURE(refusedAtOnce, hostEach, true)->Apply(listLengths);

}  // namespace

BENCHMARK_MAIN();

// Speed of the search and the scanner, against one memchr pass over the same bytes as the bound.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "GetLinks.h"
#include "SyntheticPage.h"

namespace {

constexpr std::size_t kPageBytes = 64u << 20;

const std::string& page() {
    static const std::string text = vantrel::bench::makeSyntheticPage(kPageBytes);
    return text;
}

// Best of five memchr passes for a byte the page doesn't hold: a read of every byte.
double memchrBytesPerSecond() {
    static const double rate = [] {
        double best = 0;
        for (int i = 0; i < 5; ++i) {
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(std::memchr(page().data(), '\x01', page().size()));
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            best = std::max(best, static_cast<double>(page().size()) / took.count());
        }
        return best;
    }();
    return rate;
}

void report(benchmark::State& state, std::size_t bytesPerIteration) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytesPerIteration));
    state.counters["vs_memchr"] =
        benchmark::Counter(static_cast<double>(bytesPerIteration) / memchrBytesPerSecond(),
                           benchmark::Counter::kIsIterationInvariantRate);
}

void Memchr(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(std::memchr(page().data(), '\x01', page().size()));
    report(state, page().size());
}

void PosTextFromAll(benchmark::State& state, const char* pattern) {
    for (auto _ : state) {
        int found = 0;
        for (int p = 0; (p = PosTextFrom(pattern, page(), p + 1)) != 0;) ++found;
        benchmark::DoNotOptimize(found);
    }
    report(state, page().size());
}

void ExtractSynthetic(benchmark::State& state) {
    std::size_t links = 0;
    for (auto _ : state)
        links = ExtractImageLinksFromPage(vantrel::bench::kSyntheticPageAddress, page()).size();
    state.counters["links"] = static_cast<double>(links);
    report(state, page().size());
}

// The real saved pages, scanned one after another.
void ExtractCorpus(benchmark::State& state) {
    const std::filesystem::path dir = VANTREL_CORPUS_DIR;
    std::vector<std::pair<std::string, std::string>> pages;  // address, text
    std::ifstream index(dir / "index.tsv");
    std::string line;
    std::getline(index, line);
    while (std::getline(index, line)) {
        const std::string file = line.substr(0, line.find('\t'));
        const std::string address = line.substr(line.rfind('\t') + 1);
        std::ifstream in(dir / file, std::ios::binary);
        pages.emplace_back(address, std::string(std::istreambuf_iterator<char>(in), {}));
    }
    if (pages.empty()) {
        state.SkipWithError("no corpus");
        return;
    }
    std::size_t bytes = 0;
    for (const auto& p : pages) bytes += p.second.size();
    for (auto _ : state) {
        for (const auto& [address, text] : pages) {
            benchmark::DoNotOptimize(ExtractImageLinksFromPage(address, text));
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

BENCHMARK(Memchr)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PosTextFromAll, img, "<img")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PosTextFromAll, src, "src=")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PosTextFromAll, absent, "<zq~")->Unit(benchmark::kMillisecond);
BENCHMARK(ExtractSynthetic)->Unit(benchmark::kMillisecond);
BENCHMARK(ExtractCorpus)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Speed of the search and the scanner, against one memchr pass over the same bytes as the bound.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include "bench/FloodPage.h"
#include "bench/SyntheticPage.h"
#include "links/charset/PageCharset.h"
#include "links/charset/TextDecoder.h"
#include "links/page/PageScan.h"
#include "links/scan/ImageLinkScan.h"
#include "links/search/PosTextFrom.h"
#include "links/search/SearchKernel.h"
#include "links/thorough/ThoroughLinks.h"

namespace {

constexpr std::size_t kPageBytes = 64u << 20;

const std::string& page() {
    static const std::string text = vantrel::bench::makeSyntheticPage(kPageBytes);
    return text;
}

// Best of three memchr passes over `buffers` for a byte they don't hold, a read of every byte;
// measured right after each benchmark so that both see the machine in the same mood.
double memchrSeconds(const std::vector<std::string_view>& buffers) {
    double best = 1e30;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        for (const auto buffer : buffers) {
            benchmark::DoNotOptimize(std::memchr(buffer.data(), '\x01', buffer.size()));
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

// Bytes per second, and the speed as a share of the memchr pass over the same bytes.
void report(benchmark::State& state, const std::vector<std::string_view>& buffers) {
    std::size_t bytes = 0;
    for (const auto buffer : buffers) bytes += buffer.size();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["vs_memchr"] =
        benchmark::Counter(memchrSeconds(buffers), benchmark::Counter::kIsIterationInvariantRate);
}

void Memchr(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(std::memchr(page().data(), '\x01', page().size()));
    report(state, {page()});
}

void PosTextFromAll(benchmark::State& state, const char* pattern) {
    for (auto _ : state) {
        int found = 0;
        for (int p = 0; (p = PosTextFrom(pattern, page(), p + 1)) != 0;) ++found;
        benchmark::DoNotOptimize(found);
    }
    report(state, {page()});
}

using ScanFunction = vantrel::UniqueLinks (*)(const std::string&, std::string_view);

vantrel::UniqueLinks scanDefault(const std::string& address, std::string_view page) {
    return vantrel::scanImageLinks(address, page);
}

// The benchmark pages are UTF-8.
vantrel::UniqueLinks scanThorough(const std::string& address, std::string_view page) {
    return vantrel::scanThoroughImageLinks(address, page, vantrel::charsetNamed("UTF-8"));
}

// The default scan and thorough mode over the same bytes: the list as vantrel-links writes it,
// from its one buffer, with no string made for each address.
void ExtractSynthetic(benchmark::State& state, ScanFunction scan) {
    std::size_t links = 0;
    for (auto _ : state) links = scan(vantrel::bench::kSyntheticPageAddress, page()).size();
    state.counters["links"] = static_cast<double>(links);
    report(state, {page()});
}

// The default scan of the page as vantrel-links runs it on a page fetched or piped in: handed
// over in parts of `part` bytes, its undeclared set checked for UTF-8 as it passes.
void StreamSynthetic(benchmark::State& state) {
    const auto part = static_cast<std::size_t>(state.range(0));
    vantrel::PageScanRequest request;
    request.pageAddress = vantrel::bench::kSyntheticPageAddress;
    request.charsetShown = false;
    std::size_t links = 0;
    for (auto _ : state) {
        vantrel::PageStreamScan stream(request, {});
        for (std::size_t at = 0; at < page().size(); at += part)
            stream.add(std::string_view(page()).substr(at, part));
        links = stream.finish().size();
    }
    state.counters["links"] = static_cast<double>(links);
    report(state, {page()});
}

// An undeclared page: its character set rests on the UTF-8 check of every byte.
void DetectCharsetSynthetic(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(vantrel::detectPageCharset("", page(), "C"));
    report(state, {page()});
}

// Every address of the page decoded as UTF-8, as vantrel-links writes them.
void DecodeSyntheticLinks(benchmark::State& state) {
    const vantrel::UniqueLinks links =
        vantrel::scanImageLinks(vantrel::bench::kSyntheticPageAddress, page());
    std::vector<std::string_view> buffers;
    for (std::size_t i = 0; i < links.size(); ++i) buffers.push_back(links[i]);
    vantrel::TextDecoder decoder(vantrel::charsetNamed("UTF-8"));
    std::string scratch;
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (const auto link : buffers) bytes += decoder.decode(link, scratch).size();
        benchmark::DoNotOptimize(bytes);
    }
    report(state, buffers);
}

// The real saved pages, scanned one after another.
void ExtractCorpus(benchmark::State& state, ScanFunction scan) {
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
    for (auto _ : state) {
        for (const auto& [address, text] : pages) {
            benchmark::DoNotOptimize(scan(address, text).size());
        }
    }
    std::vector<std::string_view> texts;
    for (const auto& p : pages) texts.emplace_back(p.second);
    report(state, texts);
}

// A page crafted against the duplicate table's hash, and one of random addresses of the same
// count and length: with a keyed hash both take about the same time.
void ExtractCrafted(benchmark::State& state, std::string (*make)(int)) {
    const std::string page = make(static_cast<int>(state.range(0)));
    std::size_t links = 0;
    for (auto _ : state) links = vantrel::scanImageLinks("http://flood.example/", page).size();
    state.counters["links"] = static_cast<double>(links);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}

// The scan against the page's size, 1 to 256 MB of the same markup: the cost should grow
// linearly (the fit is printed as ScanScaling_BigO, its error as ScanScaling_RMS).
void ScanScaling(benchmark::State& state) {
    const std::string page =
        vantrel::bench::makeSyntheticPage(static_cast<std::size_t>(state.range(0)) << 20);
    std::size_t links = 0;
    for (auto _ : state) links = scanDefault(vantrel::bench::kSyntheticPageAddress, page).size();
    state.counters["links"] = static_cast<double>(links);
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}

BENCHMARK(Memchr)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PosTextFromAll, img, "<img")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PosTextFromAll, src, "src=")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PosTextFromAll, absent, "<zq~")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ExtractSynthetic, default, scanDefault)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ExtractSynthetic, thorough, scanThorough)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ExtractCorpus, default, scanDefault)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ExtractCorpus, thorough, scanThorough)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ExtractCrafted, flood, vantrel::bench::makeFloodPage)
    ->DenseRange(10, 14, 2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ExtractCrafted, random, vantrel::bench::makeRandomPage)
    ->DenseRange(10, 14, 2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(StreamSynthetic)->Arg(32768)->Arg(4 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(DetectCharsetSynthetic)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeSyntheticLinks)->Unit(benchmark::kMillisecond);
BENCHMARK(ScanScaling)
    ->RangeMultiplier(4)
    ->Range(1, 256)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // VANTREL_FORCE_KERNEL pins it; the figures name the one that ran.
    benchmark::AddCustomContext("search_kernel", vantrel::chosenSearchKernel().name);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

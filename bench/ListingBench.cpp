// BuildCodeList over a million lines of a page in each format, against copying the same bytes
// once.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "listing/CodeList.h"

namespace {

using vantrel::AddressOrigin;
using vantrel::CodeStyle;
using vantrel::FilterList;

const std::vector<std::string>& source() {
    static const std::vector<std::string> lines = [] {
        std::vector<std::string> v;
        v.reserve(1000000);
        const char* kinds[] = {".jpg", ".png", ".gif", ".jpeg", ".bmp"};
        for (int i = 0; i < 1000000; ++i) {
            v.push_back("http://cdn.example/images/2024/" + std::to_string(i % 997) + "/photo" +
                        std::to_string(i) + kinds[i % 5]);
        }
        return v;
    }();
    return lines;
}

std::size_t outputBytes(const std::vector<std::string>& lines) {
    std::size_t bytes = 0;
    for (const auto& line : lines) bytes += line.size();
    return bytes;
}

void CopyOnce(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::vector<std::string> copy = source();
        bytes = outputBytes(copy);
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void Build(benchmark::State& state, CodeFormat format, const char* filterName) {
    std::size_t bytes = 0;
    const FilterList filter(filterName);
    const CodeStyle style(format, "example title", "http://www.example.com/");
    for (auto _ : state) {
        const auto lines = BuildCodeList(source(), filter, style, AddressOrigin::Page);
        bytes = outputBytes(lines);
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

BENCHMARK(CopyOnce)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Build, plain_all, CodeFormat::NoStyle, "all")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Build, html_all, CodeFormat::Html, "all")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Build, ubb_all, CodeFormat::Ubb, "all")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Build, html_jpg, CodeFormat::Html, "jpg")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

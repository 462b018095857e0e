/*
 * Times three charset conversions over one 150 KB UTF-8 article list that is built on first use
 * and shared by all three benchmarks. The first two convert UTF-8 to ANSI, one from a byte buffer
 * and one from text. The third converts the ANSI result of that same page from GBK back to UTF-8.
 * Each benchmark reports bytes processed, so the three compare by throughput.
 */
#include <string>

#include <benchmark/benchmark.h>

#include "core/charset.h"
#include "tests/support/board_pages.h"

namespace {

// A 150 KB UTF-8 page: the article list the 赚客之家 monitor converts.
const std::string& Utf8Page() {
    static const std::string page = [] {
        std::string text;
        while (text.size() < 150 * 1024) text += lumora::test::ArticlePage("http://www.example.com", 40);
        // Cut to 8 bytes under 150 KB, so the cut can fall inside a multi-byte UTF-8 sequence and
        // leave a partial tail.
        return text.substr(0, 150 * 1024 - 8);
    }();
    return page;
}

void BM_Utf8ToAnsiBytes(benchmark::State& state) {
    const lumora::Bytes page(Utf8Page());
    for (auto _ : state) {
        auto text = lumora::Utf8ToAnsi(page);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
}
BENCHMARK(BM_Utf8ToAnsiBytes);

void BM_Utf8ToAnsiText(benchmark::State& state) {
    const lumora::Text page = Utf8Page();
    for (auto _ : state) {
        auto text = lumora::Utf8TextToAnsi(page);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
}
BENCHMARK(BM_Utf8ToAnsiText);

void BM_GbkToUtf8(benchmark::State& state) {
    // Built once before the loop, so only GbkToUtf8 is timed.
    const lumora::Text page = lumora::Utf8ToAnsi(lumora::Bytes(Utf8Page()));
    for (auto _ : state) {
        auto text = lumora::GbkToUtf8(page);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
}
BENCHMARK(BM_GbkToUtf8);

}  // namespace

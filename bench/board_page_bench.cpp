// Board parsing on a realistic stock Discuz! X list page and on hostile pages
// whose cost used to grow with the square of their size.
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "monitor/board_cycle.h"
#include "monitor/forum_parser.h"
#include "tests/support/board_pages.h"

namespace {

using lumora::Bytes;
using lumora::KeywordList;
using lumora::PostRecord;
using lumora::Site;

const std::string kBase = "http://www.example.com";

std::string ReadData(const std::string& name) {
    std::ifstream in(std::string(BENCH_DATA_DIR) + "/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void Run(benchmark::State& state, const Bytes& page, Site site) {
    const KeywordList keywords;
    std::vector<PostRecord> posts;
    int blocks = 0;
    for (auto _ : state) {
        posts.clear();
        blocks = lumora::ParseForumList(site, kBase, keywords, posts, page);
        benchmark::DoNotOptimize(posts.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
    state.counters["page_bytes"] = static_cast<double>(page.size());
    state.counters["blocks"] = blocks;
}

// A saved-style stock forumdisplay page: 60 KB, 4 sticky and 30 normal threads.
void BM_ParseStockDiscuzList(benchmark::State& state) {
    const Bytes page(lumora::test::WithBase(ReadData("discuz_forumdisplay_stock.html"), kBase));
    Run(state, page, Site::FuLiBa);
}
BENCHMARK(BM_ParseStockDiscuzList)->Unit(benchmark::kMicrosecond);

// Thread blocks that never close: the block pattern has no match at all.
void BM_ParseUnclosedBlocks(benchmark::State& state) {
    const std::string unit = "<tbody id=\"normalthread_1\">x";
    std::string text;
    while (text.size() < static_cast<std::size_t>(state.range(0))) text += unit;
    Run(state, Bytes(text), Site::FuLiBa);
}
BENCHMARK(BM_ParseUnclosedBlocks)->ArgName("bytes")->Arg(256 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// 300,000 blocks with nothing in them: the field searches run once per block.
void BM_ParseTinyBlocks(benchmark::State& state) {
    std::string text;
    for (int i = 0; i < 300000; ++i) text += "<tbody id=\"normalthread_1\">x</tbody>";
    Run(state, Bytes(text), Site::FuLiBa);
}
BENCHMARK(BM_ParseTinyBlocks)->Unit(benchmark::kMillisecond);

// A whole cycle over 300,000 tiny blocks, stopped 20 ms into it: the time
// from the stop to the cycle's return, and the posts it holds meanwhile.
void BM_CycleStopMidParse(benchmark::State& state) {
    std::string text;
    for (int i = 0; i < 300000; ++i) text += "<tbody id=\"normalthread_1\">x</tbody>";
    const lumora::PageReader reader = [&text](const std::string&, std::stop_token) {
        lumora::PageRead page;
        page.ok = true;
        page.status = 200;
        page.body = Bytes(text);
        return page;
    };
    const KeywordList keywords;
    const std::vector<std::string> exclude;
    std::size_t stored = 0;
    for (auto _ : state) {
        std::stop_source stop;
        std::chrono::steady_clock::time_point asked;
        std::jthread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            asked = std::chrono::steady_clock::now();
            stop.request_stop();
        });
        const lumora::BoardCycleResult result = lumora::RunBoardCycle({.board = *lumora::FindBoardSite(Site::FuLiBa),
                                                                       .base = kBase,
                                                                       .startAddress = kBase + "/forum-1-1.html",
                                                                       .keywords = keywords,
                                                                       .exclude = exclude,
                                                                       .patterns = lumora::BuiltInPatterns(),
                                                                       .reader = reader,
                                                                       .stop = stop.get_token()});
        const auto ended = std::chrono::steady_clock::now();
        stopper.join();
        stored = result.posts.size();
        state.SetIterationTime(std::chrono::duration<double>(ended - asked).count());
    }
    state.counters["stored_posts"] = static_cast<double>(stored);
}
// Each run takes the 20 ms before the stop and the whole page's copy, while
// the time measured is well under a millisecond: a fixed count of runs, or
// the library would run it for minutes to fill its minimum time.
BENCHMARK(BM_CycleStopMidParse)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

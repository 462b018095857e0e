/*
 * Benchmarks two parts of the state store: writing one nine-board cycle, and searching history
 * over 50,000 kept posts. Both use one per-process temporary folder. It is created on the first
 * call to Folder and removed when static objects are destroyed at exit. The history database is
 * filled once, on the first call to HistoryOf50000, and the seeded random generator gives the same
 * titles on every run. The write benchmark reuses one store across iterations, with post numbers
 * and clock advancing, so each cycle meets a mix of new and already seen posts.
 */
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "core/charset.h"
#include "state/history_reader.h"
#include "state/state_store.h"

namespace {

using namespace lumora;

// A folder of the benchmark's own, removed at exit.
struct BenchFolder {
    // The process id in the name keeps concurrent runs out of each other's folders.
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("lumora-state-bench-" + std::to_string(getpid()));
    BenchFolder() { std::filesystem::create_directories(path); }
    ~BenchFolder() {
        std::error_code ignored;
        // The error_code overload reports failures through ignored instead of throwing from the
        // destructor.
        std::filesystem::remove_all(path, ignored);
    }
};

BenchFolder& Folder() {
    static BenchFolder folder;
    return folder;
}

// A fixed start time, so every run writes the same timestamps.
const SystemTime kStart{std::chrono::seconds(1796083200)};

BoardRef Board(int slot) {
    return {Site::ZhuanKeBa, "http://127.0.0.1/forum-" + std::to_string(slot) + "-1.html", slot};
}

KeptPost Kept(const std::string& key, const Text& title) {
    return {key, Utf8ToGbk("活动"), title, Utf8ToGbk("作者"), "http://127.0.0.1/" + key + ".html"};
}

// Nine boards, each cycle 60 parsed posts over two pages (two of them new
// since the last cycle) and 20 kept: the store's share of one nine-slot cycle.
void BM_NineSlotCycleWrite(benchmark::State& state) {
    auto opened = OpenStateStore(Folder().path / "cycles.db");
    const Text title = Utf8ToGbk("京东PLUS会员 红包雨 每日领取");
    std::int64_t newest = 1000;
    SystemTime now = kStart;
    std::vector<SeenPost> parsed(60);
    std::vector<KeptPost> kept;
    for (auto _ : state) {
        // Each iteration moves the newest post number up by 2 and the clock by 10 seconds. Of the
        // 60 parsed posts, the 2 highest are new and the other 58 were parsed in the previous
        // iteration.
        newest += 2;
        now += std::chrono::seconds(10);
        for (int slot = 1; slot <= 9; ++slot) {
            kept.clear();
            for (int i = 0; i < 60; ++i) {
                const std::int64_t number = newest - i;
                // Posts 0 to 29 are on page 1 and 30 to 59 on page 2. Every third post (i = 0, 3,
                // ..., 57) is kept, 20 in all.
                parsed[i] = {{"thread-" + std::to_string(number), number}, i < 30 ? 1 : 2};
                if (i % 3 == 0) kept.push_back(Kept(parsed[i].identity.key, title));
            }
            // All nine boards are written to the same store in each iteration, so one iteration is
            // one nine-slot cycle.
            auto outcome = opened.store->RecordBoardCycle({Board(slot), parsed, kept}, now);
            benchmark::DoNotOptimize(outcome.isNew.size());
        }
    }
}
BENCHMARK(BM_NineSlotCycleWrite)->Unit(benchmark::kMillisecond);

// 50,000 kept posts of nine boards, titles from deal-forum words; 冰箱 is rare.
const std::filesystem::path& HistoryOf50000() {
    static const std::filesystem::path file = [] {
        const auto path = Folder().path / "history.db";
        auto opened = OpenStateStore(path);
        const char* words[] = {"京东", "红包",     "淘宝", "支付宝", "话费",     "充值", "满减", "会员",
                               "免费", "领取",     "秒杀", "优惠券", "招商银行", "立减", "外卖", "爱奇艺",
                               "视频", "京东红包", "PLUS", "10元",   "抽奖",     "必中", "新人", "每日",
                               "签到", "现金",     "微信", "立减金", "信用卡",   "活动"};
        std::mt19937 random(7);
        SystemTime now = kStart;
        std::int64_t number = 0;
        for (int cycle = 0; cycle < 500; ++cycle) {
            std::vector<SeenPost> parsed;
            std::vector<KeptPost> kept;
            for (int i = 0; i < 100; ++i) {
                ++number;
                std::string title;
                for (int w = 0; w < 4; ++w) title += std::string(words[random() % std::size(words)]) + " ";
                // About one title in 1,000 gets the rare phrase, so roughly 50 of the 50,000 posts
                // contain it.
                if (random() % 1000 == 0) title += "冰箱以旧换新";
                const std::string key = "thread-" + std::to_string(number);
                parsed.push_back({{key, number}, 1});
                kept.push_back(Kept(key, Utf8ToGbk(title)));
            }
            now += std::chrono::minutes(5);
            // Boards go round from 1 to 9 and the clock moves 5 minutes per cycle: 500 cycles of
            // 100 new posts each.
            opened.store->RecordBoardCycle({Board(cycle % 9 + 1), parsed, kept}, now);
        }
        return path;
    }();
    return file;
}

// Indexed by state.range(0), which DenseRange(0, 3) runs over all four entries.
const char* const kQueries[] = {"红包", "京东红包", "冰箱", "冰箱以旧"};

void BM_HistorySearch50000(benchmark::State& state) {
    std::string message;
    auto reader = HistoryReader::Open(HistoryOf50000(), message);
    HistoryQuery query;
    query.search = Utf8ToGbk(kQueries[state.range(0)]);
    // With at most 100 entries returned, a common word stops at the limit while a rare one returns
    // fewer.
    query.limit = 100;
    std::size_t found = 0;
    for (auto _ : state) {
        auto entries = reader->Search(query);
        found = entries.size();
        benchmark::DoNotOptimize(entries.data());
    }
    state.counters["found"] = static_cast<double>(found);
    state.SetLabel(kQueries[state.range(0)]);
}
BENCHMARK(BM_HistorySearch50000)->ArgName("query")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace

// 1,000 new posts through the push runner with `true` as the command, pushed
// as fast as they come: none may be lost (the queue's bound is 1,000) and
// memory stays flat.
#include <benchmark/benchmark.h>

#include <atomic>
#include <fstream>
#include <string>

#include "monitor/hook_runner.h"

namespace {

// The VmRSS line of /proc/self/status is in kB, hence the division by 1024. Returns 0 when the
// line is missing.
double ResidentMb() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

void BM_ThousandPushesThroughTrue(benchmark::State& state) {
    constexpr int kPosts = 1000;
    std::atomic<int> lost = 0;
    double growth = 0;
    for (auto _ : state) {
        lumora::HookRunner::Options options;
        options.command = "true";
        options.onLost = [&lost](const lumora::HookJob&, const std::string&) { ++lost; };
        lumora::HookRunner runner(std::move(options));
        // Sampled after the runner is constructed, so the runner's own set-up is not counted as
        // growth.
        const double before = ResidentMb();
        for (int i = 0; i < kPosts; ++i) {
            lumora::PostRecord post;
            post.title = "[\xBA\xEC\xB0\xFC] post " + std::to_string(i) + std::string(200, 'x');
            post.link = "http://127.0.0.1/thread-" + std::to_string(i) + "-1-1.html";
            runner.Push(lumora::PostHookJob(1, post));
        }
        runner.Drain();
        // Sampled after Drain returns. The largest growth over all iterations is kept, and
        // Iterations(1) makes that a single run.
        growth = std::max(growth, ResidentMb() - before);
    }
    state.counters["lost"] = lost.load();
    state.counters["rss_growth_mb"] = growth;
    // kIsIterationInvariantRate multiplies 1,000 by the iteration count and divides by elapsed
    // time, giving pushes per second.
    state.counters["pushes_per_s"] = benchmark::Counter(kPosts, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ThousandPushesThroughTrue)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

// Soak run: the nine monitors against a loopback board server for a fixed
// time, keywords swapped every second, resident memory sampled as it goes.
// Every request gets a page one post newer than the last, so the monitors keep
// meeting new posts. Prints the memory curve and the totals; exits 1 when the
// resident size after the warm-up grows beyond the tolerance, 2 on bad usage.
//
//   soak_driver [--minutes M] [--sample-seconds S] [--tolerance-mb T] [--interval TEXT]

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <httplib.h>

#include "controls/toolkit.h"
#include "monitor/http_page_reader.h"
#include "monitor/monitors.h"
#include "monitor/seen_links.h"
#include "tests/support/board_pages.h"
#include "web/curl_transfer.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// These are the values used when a flag is absent. The run lasts ten minutes with a sample every
// ten seconds and tolerates 4 MB of growth. The text "0" goes into every slot's interval box.
struct Options {
    double minutes = 10;
    int sampleSeconds = 10;
    double toleranceMb = 4;
    std::string interval = "0";
};

[[noreturn]] void Usage(const char* problem) {
    std::fprintf(stderr,
                 "soak_driver: %s\nusage: soak_driver [--minutes M] [--sample-seconds S] "
                 "[--tolerance-mb T] [--interval TEXT]\n",
                 problem);
    std::exit(2);
}

// Reads flags as name and value pairs, and a repeated flag keeps its last value. A flag given
// without a value, an unknown name, or a number with trailing characters ends the process through
// Usage with exit code 2.
Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        if (i + 1 >= argc) Usage(("no value for " + name).c_str());
        std::string value = argv[++i];
        char* end = nullptr;
        if (name == "--minutes")
            options.minutes = std::strtod(value.c_str(), &end);
        else if (name == "--sample-seconds")
            options.sampleSeconds = static_cast<int>(std::strtol(value.c_str(), &end, 10));
        else if (name == "--tolerance-mb")
            options.toleranceMb = std::strtod(value.c_str(), &end);
        else if (name == "--interval")
            options.interval = value;
        else
            Usage(("unknown option " + name).c_str());
        // end stays null for --interval, whose value is kept as text, so only the numeric flags
        // are checked here. "5m" fails because strtod stops at the m. An empty value passes this
        // check as 0 and is judged by the range check below.
        if (end && *end) Usage(("not a number: " + value).c_str());
    }
    // A tolerance of 0 is accepted, and then any growth after the warm-up fails the run.
    // Fractional minutes such as 0.5 are also accepted.
    if (options.minutes <= 0 || options.sampleSeconds <= 0 || options.toleranceMb < 0) Usage("values must be positive");
    return options;
}

// The second field of /proc/self/statm is resident pages. Multiplying by the page size and
// dividing by 2^20 gives MB. If the file cannot be read, both fields stay 0.
double ResidentMb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The site of the slot that watches forum board; 赚客吧 for a board no slot watches.
lumora::Site ForumOf(int board) {
    // Matches the prefix "/forum-<n>-", so board 1 does not match a slot whose path begins
    // "/forum-12-".
    const std::string path = "/forum-" + std::to_string(board) + "-";
    for (const lumora::SlotDescriptor& slot : lumora::kSlotTable)
        if (slot.defaultPath.starts_with(path)) return slot.site;
    return lumora::kSlotTable.front().site;
}

// Sums of the cycle reports, written by the workers.
struct Totals {
    // Every field is touched only under this mutex. onCycle adds to them from the workers, and the
    // main thread reads them for samples, the warm-up check and the final report.
    std::mutex mutex;
    // Indexed by slot number minus one, since slots are numbered from 1 to kSlotCount.
    std::array<long, lumora::kSlotCount> cycles{};
    std::array<long, lumora::kSlotCount> newPerSlot{};
    long posts = 0;
    long newPosts = 0;
    long failedReads = 0;
};

}  // namespace

// Order matters here. curl starts before any reader exists. The server is running before any
// monitor starts. The monitors are stopped and destroyed before the server is stopped and its
// thread joined.
int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    const lumora::CurlGlobal curl;
    if (!curl.ok()) {
        std::fprintf(stderr, "soak_driver: libcurl did not start\n");
        return 1;
    }

    httplib::Server server;
    // The system picks a free loopback port, and the base address built from it is given to every
    // site below.
    const int port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) {
        std::fprintf(stderr, "soak_driver: no loopback port\n");
        return 1;
    }
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    std::atomic<long> served = 0;
    // One post newer with every request; 35 posts keep a forum cycle to one page.
    auto firstId = [&served] { return static_cast<int>(served.fetch_add(1) % 1000000) + 1; };
    // The first capture, the board number, picks which site's markup is served. The page number is
    // ignored, and every request gets a listing that starts one post later than the previous
    // request's.
    server.Get(R"(/forum-(\d+)-(\d+)\.html)", [&](const httplib::Request& request, httplib::Response& response) {
        response.set_content(lumora::test::ForumPage(ForumOf(std::stoi(request.matches[1])), base, 35, firstId()),
                             "text/html");
    });
    server.Get("/sitemap.php", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(lumora::test::SitemapPage(base, 20, firstId()), "text/html");
    });
    server.Get(R"(/sort/huodong/page/(\d+))", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(lumora::test::ArticlePage(base, 35, firstId()), "text/html; charset=UTF-8");
    });
    // listen_after_bind blocks, so it runs on its own thread. The polling loop below keeps the
    // monitors from starting before the server reports it is running.
    std::thread serving([&server] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(1ms);

    lumora::Settings settings = lumora::DefaultSettings();
    for (auto& siteBase : settings.siteBase) siteBase = base;
    lumora::KeywordList keywords;
    lumora::Form form;
    Totals totals;
    lumora::Monitors::Options monitorOptions;
    monitorOptions.reader = lumora::HttpPageReader();
    // Called from the workers, hence the lock. report.slot counts from 1, so slot 1 goes to index
    // 0.
    monitorOptions.onCycle = [&totals](const lumora::CycleReport& report) {
        std::lock_guard lock(totals.mutex);
        ++totals.cycles[static_cast<std::size_t>(report.slot - 1)];
        totals.newPerSlot[static_cast<std::size_t>(report.slot - 1)] += static_cast<long>(report.newPosts.size());
        totals.posts += report.postsKept;
        totals.newPosts += static_cast<long>(report.newPosts.size());
        totals.failedReads += static_cast<long>(report.failures.size());
    };
    auto monitors = std::make_unique<lumora::Monitors>(lumora::AddMonitorControls(form, settings), settings, keywords,
                                                       std::move(monitorOptions));
    monitors->SetUpMonitorGrids();
    // Each slot gets its interval text and a checked start button before StartMonitor is called.
    for (int slot = 1; slot <= lumora::kSlotCount; ++slot) {
        lumora::SetText(monitors->IntervalBoxOf(slot), options.interval);
        lumora::SetChecked(monitors->StartButtonOf(slot), true);
        monitors->StartMonitor(slot);
    }

    // GBK: 红包, 签到, 线报 and a word no title holds.
    const lumora::Text keywordSets[] = {"", "\xBA\xEC\xB0\xFC\r\n", "\xC7\xA9\xB5\xBD\r\n\xCF\xDF\xB1\xA8\r\n",
                                        "QQ\r\n"};
    const auto started = Clock::now();
    // The fractional minutes are converted to the clock's own ticks, so 0.5 minutes becomes 30
    // seconds.
    const auto duration =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.minutes * 60));
    // The warm-up lasts a minute and, beyond it, until every slot has met as
    // many new links as it remembers: until then its seen-links set is still
    // filling towards its bound, which is growth by design, not a leak.
    const auto warmUpFloor = std::min<Clock::duration>(60s, duration / 2);
    // True only once every slot has counted at least as many new posts as the seen-links capacity.
    // A slot that finds no new posts keeps the run from ever warming up.
    auto seenSetsFull = [&totals] {
        std::lock_guard lock(totals.mutex);
        return std::all_of(totals.newPerSlot.begin(), totals.newPerSlot.end(),
                           [](long n) { return n >= static_cast<long>(lumora::SeenLinks::kDefaultCapacity); });
    };
    bool warm = false;
    const auto sampleEvery = std::chrono::seconds(options.sampleSeconds);
    long swaps = 0;
    // Stays -1 until the warm-up ends. The first sample after that becomes the baseline.
    double baseline = -1;
    double highest = 0;
    std::printf("soak: nine monitors at interval \"%s\" against %s for %.1f min\n", options.interval.c_str(),
                base.c_str(), options.minutes);
    std::printf("%8s %10s %10s %10s\n", "seconds", "rss_mb", "requests", "cycles");
    auto nextSample = started + sampleEvery;
    auto nextSwap = started + 1s;
    // Sleeps until the sooner of the next sample and the next swap. Both deadlines advance by
    // fixed steps rather than from the wake-up time, so a late wake does not shift the schedule.
    // After oversleeping several steps, each later pass runs without sleeping until the schedule
    // has caught up.
    while (Clock::now() < started + duration) {
        std::this_thread::sleep_until(std::min(nextSample, nextSwap));
        const auto now = Clock::now();
        if (now >= nextSwap) {
            // Goes through the four sets in order, starting with the empty one, one swap per
            // second.
            keywords.Set(keywordSets[swaps % 4]);
            ++swaps;
            nextSwap += 1s;
        }
        if (now >= nextSample) {
            const double rss = ResidentMb();
            long cycles = 0;
            {
                std::lock_guard lock(totals.mutex);
                for (long count : totals.cycles) cycles += count;
            }
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - started).count();
            std::printf("%8lld %10.1f %10ld %10ld\n", static_cast<long long>(seconds), rss, served.load(), cycles);
            std::fflush(stdout);
            // Warm needs both the time floor and full seen-links sets. The sample that first meets
            // both also becomes the baseline just below.
            if (!warm && now - started >= warmUpFloor && seenSetsFull()) {
                warm = true;
                std::printf("warm: every slot's seen links are full\n");
            }
            if (warm) {
                if (baseline < 0) baseline = rss;
                highest = std::max(highest, rss);
            }
            nextSample += sampleEvery;
        }
    }

    // Stop latency as the user sees it: the stop button's click returning.
    Clock::duration longestStop{};
    // Times each StopMonitor call on its own and keeps the slowest.
    for (int slot = 1; slot <= lumora::kSlotCount; ++slot) {
        const auto asked = Clock::now();
        monitors->StopMonitor(slot);
        longestStop = std::max(longestStop, Clock::now() - asked);
    }
    const auto joinStarted = Clock::now();
    // Destroying the monitors is the span reported as all workers joined.
    monitors.reset();
    const auto joined = Clock::now() - joinStarted;
    server.stop();
    serving.join();

    // Held until main returns, so the totals are read under the same lock the workers used.
    std::lock_guard lock(totals.mutex);
    long cycles = 0;
    std::printf("cycles per slot:");
    for (long count : totals.cycles) {
        std::printf(" %ld", count);
        cycles += count;
    }
    const double seconds = std::chrono::duration<double>(duration).count();
    std::printf(
        "\nrequests served: %ld (%.0f/s)\ncycles run: %ld (%.0f/s)\nposts kept: %ld, new posts: %ld, "
        "failed reads: %ld\nkeyword swaps: %ld\n",
        served.load(), served.load() / seconds, cycles, cycles / seconds, totals.posts, totals.newPosts,
        totals.failedReads, swaps);
    std::printf("longest stop click: %.3f ms; all workers joined in %.1f ms\n",
                std::chrono::duration<double, std::milli>(longestStop).count(),
                std::chrono::duration<double, std::milli>(joined).count());
    // highest includes the baseline sample, so growth is at least 0 once warm. Before the warm-up
    // ends it is meaningless, which is why the checks test baseline first.
    const double growth = highest - baseline;
    std::printf("resident after warm-up: %.1f MB, highest later: %.1f MB, growth %.1f MB (tolerance %.1f MB)\n",
                baseline, highest, growth, options.toleranceMb);
    const bool everySlotRan = std::all_of(totals.cycles.begin(), totals.cycles.end(), [](long n) { return n > 0; });
    if (!everySlotRan) std::printf("FAIL: a slot ran no cycle\n");
    if (baseline < 0) std::printf("FAIL: the seen-links sets never filled; run longer\n");
    if (baseline >= 0 && growth > options.toleranceMb) std::printf("FAIL: resident memory grew after the warm-up\n");
    // Exit 0 requires three things: every slot ran at least one cycle, the warm-up ended, and
    // growth stayed within the tolerance. Anything else exits 1.
    return (everySlotRan && baseline >= 0 && growth <= options.toleranceMb) ? 0 : 1;
}

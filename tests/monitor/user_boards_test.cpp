// Boards of the user's own run beside the slots: under their own base
// address, with their own patterns, and polite to a host they share.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "controls/toolkit.h"
#include "monitor/http_page_reader.h"
#include "monitor/monitors.h"
#include "support/board_pages.h"
#include "support/loopback_server.h"
#include "support/monitor_harness.h"
#include "support/site_settings.h"
#include "support/temp_files.h"
#include "web/host_gate.h"

namespace lumora {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test::LoopbackServer;

// UTF-8: 福利吧·子版
constexpr const char* kBoardName = "\xE7\xA6\x8F\xE5\x88\xA9\xE5\x90\xA7\xC2\xB7\xE5\xAD\x90\xE7\x89\x88";

// The sites' built-in settings pointed at sites, with the boards of a real settings file.
Settings WithBoards(const std::string& sites, const std::string& boardsToml) {
    test::TempDir dir;
    SettingsLoad load = LoadSettingsFile(dir.Write("lumora.toml", boardsToml));
    EXPECT_FALSE(load.error) << *load.error;
    Settings settings = test::PointedAt(sites);
    settings.boards = load.settings.boards;
    return settings;
}

Monitors::Options OneCycle() {
    Monitors::Options options;
    options.reader = HttpPageReader(test::TestLimits());
    options.maxCycles = 1;
    return options;
}

// Every list page "/forum-B-N.html" of a 福利吧-style forum, postsPerPage posts.
void ServeForum(LoopbackServer& server, int postsPerPage) {
    const std::string base = server.base();
    server.Get(R"(/forum-(\d+)-(\d+)\.html)", [=](const httplib::Request& request, httplib::Response& response) {
        const int page = std::stoi(request.matches[2]);
        response.set_content(test::ForumPage(Site::FuLiBa, base, postsPerPage, page * 100), "text/html");
    });
}

CycleReport ReportOf(const test::CycleLog& log, int number) {
    for (const CycleReport& report : log.reports())
        if (report.number == number) return report;
    ADD_FAILURE() << "no report of monitor " << number;
    return {};
}

TEST(UserBoards, ReadUnderTheirOwnBaseWithTheirOwnPatterns) {
    LoopbackServer sites;
    LoopbackServer forum;  // another forum with the same markup
    ServeForum(sites, 35);
    ServeForum(forum, 35);
    // The board's author pattern finds nothing; the 福利吧 slot keeps the built-in one.
    test::MonitorHarness harness(
        WithBoards(sites.base(), "[[boards]]\nname = \"" + std::string(kBoardName) + "\"\naddress = \"" + forum.base() +
                                     "/forum-8-1.html\"\nlayout = \"福利吧\"\n"
                                     "[patterns.\"" +
                                     kBoardName + "\"]\nauthor = 'no-author-here'\n"),
        OneCycle());
    const int board = kSlotCount + 1;
    ASSERT_EQ(harness.monitors->Count(), board);
    EXPECT_EQ(ReadText(harness.monitors->AddressBoxOf(board)), forum.base() + "/forum-8-1.html");
    EXPECT_EQ(harness.monitors->GridOf(board).tag(), kGridTagBase + board);

    harness.Start(6);
    harness.Start(board);
    ASSERT_TRUE(harness.log.WaitFor(2));
    EXPECT_EQ(forum.Hits("/forum-8-1.html"), 1);
    EXPECT_EQ(sites.Hits("/forum-8-1.html"), 0);

    const CycleReport ofBoard = ReportOf(harness.log, board);
    EXPECT_EQ(ofBoard.slot, 0);
    EXPECT_EQ(ofBoard.board, kBoardName);
    const CycleReport ofSlot = ReportOf(harness.log, 6);
    EXPECT_EQ(ofSlot.slot, 6);
    EXPECT_EQ(ofSlot.board, "");
    ASSERT_GT(ofBoard.rows.size(), 30u);
    ASSERT_EQ(ofSlot.rows.size(), ofBoard.rows.size());
    for (std::size_t i = 0; i < ofBoard.rows.size(); ++i) {
        SCOPED_TRACE(i);
        // Relative links take the board's own base, not the site's.
        EXPECT_EQ(ofBoard.rows[i].link.rfind(forum.base() + "/thread-", 0), 0u) << ofBoard.rows[i].link;
        EXPECT_EQ(ofSlot.rows[i].link.rfind(sites.base() + "/thread-", 0), 0u) << ofSlot.rows[i].link;
        EXPECT_EQ(ofBoard.rows[i].title, ofSlot.rows[i].title);
        EXPECT_EQ(ofBoard.rows[i].author, "");
        EXPECT_NE(ofSlot.rows[i].author, "");
    }
    EXPECT_EQ(GridGetCell(harness.monitors->GridOf(board), 1, kLinkColumn), ofBoard.rows[0].link);
}

// The gap is process-wide: the test leaves it off, as the other tests expect.
struct GapGuard {
    explicit GapGuard(std::chrono::milliseconds gap) { SetHostGap(gap); }
    ~GapGuard() { SetHostGap(0ms); }
};

TEST(UserBoards, FiftyOnOneHostKeepItsSpacing) {
    LoopbackServer sites;
    LoopbackServer forum;
    std::mutex mutex;
    std::vector<Clock::time_point> arrivals;
    const std::string base = forum.base();
    forum.Get(R"(/forum-(\d+)-1\.html)", [&](const httplib::Request&, httplib::Response& response) {
        {
            std::lock_guard lock(mutex);
            arrivals.push_back(Clock::now());
        }
        response.set_content(test::ForumPage(Site::FuLiBa, base, 35), "text/html");
    });
    constexpr int kBoards = 50;
    std::string toml;
    for (int i = 1; i <= kBoards; ++i)
        toml += "[[boards]]\nname = \"b" + std::to_string(i) + "\"\naddress = \"" + base + "/forum-" +
                std::to_string(i) + "-1.html\"\nlayout = \"福利吧\"\n";
    test::MonitorHarness harness(WithBoards(sites.base(), toml), OneCycle());
    ASSERT_EQ(harness.monitors->Count(), kSlotCount + kBoards);

    constexpr auto kGap = 30ms;
    GapGuard guard(kGap);
    for (int number = kSlotCount + 1; number <= kSlotCount + kBoards; ++number) harness.Start(number);
    ASSERT_TRUE(harness.log.WaitFor(kBoards, 30s));
    for (int i = 1; i <= kBoards; ++i) EXPECT_EQ(forum.Hits("/forum-" + std::to_string(i) + "-1.html"), 1) << i;
    EXPECT_EQ(sites.TotalHits(), 0);

    std::lock_guard lock(mutex);
    ASSERT_EQ(arrivals.size(), static_cast<std::size_t>(kBoards));
    std::sort(arrivals.begin(), arrivals.end());
    // Fifty low-priority workers: one request may reach the server late and
    // the next on time, so single gaps are not exact; the whole run is as
    // long as the gaps make it, but for one late arrival.
    EXPECT_GE(arrivals.back() - arrivals.front(), (kBoards - 1) * kGap - 100ms);
    std::vector<std::string> names;
    for (const CycleReport& report : harness.log.reports()) names.push_back(report.board);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
}

}  // namespace
}  // namespace lumora

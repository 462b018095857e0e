// What a watcher adds on top of the cycle: new-post marks, health, back-off,
// charset sniffing and exclude words.
#include <gtest/gtest.h>

#include <atomic>

#include "controls/toolkit.h"
#include "core/charset.h"
#include "monitor/http_page_reader.h"
#include "monitor/monitors.h"
#include "support/board_pages.h"
#include "support/loopback_server.h"
#include "support/monitor_harness.h"

namespace lumora {
namespace {

using namespace std::chrono_literals;
using test::LoopbackServer;

// Before the harness, so that it outlives the workers that call it.
struct WithPauseLog {
    // Kept in a base listed before MonitorHarness, so it is built first and destroyed last, after
    // the harness's workers stop calling it.
    test::PauseLog pauseLog;
};

// A monitor harness whose reader makes real HTTP requests to the loopback server, with the given
// exclude words, a cycle count and a stall limit.
struct Watch : WithPauseLog, test::MonitorHarness {
    // Sanitizer builds on a loaded machine answer slowly: keep the stall limit
    // generous unless a test is about the stall itself.
    Watch(LoopbackServer& server, int cycles, std::vector<Text> exclude = {}, std::chrono::milliseconds stall = 5s)
        : MonitorHarness(Excluding(test::PointedAt(server.base()), std::move(exclude)), Options(cycles, stall)) {}

    // Called while the MonitorHarness base is being initialised. pauseLog can already be used
    // because WithPauseLog is initialised earlier.
    Monitors::Options Options(int cycles, std::chrono::milliseconds stall) {
        Monitors::Options options;
        TransferLimits limits;
        limits.connectTimeout = 1s;
        limits.stallTimeout = stall;
        limits.totalTimeout = 10s;
        options.reader = HttpPageReader(limits);
        options.maxCycles = cycles;
        options.pause = pauseLog.Function();
        return options;
    }
    // Static, because it runs before any base is built.
    static Settings Excluding(Settings settings, std::vector<Text> exclude) {
        settings.exclude = std::move(exclude);
        return settings;
    }
    std::vector<std::chrono::milliseconds> Pauses() const { return pauseLog.pauses(); }

    // Gives the harness's cycle log a clearer name.
    test::CycleLog& reports = log;
};

std::vector<Text> Links(const std::vector<PostRecord>& posts) {
    std::vector<Text> links;
    for (const auto& post : posts) links.push_back(post.link);
    return links;
}

// Cycle 1 is the baseline and marks nothing. In cycle 2, post 36 is new, but post 2's edited title
// is not, because identity is the link. In cycle 3, post 1 returns and is not new, because its
// link was seen before.
TEST(NewPosts, IdentityIsTheLinkAndTheFirstCycleIsTheBaseline) {
    LoopbackServer server;
    std::string base = server.base();
    std::atomic<int> served = 0;
    server.Get("/forum-19-1.html", [&](const httplib::Request&, httplib::Response& response) {
        int cycle = ++served;
        std::string page;
        if (cycle == 1) {
            page = test::ForumPage(Site::ZhuanKeBa, base, 35, 1);  // ids 1..35
        } else if (cycle == 2) {
            // Post 1 leaves, post 36 arrives, post 2's title is edited.
            page = test::ForumPage(Site::ZhuanKeBa, base, 35, 2);
            // Part of post 2's expected title is found in the page and " (edited)" is appended to
            // it.
            std::string old = test::ExpectedPost(Site::ZhuanKeBa, base, 2).title.substr(7);
            page.replace(page.find(old), old.size(), old + " (edited)");
        } else {
            page = test::ForumPage(Site::ZhuanKeBa, base, 36, 1);  // post 1 is back
        }
        response.set_content(page, "text/html");
    });
    Watch watch(server, 3);
    watch.Start(1);
    ASSERT_TRUE(watch.reports.WaitFor(3));
    EXPECT_TRUE(watch.reports.At(0).newPosts.empty());
    EXPECT_EQ(Links(watch.reports.At(1).newPosts), (std::vector<Text>{test::PostLink(Site::ZhuanKeBa, base, 36)}));
    EXPECT_TRUE(watch.reports.At(2).newPosts.empty());

    // The mark stays with the post, which now sits at row 36.
    const Grid& grid = watch.monitors->GridOf(1);
    for (int row = 1; row <= 35; ++row) EXPECT_FALSE(grid.RowMarked(row)) << row;
    // The page for cycle 3 lists ids 1 to 36, so post 36 lands in row 36. Column 4 holds its link.
    ASSERT_EQ(GridGetCell(grid, 36, 4), test::PostLink(Site::ZhuanKeBa, base, 36));
    EXPECT_TRUE(grid.RowMarked(36));
    watch.monitors->AcknowledgeRow(1, 36);
    EXPECT_FALSE(grid.RowMarked(36));
}

// Each cycle offsets the sitemap ids by the served count, so cycle 2 shows ids 2 to 4 and only id
// 4, in row 3, is new.
TEST(NewPosts, AcknowledgedWhenTheUserHasSeenThePage) {
    LoopbackServer server;
    std::string base = server.base();
    std::atomic<int> served = 0;
    server.Get("/sitemap.php", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(test::SitemapPage(base, 3, ++served), "text/html");
    });
    Watch watch(server, 2);
    watch.Start(8);
    ASSERT_TRUE(watch.reports.WaitFor(2));
    const Grid& grid = watch.monitors->GridOf(8);
    EXPECT_FALSE(grid.RowMarked(1));  // ids 2, 3 were shown in the first cycle
    EXPECT_FALSE(grid.RowMarked(2));
    EXPECT_TRUE(grid.RowMarked(3));  // id 4 is new
    watch.monitors->AcknowledgeNewPosts(8);
    EXPECT_FALSE(grid.RowMarked(3));
}

// The first cycle shows three posts and the second shows five, so rows 4 and 5 are marked.
// Acknowledging a link that is not on the board changes nothing.
TEST(NewPosts, AcknowledgingSomeLinksLeavesTheOtherMarks) {
    LoopbackServer server;
    std::string base = server.base();
    std::atomic<int> served = 0;
    server.Get("/sitemap.php", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(test::SitemapPage(base, ++served == 1 ? 3 : 5, 1), "text/html");
    });
    Watch watch(server, 2);
    watch.Start(8);
    ASSERT_TRUE(watch.reports.WaitFor(2));
    const Grid& grid = watch.monitors->GridOf(8);
    ASSERT_TRUE(grid.RowMarked(4));
    ASSERT_TRUE(grid.RowMarked(5));
    watch.monitors->AcknowledgeLinks(8, {test::PostLink(Site::XianBaoWu, base, 4), "http://elsewhere.example/"});
    EXPECT_FALSE(grid.RowMarked(4));
    EXPECT_TRUE(grid.RowMarked(5));
    EXPECT_EQ(watch.monitors->UnacknowledgedCount(8), 1u);
}

// Four failures are checked. Slot 1 points at port 1 and fails to connect. Slot 2 reads pages that
// have no thread list. Slot 9 gets 403. Slot 8 hits a body that never sends a byte, under a 500 ms
// stall limit. StopAll runs before the second Watch starts.
TEST(MonitorHealth, SaysWhatWentWrongInPlainWords) {
    LoopbackServer server;
    server.Get(R"(/sort/huodong/page/\d+)", [](const httplib::Request&, httplib::Response& response) {
        response.status = 403;
        response.set_content("forbidden", "text/plain");
    });
    server.Get(R"(/forum-15-\d+\.html)", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<html><body>a new theme, no thread list</body></html>", "text/html");
    });
    server.Get("/sitemap.php", [&](const httplib::Request&, httplib::Response& response) {
        // Returning false only once the server is stopping keeps the response open with no data.
        response.set_chunked_content_provider("text/html", [&](std::size_t, httplib::DataSink&) {
            // Never a byte: the stall limit must end it.
            while (!server.stopping()) std::this_thread::sleep_for(5ms);
            return false;
        });
    });
    Watch watch(server, 1);
    SetText(watch.monitors->AddressBoxOf(1), "http://127.0.0.1:1/forum-19-1.html");
    for (int slot : {1, 2, 9}) watch.Start(slot);
    ASSERT_TRUE(watch.reports.WaitFor(3));
    watch.monitors->StopAll();
    Watch stalling(server, 1, {}, 500ms);
    stalling.Start(8);
    ASSERT_TRUE(stalling.reports.WaitFor(1));

    SlotHealth refused = watch.monitors->HealthOf(1);
    EXPECT_EQ(refused.lastFailureKind, TransferFailure::Connect);
    EXPECT_FALSE(refused.lastSuccess);
    EXPECT_NE(HealthText(refused).find("连接失败"), std::string::npos) << HealthText(refused);

    SlotHealth changed = watch.monitors->HealthOf(2);
    EXPECT_TRUE(changed.markupChanged);
    EXPECT_TRUE(changed.lastSuccess);
    // Slot 2 reads six pages successfully but finds no posts, so its health flags changed markup
    // instead of a failure.
    EXPECT_EQ(changed.pagesRead, 6);
    EXPECT_NE(HealthText(changed).find("页面结构可能已改变"), std::string::npos);

    SlotHealth forbidden = watch.monitors->HealthOf(9);
    EXPECT_EQ(forbidden.lastFailureStatus, 403);
    EXPECT_TRUE(forbidden.backingOff);
    EXPECT_NE(HealthText(forbidden).find("HTTP 403"), std::string::npos);
    EXPECT_NE(HealthText(forbidden).find("放慢"), std::string::npos);

    SlotHealth stalled = stalling.monitors->HealthOf(8);
    EXPECT_EQ(stalled.lastFailureKind, TransferFailure::Timeout);
    EXPECT_NE(HealthText(stalled).find("超时"), std::string::npos);
}

TEST(MonitorBackOff, RefusalEndsPagingDoublesThePauseAndHonoursRetryAfter) {
    LoopbackServer server;
    std::string base = server.base();
    std::atomic<int> served = 0;
    // 503, 429 with Retry-After 120, 403, then good pages.
    server.Get(R"(/forum-19-(\d+)\.html)", [&](const httplib::Request&, httplib::Response& response) {
        // A single route serves every page number, so the hit count equals the number of requests
        // made.
        int n = ++served;
        if (n == 1) {
            response.status = 503;
        } else if (n == 2) {
            response.status = 429;
            response.set_header("Retry-After", "120");
        } else if (n == 3) {
            response.status = 403;
        } else {
            response.set_content(test::ForumPage(Site::ZhuanKeBa, base, 35), "text/html");
        }
    });
    Watch watch(server, 4);
    watch.Start(1);
    ASSERT_TRUE(watch.reports.WaitFor(4));
    // Four hits in four cycles: a refused cycle does not go on to later pages.
    EXPECT_EQ(server.TotalHits(), 4);  // no paging into a refusing server
    // The numbers read as a base of 10 s that doubles after each refusal. The 503 gives 20 s.
    // After the 429 the doubled value is 40 s, but Retry-After's 120 s is used instead. The 403
    // then gives 80 s, so Retry-After does not feed the doubling. The fourth cycle is the last
    // one, so it records no pause.
    EXPECT_EQ(watch.Pauses(), (std::vector<std::chrono::milliseconds>{20s, 120s, 80s}));
    EXPECT_FALSE(watch.monitors->HealthOf(1).backingOff);
    EXPECT_EQ(watch.monitors->HealthOf(1).nextPause, 10s);
}

// The same board is served three ways: UTF-8 declared in the header, UTF-8 declared only in the
// meta tag, and GBK declared as gbk. Row 1 must show the same title and author in every slot.
TEST(CharsetSniffing, Utf8DeclaredForumPagesAreParsedAsGbk) {
    LoopbackServer server;
    std::string base = server.base();
    std::string gbk = test::ForumPage(Site::ZhuanKeBa, base, 35);
    std::string utf8 = GbkToUtf8(gbk);
    std::string metaOnly = utf8;
    // 11 is the length of "charset=gbk".
    metaOnly.replace(metaOnly.find("charset=gbk"), 11, "charset=utf-8");
    server.Serve("/forum-19-1.html", utf8, "text/html; charset=UTF-8");
    server.Serve("/forum-15-1.html", metaOnly, "text/html");
    server.Serve("/forum-31-1.html", gbk, "text/html; charset=gbk");
    Watch watch(server, 1);
    for (int slot : {1, 2, 3}) watch.Start(slot);
    ASSERT_TRUE(watch.reports.WaitFor(3));
    test::BoardPost first = test::ExpectedPost(Site::ZhuanKeBa, base, 1);
    for (int slot : {1, 2, 3}) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(GridGetCell(watch.monitors->GridOf(slot), 1, 2), first.title);
        EXPECT_EQ(GridGetCell(watch.monitors->GridOf(slot), 1, 3), first.author);
    }
}

// Of the ten sitemap posts, five contain the exclude word and are dropped. Each kept row must
// still contain the other byte sequence.
TEST(ExcludeWords, DropAKeptPostWhoseTitleHoldsOne) {
    LoopbackServer server;
    std::string base = server.base();
    server.Serve("/sitemap.php", test::SitemapPage(base, 10), "text/html");
    Watch watch(server, 1, {"\xC7\xA9\xB5\xBD"});  // 签到: the even ids
    watch.Start(8);
    ASSERT_TRUE(watch.reports.WaitFor(1));
    CycleReport report = watch.reports.At(0);
    // lastFailure is printed when the count is wrong, to show why the cycle read nothing.
    ASSERT_EQ(report.rows.size(), 5u) << report.lastFailure;
    for (const auto& post : report.rows) EXPECT_NE(post.title.find("\xBA\xEC\xB0\xFC"), Text::npos);  // 红包
}

// A board with fewer pages than the cycle looks ahead: the 404 past its last
// page is its end, not an error the health keeps showing. A wait for the
// host's gap shows in the health.
TEST(MonitorHealth, APagePastTheLastIsTheBoardsEndAndAHostWaitShows) {
    // Only page 1 exists. The look-ahead request for page 2 gets a 404, and that ends the board
    // with no recorded failure.
    LoopbackServer server;
    server.Serve("/forum-19-1.html", test::ForumPage(Site::ZhuanKeBa, server.base(), 3));
    Watch watch(server, 1);
    watch.Start(1);
    ASSERT_TRUE(watch.reports.WaitFor(1, 10s));
    const CycleReport report = watch.reports.reports().front();
    EXPECT_EQ(report.pagesTried, 2);
    EXPECT_EQ(report.pagesRead, 1);
    EXPECT_TRUE(report.failures.empty());
    const SlotHealth health = watch.monitors->HealthOf(1);
    EXPECT_EQ(health.lastFailureStatus, 0);
    EXPECT_EQ(HealthText(health).find("最近错误"), std::string::npos) << HealthText(health);

    SlotHealth waited = health;
    // A host wait of 600 ms must appear in the health text as a count of milliseconds.
    waited.hostWait = 600ms;
    EXPECT_NE(HealthText(waited).find("600 毫秒"), std::string::npos) << HealthText(waited);
}

}  // namespace
}  // namespace lumora

/*
 * Runs the slot monitors end to end against a local HTTP server. Each test registers page handlers
 * on a LoopbackServer and builds a Harness whose Monitors points every slot at that server. It
 * ticks a slot with Start, waits on the cycle log for reports, then checks server hit counts,
 * report fields and grid cells. Harness sets the reader limits, how many cycles a worker runs and,
 * if given, the pause function, so NoPause or a recording pause runs cycles back to back. Stop
 * tests time StopMonitor and the destruction of the monitors, and count grid writes seen after a
 * stop through the grid's change subscription.
 */
#include "monitor/monitors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "controls/toolkit.h"
#include "monitor/http_page_reader.h"
#include "support/board_pages.h"
#include "support/loopback_server.h"
#include "support/monitor_harness.h"

namespace lumora {
namespace {

using namespace std::chrono_literals;
using test::LoopbackServer;

using test::CycleLog;
using test::NoPause;

// Monitors wired to one loopback server, with options chosen per test.
struct Harness : test::MonitorHarness {
    // maxCycles defaults to 1, so a plain Harness yields a single cycle report per started slot.
    explicit Harness(LoopbackServer& server, int maxCycles = 1, PauseFunction pause = nullptr)
        : MonitorHarness(test::PointedAt(server.base()), Options(maxCycles, std::move(pause))) {}

    // The pause is replaced only when a function is given; a null one keeps the pause
    // Monitors::Options already holds, which is the real, interruptible one.
    static Monitors::Options Options(int maxCycles, PauseFunction pause) {
        Monitors::Options options;
        options.reader = HttpPageReader(test::TestLimits());
        options.maxCycles = maxCycles;
        if (pause) options.pause = std::move(pause);
        return options;
    }
};

// Serves every forum list page "/forum-B-N.html" with postsPerPage posts, ids
// from N*100 so pages differ.
void ServeForum(LoopbackServer& server, Site site, int postsPerPage) {
    std::string base = server.base();
    // Group 1, the board number, is ignored, so one handler serves every board. Group 2 is the
    // page number, so page 1 gets ids from 100 and page 2 from 200.
    server.Get(R"(/forum-(\d+)-(\d+)\.html)", [=](const httplib::Request& request, httplib::Response& response) {
        int page = std::stoi(request.matches[2]);
        response.set_content(test::ForumPage(site, base, postsPerPage, page * 100), "text/html");
    });
}

// For every slot in the table, checks the controls the monitors create: address, interval, start
// button and result grid.
TEST(MonitorSlots, TableControlsAndGridSetUp) {
    LoopbackServer server;
    Harness harness(server);
    const Monitors& monitors = *harness.monitors;
    for (const auto& slot : kSlotTable) {
        SCOPED_TRACE(slot.number);
        EXPECT_EQ(ReadText(monitors.AddressBoxOf(slot.number)), server.base() + std::string(slot.defaultPath));
        EXPECT_EQ(ReadText(monitors.IntervalBoxOf(slot.number)), "10");
        EXPECT_FALSE(IsChecked(monitors.StartButtonOf(slot.number)));
        auto* grid = dynamic_cast<Grid*>(FindControlByTag(harness.form, 90 + slot.number));
        // The grid found on the form by tag must be the same object GridOf returns, so lookups by
        // tag and by slot agree.
        ASSERT_EQ(grid, &monitors.GridOf(slot.number));
        EXPECT_EQ(grid->name(), slot.grid);
        // Row 0 holds the headers, which leaves 49 rows for posts; the 60-post test relies on this
        // limit.
        EXPECT_EQ(grid->RowCount(), 50);
        ASSERT_EQ(grid->ColumnCount(), 5);
        EXPECT_EQ(GridGetCell(*grid, 0, 1), "\xB1\xEA\xC7\xA9");  // 标签
        EXPECT_EQ(GridGetCell(*grid, 0, 2), "\xB1\xEA\xCC\xE2 \xCB\xAB\xBB\xF7\xB4\xF2\xBF\xAA\xCD\xF8\xD6\xB7");
        EXPECT_EQ(GridGetCell(*grid, 0, 3), "\xCC\xE1\xB3\xF6\xD5\xDF");  // 提出者
        EXPECT_EQ(GridGetCell(*grid, 0, 4), "");
        const int widths[] = {60, 50, 500, 100, 0};
        for (int column = 0; column < 5; ++column) EXPECT_EQ(grid->ColumnWidth(column), widths[column]);
    }
}

TEST(MonitorCycle, PagesAheadUntilThirtyPostsOrFiveFurtherTries) {
    struct Row {
        const char* name;
        int slot;
        int postsPerPage;
        int expectedReads;
    };
    // A cycle stops once 30 posts are kept or after five pages beyond the first. With 35 per page,
    // one read reaches 30. With 12 per page, reads give 12, 24 and then 36, so it takes three
    // reads. With 0 per page, the first read plus five more makes six.
    const Row rows[] = {
        {"35 kept posts: one read", 1, 35, 1},   {"12 per page: three reads", 1, 12, 3}, {"none: six reads", 1, 0, 6},
        {"福利吧 pages the same way", 6, 12, 3}, {"抢抢网 pages the same way", 7, 0, 6},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LoopbackServer server;
        Site site = FindSlot(row.slot)->site;
        ServeForum(server, site, row.postsPerPage);
        Harness harness(server);
        harness.Start(row.slot);
        ASSERT_TRUE(harness.log.WaitFor(1));
        EXPECT_EQ(server.TotalHits(), row.expectedReads);
        CycleReport report = harness.log.reports().front();
        EXPECT_EQ(report.pagesTried, row.expectedReads);
        EXPECT_EQ(report.postsKept, row.postsPerPage * row.expectedReads);
        // The pages continue one from the other.
        std::string board = std::string(FindSlot(row.slot)->defaultPath).substr(0, 10);
        for (int page = 1; page <= row.expectedReads; ++page)
            EXPECT_EQ(server.Hits(board.substr(0, board.rfind('-')) + "-" + std::to_string(page) + ".html"), 1) << page;
    }
}

// Slot 8 reads its sitemap once. Slot 9 reads the address in its box first, then continues by page
// number under the site base.
TEST(MonitorCycle, SitemapReadsOnePageAndArticleListPagesUnderItsBase) {
    LoopbackServer server;
    std::string base = server.base();
    server.Get("/sitemap.php", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(test::SitemapPage(base, 2), "text/html");
    });
    server.Get(R"(/sort/huodong/page/(\d+))", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(test::ArticlePage(base, 12), "text/html; charset=UTF-8");
    });
    server.Get("/elsewhere/page/9", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(test::ArticlePage(base, 12), "text/html; charset=UTF-8");
    });
    Harness harness(server);
    harness.Start(8);
    // The address box may point anywhere; further pages come from the base.
    SetText(harness.monitors->AddressBoxOf(9), base + "/elsewhere/page/9");
    // Slot 9 reads 12 posts on each of pages 9, 10 and 11, reaching 36 of the required 30, so page
    // 12 is never asked for.
    harness.Start(9);
    ASSERT_TRUE(harness.log.WaitFor(2));
    EXPECT_EQ(server.Hits("/sitemap.php"), 1);
    EXPECT_EQ(server.Hits("/elsewhere/page/9"), 1);
    EXPECT_EQ(server.Hits("/sort/huodong/page/10"), 1);
    EXPECT_EQ(server.Hits("/sort/huodong/page/11"), 1);
    EXPECT_EQ(server.Hits("/sort/huodong/page/12"), 0);
    const Grid& grid = harness.monitors->GridOf(9);
    test::BoardPost first = test::ExpectedPost(Site::ZhuanKeZhiJia, base, 1);
    EXPECT_EQ(GridGetCell(grid, 1, 1), first.category);
    EXPECT_EQ(GridGetCell(grid, 1, 2), first.title);
    EXPECT_EQ(GridGetCell(grid, 1, 3), first.author);
    EXPECT_EQ(GridGetCell(grid, 1, 4), first.link);
}

// One page with 60 posts meets the 30-post target in a single read. All 60 are counted as kept,
// but only the first 49 fit in the grid's rows.
TEST(MonitorCycle, WritesRowsOneToFortyNineInColumnOrder) {
    LoopbackServer server;
    ServeForum(server, Site::ZhuanKeBa, 60);
    Harness harness(server);
    harness.Start(1);
    ASSERT_TRUE(harness.log.WaitFor(1));
    const Grid& grid = harness.monitors->GridOf(1);
    for (int row : {1, 49}) {
        test::BoardPost post = test::ExpectedPost(Site::ZhuanKeBa, server.base(), 100 + row - 1);
        EXPECT_EQ(GridGetCell(grid, row, 1), post.category);
        EXPECT_EQ(GridGetCell(grid, row, 2), post.title);
        EXPECT_EQ(GridGetCell(grid, row, 3), post.author);
        EXPECT_EQ(GridGetCell(grid, row, 4), post.link);
    }
    // Column 0 is never written by a cycle.
    EXPECT_EQ(GridGetCell(grid, 1, 0), "");
    EXPECT_EQ(harness.log.reports().front().rows.size(), 49u);
    EXPECT_EQ(harness.log.reports().front().postsKept, 60);
}

TEST(MonitorCycle, RowsBelowAShorterCycleAreEmptiedUnlessNothingWasRead) {
    LoopbackServer server;
    std::string base = server.base();
    std::atomic<int> cycle = 0;
    // First cycle: 35 posts; second: 12 per page (36 over three pages, only
    // 12 from the first)... keep it simple: 35 then 31, then the server fails.
    server.Get(R"(/forum-19-(\d+)\.html)", [&](const httplib::Request&, httplib::Response& response) {
        // The counter advances per request, not per cycle. The first two cycles each need one
        // page, since 40 and 31 both reach 30, so every later request gets 503.
        int n = ++cycle;
        if (n == 1)
            response.set_content(test::ForumPage(Site::ZhuanKeBa, base, 40), "text/html");
        else if (n == 2)
            response.set_content(test::ForumPage(Site::ZhuanKeBa, base, 31, 500), "text/html");
        else {
            response.status = 503;
            response.set_content("busy", "text/plain");
        }
    });
    // Three cycles with no pause between them, so the test needs no waiting.
    Harness harness(server, 3, NoPause);
    harness.Start(1);
    ASSERT_TRUE(harness.log.WaitFor(3));
    const Grid& grid = harness.monitors->GridOf(1);
    // The second cycle's ids start at 500, so its 31st row links to id 530. Rows 32 to 40, left
    // over from the 40-post first cycle, must be blanked.
    EXPECT_EQ(GridGetCell(grid, 31, 4), test::PostLink(Site::ZhuanKeBa, base, 530));
    for (int column = 1; column <= 4; ++column) {
        EXPECT_EQ(GridGetCell(grid, 32, column), "") << column;
        EXPECT_EQ(GridGetCell(grid, 40, column), "") << column;
    }
    // The third cycle read nothing but error pages: the grid stays as it was.
    auto reports = harness.log.reports();
    EXPECT_EQ(reports[2].pagesRead, 0);
    EXPECT_EQ(reports[2].lastFailure, "HTTP 503");
    EXPECT_EQ(GridGetCell(grid, 1, 4), test::PostLink(Site::ZhuanKeBa, base, 500));
}

// PauseForInterval turns the box text into whole seconds. A leading blank or full-width digits
// still read as a number. Zero, negative or non-numeric text gives no pause. A value too large
// saturates at 2147483647 ms, the largest 32-bit signed count, rather than wrapping.
TEST(MonitorCycle, IntervalBoxReadByTheToNumberRule) {
    struct Row {
        const char* name;
        Text interval;
        std::chrono::milliseconds pause;
    };
    const Row rows[] = {
        {"ten", "10", 10s},
        {"leading blank", " 10", 10s},
        {"full-width digits", "\xA3\xB1\xA3\xB0", 10s},
        {"zero", "0", 0ms},
        {"negative", "-5", 0ms},
        {"not a number", "abc", 0ms},
        {"huge", "99999999999", std::chrono::milliseconds(2147483647)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PauseForInterval(row.interval), row.pause);
    }

    // End to end: the worker asks for exactly that pause, read at each pause.
    LoopbackServer server;
    ServeForum(server, Site::ZhuanKeBa, 35);
    std::mutex mutex;
    std::vector<std::chrono::milliseconds> pauses;
    // The recording pause stores each requested length under a lock, since the worker calls it
    // from its own thread.
    Harness harness(server, 2, [&](std::chrono::milliseconds pause, std::stop_token) {
        std::lock_guard lock(mutex);
        pauses.push_back(pause);
        return true;
    });
    // The box is changed before Start, so the pause after the first cycle must already use 7 s,
    // not the default 10.
    SetText(harness.monitors->IntervalBoxOf(1),
            "\xA1\xA1"
            "7");  // full-width space, 7
    harness.Start(1);
    ASSERT_TRUE(harness.log.WaitFor(2));
    std::lock_guard lock(mutex);
    // Two cycles mean at least one pause was asked for between them.
    ASSERT_GE(pauses.size(), 1u);
    EXPECT_EQ(pauses[0], 7s);
}

// Once the first report arrives, the worker sits in its 10 s pause. StopMonitor must return at
// once and untick the button, and destroying the monitors must join the worker well inside that
// pause. There is no second request and no grid write after the stop.
TEST(MonitorStop, DuringThePauseIsImmediateAndFinal) {
    LoopbackServer server;
    ServeForum(server, Site::ZhuanKeBa, 35);
    Harness harness(server, 0);  // the real, interruptible 10 s pause
    harness.Start(2);
    ASSERT_TRUE(harness.log.WaitFor(1));
    std::atomic<int> writesAfterStop = 0;
    // Subscribed after the first cycle's writes, so only writes made after this point are counted.
    harness.monitors->GridOf(2).changed().Subscribe([&](const Change&) { ++writesAfterStop; });

    auto before = std::chrono::steady_clock::now();
    harness.monitors->StopMonitor(2);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 100ms);
    EXPECT_FALSE(IsChecked(harness.monitors->StartButtonOf(2)));
    EXPECT_FALSE(harness.monitors->IsRunning(2));
    harness.monitors.reset();  // joins the worker: it must end promptly
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
    EXPECT_EQ(server.TotalHits(), 1);
    EXPECT_EQ(writesAfterStop, 0);
}

TEST(MonitorStop, DuringADrippingReadNoWriteFollows) {
    LoopbackServer server;
    std::atomic<bool> dripping = false;
    std::string page = test::ForumPage(Site::ZhuanKeBa, server.base(), 35);
    server.Get("/forum-19-1.html", [&](const httplib::Request&, httplib::Response& response) {
        // Sends the page one byte every 20 ms, so a read of the whole page would take far longer
        // than the test allows.
        response.set_content_provider(page.size(), "text/html",
                                      [&](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                          dripping = true;
                                          // Ends the transfer as soon as the server shuts down, so
                                          // teardown does not wait for the rest of the page.
                                          if (server.stopping()) return false;
                                          std::this_thread::sleep_for(20ms);
                                          return sink.write(page.data() + offset, 1);
                                      });
    });
    Harness harness(server, 0);
    std::atomic<int> writes = 0;
    harness.monitors->GridOf(1).changed().Subscribe([&](const Change&) { ++writes; });
    harness.Start(1);
    // Spins for up to 5 s until the worker's read has begun and the first byte is being sent.
    for (auto deadline = std::chrono::steady_clock::now() + 5s;
         !dripping && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::yield();
    ASSERT_TRUE(dripping);

    auto before = std::chrono::steady_clock::now();
    harness.monitors->StopMonitor(1);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 100ms);
    // Stopped mid-read, the worker must write no cell and log no report for the partial page.
    harness.monitors.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
    EXPECT_EQ(writes, 0);
    EXPECT_TRUE(harness.log.reports().empty());
}

// StartMonitor does nothing for an unticked slot or a slot number outside the table. Repeated
// calls on a running slot add no second worker, shown by one hit and no second report within 200
// ms.
TEST(MonitorStart, OneWorkerPerSlotAndOnlyWhenTicked) {
    LoopbackServer server;
    ServeForum(server, Site::ZhuanKeBa, 35);
    Harness harness(server, 0);
    harness.monitors->StartMonitor(1);  // not ticked: nothing
    harness.monitors->StartMonitor(0);  // no such slot
    harness.monitors->StartMonitor(10);
    EXPECT_FALSE(harness.monitors->IsRunning(1));
    harness.Start(1);
    harness.monitors->StartMonitor(1);
    harness.monitors->StartMonitor(1);
    ASSERT_TRUE(harness.log.WaitFor(1));
    EXPECT_FALSE(harness.log.WaitFor(2, 200ms));  // in its 10 s pause, and alone
    EXPECT_EQ(server.TotalHits(), 1);
    // Stopped, it can start again at once.
    harness.monitors->StopMonitor(1);
    harness.Start(1);
    ASSERT_TRUE(harness.log.WaitFor(2));
    EXPECT_EQ(server.TotalHits(), 2);
}

// All slots run with no pause and no cycle limit while the main thread keeps swapping the keyword
// list. Each worker must finish its cycles and stop cleanly under concurrent keyword changes.
TEST(MonitorThreads, KeywordSwapsWhileNineWorkersParse) {
    LoopbackServer server;
    std::string base = server.base();
    ServeForum(server, Site::ZhuanKeBa, 35);
    ServeForum(server, Site::FuLiBa, 35);  // same handler pattern: the first registered serves
    server.Get("/sitemap.php", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(test::SitemapPage(base, 20), "text/html");
    });
    server.Get(R"(/sort/huodong/page/(\d+))", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(test::ArticlePage(base, 35), "text/html; charset=UTF-8");
    });
    Harness harness(server, 0, NoPause);
    for (int slot = 1; slot <= kSlotCount; ++slot) harness.Start(slot);

    // Includes an empty list and a list holding only a line break.
    const Text keywordSets[] = {"", "\xBA\xEC\xB0\xFC\r\n", "QQ\r\n\xC7\xA9\xB5\xBD\r\n", "\r\n"};
    // Swaps keywords until 45 reports are logged, bounded at 100000 swaps so a stuck run cannot
    // loop forever.
    for (int i = 0; !harness.log.WaitFor(45, 1ms) && i < 100000; ++i) harness.keywords.Set(keywordSets[i % 4]);
    ASSERT_TRUE(harness.log.WaitFor(45));
    harness.monitors->StopAll();
    for (int slot = 1; slot <= kSlotCount; ++slot) EXPECT_FALSE(harness.monitors->IsRunning(slot));
}

}  // namespace
}  // namespace lumora

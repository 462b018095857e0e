// One board's cycle as a plain function, and the pause that follows it.
#include "monitor/board_cycle.h"

#include <gtest/gtest.h>

#include <map>

#include "monitor/cycle_pause.h"
#include "support/board_pages.h"

namespace lumora {
namespace {

using namespace std::chrono_literals;

// Answers from a table of pages by address; anything else is a 404.
PageReader TableReader(std::map<std::string, PageRead> pages, std::vector<std::string>& asked) {
    // The lambda owns a copy of the page table and appends each requested address to the caller's
    // vector, so a test can check how many and which pages the cycle asked for. An address missing
    // from the table answers ok with status 404: a finished transfer that reports a missing page,
    // not a transport failure.
    return [pages = std::move(pages), &asked](const std::string& address, std::stop_token) {
        asked.push_back(address);
        auto found = pages.find(address);
        if (found != pages.end()) return found->second;
        PageRead missing;
        missing.ok = true;
        missing.status = 404;
        return missing;
    };
}

// Builds a successful read with status 200 and an HTML content type by default. Tests then
// overwrite single fields to turn it into a refusal or a timeout.
PageRead Page(std::string body, int status = 200, std::string contentType = "text/html") {
    PageRead read;
    read.ok = true;
    read.status = status;
    read.body = Bytes(std::move(body));
    read.contentType = std::move(contentType);
    return read;
}

TEST(BoardCycle, PagesAheadParsesFiltersAndReportsWithoutAThread) {
    const std::string base = "http://board.test";
    std::vector<std::string> asked;
    const PageReader reader =
        TableReader({{base + "/forum-19-1.html", Page(test::ForumPage(Site::ZhuanKeBa, base, 12, 1))},
                     {base + "/forum-19-2.html", Page(test::ForumPage(Site::ZhuanKeBa, base, 12, 13))}},
                    asked);
    const KeywordList keywords;
    // The builder gives this word to the even ids, so of ids 1 to 24 across the two pages only the
    // 12 odd ones stay: front id 1, back id 23.
    const std::vector<std::string> exclude = {"\xC7\xA9\xB5\xBD"};  // 签到: the even ids
    // Designated initializers must follow the declaration order of the argument struct's fields. A
    // default std::stop_token has no stop state, so nothing can stop this cycle.
    const BoardCycleResult result = RunBoardCycle({.board = *FindBoardSite(Site::ZhuanKeBa),
                                                   .base = base,
                                                   .startAddress = base + "/forum-19-1.html",
                                                   .keywords = keywords,
                                                   .exclude = exclude,
                                                   .patterns = BuiltInPatterns(),
                                                   .reader = reader,
                                                   .stop = {}});
    // 6 kept a page: two pages read, then the 404 of page 3 is the board's end.
    EXPECT_EQ(asked.size(), 3u);
    // The third address is the one derived from page 2. Its 404 counts as tried but not read,
    // which gives 3 tried and 2 read and marks the board's end.
    EXPECT_EQ(asked.back(), base + "/forum-19-3.html");
    EXPECT_EQ(result.pagesTried, 3);
    EXPECT_EQ(result.pagesRead, 2);
    EXPECT_TRUE(result.endOfBoard);
    ASSERT_EQ(result.posts.size(), 12u);
    EXPECT_EQ(result.posts.front().link, test::PostLink(Site::ZhuanKeBa, base, 1));
    EXPECT_EQ(result.posts.back().link, test::PostLink(Site::ZhuanKeBa, base, 23));
    // A 404 after at least one page is the normal end of the board, so no failure, failure status
    // or refusal is recorded.
    EXPECT_TRUE(result.failures.empty());
    EXPECT_EQ(result.lastFailureStatus, 0);
    EXPECT_EQ(result.lastFailure, "");
    EXPECT_EQ(result.refusedStatus, 0);
    EXPECT_FALSE(result.stopped);
}

TEST(BoardCycle, ARefusalEndsThePagingWithItsRetryAfter) {
    const std::string base = "http://board.test";
    std::vector<std::string> asked;
    // A 429 on the start page is a refusal. The cycle asks nothing more and carries the server's
    // Retry-After of 120 s out in the result for the pause that follows.
    PageRead refused = Page("busy", 429, "text/plain");
    refused.retryAfter = 120s;
    const PageReader reader = TableReader({{base + "/forum-19-1.html", refused}}, asked);
    const KeywordList keywords;
    const std::vector<std::string> exclude;
    const BoardCycleResult result = RunBoardCycle({.board = *FindBoardSite(Site::FuLiBa),
                                                   .base = base,
                                                   .startAddress = base + "/forum-19-1.html",
                                                   .keywords = keywords,
                                                   .exclude = exclude,
                                                   .patterns = BuiltInPatterns(),
                                                   .reader = reader,
                                                   .stop = {}});
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(result.refusedStatus, 429);
    EXPECT_EQ(result.retryAfter, 120s);
    // lastFailure is built from the status alone, here "HTTP 429", not from the body "busy".
    EXPECT_EQ(result.lastFailure, "HTTP 429");
    EXPECT_TRUE(result.posts.empty());
}

TEST(BoardCycle, AStopDuringAReadEndsTheCycle) {
    std::stop_source stop;
    // The reader asks for a stop while it serves a page with three entries. The result shows the
    // body was dropped: the cycle is marked stopped, no page counts as read and no posts are kept.
    const PageReader reader = [&](const std::string&, std::stop_token) {
        stop.request_stop();
        return Page(test::SitemapPage("http://b.test", 3));
    };
    const KeywordList keywords;
    const std::vector<std::string> exclude;
    const BoardCycleResult result = RunBoardCycle({.board = *FindBoardSite(Site::XianBaoWu),
                                                   .base = "http://b.test",
                                                   .startAddress = "http://b.test/sitemap.php",
                                                   .keywords = keywords,
                                                   .exclude = exclude,
                                                   .patterns = BuiltInPatterns(),
                                                   .reader = reader,
                                                   .stop = stop.get_token()});
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(result.pagesRead, 0);
    EXPECT_TRUE(result.posts.empty());
}

// As the rows show, no refusal gives the interval itself and level 0, ignoring Retry-After. A
// refusal gives max(interval, 5 s) times 2 to the power level + 1, capped at 600 s, and raises the
// level by one. A longer Retry-After replaces that pause, up to 3600 s. Worked example: interval
// 10 s at level 2 doubles to 80 s, which beats a Retry-After of 30 s.
TEST(BackOff, DoublesFromTheIntervalUpToACeilingAndHonoursRetryAfter) {
    struct Row {
        const char* name;
        std::chrono::milliseconds interval;
        int level;
        int refused;
        std::chrono::seconds retryAfter;
        NextPause next;
    };
    // Level 40 would give 10 s times 2 to the 41st before the cap; the row checks that the result
    // still comes out at 600 s.
    const Row rows[] = {
        {"no refusal: the interval, level 0", 10s, 3, 0, 0s, {10s, 0}},
        {"no refusal ignores Retry-After", 10s, 0, 0, 120s, {10s, 0}},
        {"first refusal doubles the interval", 10s, 0, 503, 0s, {20s, 1}},
        {"second refusal doubles again", 10s, 1, 403, 0s, {40s, 2}},
        {"short interval starts from 5 s", 0s, 0, 503, 0s, {10s, 1}},
        {"Retry-After longer than the doubling", 10s, 1, 429, 120s, {120s, 2}},
        {"Retry-After shorter than the doubling", 10s, 2, 429, 30s, {80s, 3}},
        {"ceiling of ten minutes", 10s, 9, 503, 0s, {600s, 10}},
        {"Retry-After beyond the ceiling, up to an hour", 10s, 0, 429, 7200s, {3600s, 1}},
        {"a high level stays bounded", 10s, 40, 503, 0s, {600s, 41}},
    };
    for (const Row& row : rows) {
        // The row name is added to every failure message inside the loop, so a failing case can be
        // told apart.
        SCOPED_TRACE(row.name);
        const NextPause next = BackOff(row.interval, row.level, row.refused, row.retryAfter);
        EXPECT_EQ(next.pause, row.next.pause);
        EXPECT_EQ(next.level, row.next.level);
    }
}

// A cycle ends its paging at the board's end, after a read that timed out
// (a dripping server would cost the whole timeout per page) and at a start
// page that is missing, which is a failure; it stores what a grid shows and
// counts the rest.
TEST(BoardCycle, PagingEndsAtTheBoardsEndOrATimeoutAndOnlyShownPostsAreStored) {
    const std::string base = "http://board.test";
    // The timed-out read still carries a body with three posts and status 200; only ok and
    // failureKind mark it as failed.
    PageRead timedOut = Page(test::ForumPage(Site::ZhuanKeBa, base, 3, 1));
    timedOut.ok = false;
    timedOut.status = 200;
    timedOut.failureKind = TransferFailure::Timeout;
    timedOut.failure = "timed out";
    struct Row {
        const char* name;
        std::map<std::string, PageRead> pages;
        std::size_t asked;
        int pagesRead;
        int postsKept;
        std::size_t failures;
        bool endOfBoard;
    };
    // Rows: an empty table makes the start page a failure and the second page's 404 the end, so
    // two addresses are asked. One page with 3 posts, then a 404, ends the board. A timeout keeps
    // the 3 parsed posts but counts no page as read and asks for no second page. A 120-post page
    // is the only page asked and does not reach the board's end.
    const Row rows[] = {
        {"a missing start page is a failure, the next one the end", {}, 2, 0, 0, 1, true},
        {"a page past the last one ends the board",
         {{base + "/forum-19-1.html", Page(test::ForumPage(Site::ZhuanKeBa, base, 3, 1))}},
         2,
         1,
         3,
         0,
         true},
        {"a timed-out read ends the paging", {{base + "/forum-19-1.html", timedOut}}, 1, 0, 3, 1, false},
        {"many posts: 49 stored, all counted",
         {{base + "/forum-19-1.html", Page(test::ForumPage(Site::ZhuanKeBa, base, 120, 1))}},
         1,
         1,
         120,
         0,
         false},
    };
    const KeywordList keywords;
    const std::vector<std::string> exclude;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> asked;
        const PageReader reader = TableReader(row.pages, asked);
        const BoardCycleResult result = RunBoardCycle({.board = *FindBoardSite(Site::ZhuanKeBa),
                                                       .base = base,
                                                       .startAddress = base + "/forum-19-1.html",
                                                       .keywords = keywords,
                                                       .exclude = exclude,
                                                       .patterns = BuiltInPatterns(),
                                                       .reader = reader,
                                                       .stop = {}});
        EXPECT_EQ(asked.size(), row.asked);
        EXPECT_EQ(result.pagesRead, row.pagesRead);
        EXPECT_EQ(result.postsKept, row.postsKept);
        // posts holds at most kPostsStored records, while postsKept counts every kept post. So 3
        // kept gives 3 stored, and 120 kept gives the constant's value.
        EXPECT_EQ(result.posts.size(), static_cast<std::size_t>(std::min(row.postsKept, kPostsStored)));
        EXPECT_EQ(result.failures.size(), row.failures);
        EXPECT_EQ(result.endOfBoard, row.endOfBoard);
    }
}

}  // namespace
}  // namespace lumora

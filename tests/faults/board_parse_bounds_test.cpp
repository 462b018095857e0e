// Hostile board pages: thread blocks that never close, and hundreds of
// thousands of tiny ones. Each used to cost seconds per megabyte and could not
// be stopped; the parse now ends, and ends early when asked to.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "monitor/board_cycle.h"
#include "monitor/board_layout.h"
#include "monitor/board_site.h"

namespace lumora {
namespace {

std::string Repeated(std::string_view unit, std::size_t count) {
    std::string text;
    text.reserve(unit.size() * count);
    for (std::size_t i = 0; i < count; ++i) text += unit;
    return text;
}

detail::BoardLayout Layout(const char* blockPattern) {
    SitePatterns patterns;
    if (blockPattern) patterns.Override("福利吧", "block", blockPattern);
    return detail::LayoutOf(*FindBoardSite(Site::FuLiBa), "http://www.example.com", patterns);
}

// The built-in block pattern goes to RE2; the one with \s (read differently
// by the two engines) stays with Boost and its step budget.
TEST(BoardParseBoundsTest, HostilePagesParseToTheEnd) {
    const std::string unclosed = Repeated("<tbody id=\"normalthread_1\">x", 40000);  // 1.1 MB
    const std::string tiny = Repeated("<tbody id=\"normalthread_1\">x</tbody>", 300000);
    struct Row {
        const char* name;
        const char* block;
        const std::string& page;
        int blocks;
    };
    const Row rows[] = {
        {"unclosed, RE2", nullptr, unclosed, 0},
        {"unclosed, Boost", "<tbody\\sid=\"normalthread_.*?\">.*?</tbody>", unclosed, 0},
        {"tiny blocks, RE2", nullptr, tiny, 300000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<PostRecord> posts;
        EXPECT_EQ(detail::ParseWithLayout(Layout(row.block), row.page, KeywordList(), posts), row.blocks);
        EXPECT_EQ(posts.size(), static_cast<std::size_t>(row.blocks));  // no keywords: every block is kept
    }
}

TEST(BoardParseBoundsTest, StopFromAnotherThreadEndsTheParse) {
    const std::string tiny = Repeated("<tbody id=\"normalthread_1\">x</tbody>", 300000);
    const detail::BoardLayout layout = Layout(nullptr);
    std::vector<PostRecord> posts;
    int blocks = -1;
    std::stop_source source;
    std::jthread parser(
        [&] { blocks = detail::ParseWithLayout(layout, tiny, KeywordList(), posts, nullptr, source.get_token()); });
    source.request_stop();
    parser.join();
    EXPECT_TRUE(source.stop_requested());
    // Stopped before the end: fewer blocks than the page holds.
    EXPECT_GE(blocks, 0);
    EXPECT_LT(blocks, 300000);
}

// A whole cycle over such a page: it stores the rows a grid shows and counts
// the rest, and a stop ends it within a fraction of a second whatever it is
// doing (the figures are in the board page benchmark).
TEST(BoardParseBoundsTest, ACycleOverTinyBlocksStoresWhatItShowsAndStopsAtOnce) {
    const std::string tiny = Repeated("<tbody id=\"normalthread_1\">x</tbody>", 300000);
    std::mutex mutex;
    std::condition_variable read;
    bool handedOver = false;
    const PageReader reader = [&](const std::string&, std::stop_token) {
        PageRead page;
        page.ok = true;
        page.status = 200;
        page.body = Bytes(tiny);
        {
            std::lock_guard lock(mutex);
            handedOver = true;
        }
        read.notify_all();
        return page;
    };
    const KeywordList keywords;
    const std::vector<std::string> exclude;
    const BoardSite& board = *FindBoardSite(Site::FuLiBa);
    auto cycle = [&](std::stop_token stop) {
        return RunBoardCycle({.board = board,
                              .base = "http://www.example.com",
                              .startAddress = "http://www.example.com/forum-1-1.html",
                              .keywords = keywords,
                              .exclude = exclude,
                              .patterns = BuiltInPatterns(),
                              .reader = reader,
                              .stop = std::move(stop)});
    };

    const BoardCycleResult whole = cycle({});
    EXPECT_EQ(whole.postsKept, 300000);
    EXPECT_EQ(whole.posts.size(), static_cast<std::size_t>(kPostsStored));
    EXPECT_EQ(whole.pagesTried, 1);

    handedOver = false;
    std::stop_source stop;
    std::chrono::steady_clock::time_point asked;
    std::jthread stopper([&] {
        std::unique_lock lock(mutex);
        read.wait(lock, [&] { return handedOver; });
        asked = std::chrono::steady_clock::now();
        stop.request_stop();
    });
    const BoardCycleResult stopped = cycle(stop.get_token());
    const auto ended = std::chrono::steady_clock::now();
    stopper.join();
    const auto took = ended - asked;
    EXPECT_TRUE(stopped.stopped);
    EXPECT_LT(stopped.postsKept, 300000);
    EXPECT_LT(took, std::chrono::seconds(2));  // generous for sanitizer builds
}

}  // namespace
}  // namespace lumora

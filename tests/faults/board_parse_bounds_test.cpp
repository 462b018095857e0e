// Hostile board pages: thread blocks that never close, and hundreds of
// thousands of tiny ones. Each used to cost seconds per megabyte and could not
// be stopped; the parse now ends, and ends early when asked to.
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "monitor/board_layout.h"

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

}  // namespace
}  // namespace lumora

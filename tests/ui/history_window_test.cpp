/*
 * Checks HistoryWindow against a real state file. Posts recorded through StateStore are listed
 * newest first, the search box filters titles written in Chinese, and double-clicking a title
 * opens that post's link through the test desktop. The table fills asynchronously, so each check
 * waits with WaitUntil instead of reading the table at once. Without a state file, the window
 * opens with its search box disabled and an empty table.
 */
#include <QLineEdit>
#include <QTableWidget>

#include <gtest/gtest.h>

#include "state/state_store.h"
#include "tests/support/temp_files.h"
#include "tests/ui/ui_support.h"
#include "ui/history_window.h"

namespace lumora::test {
namespace {

// Two kept posts on one board: GBK 限时红包活动 and 话费签到.
const Text kRedPacketTitle = "\xCF\xDE\xCA\xB1\xBA\xEC\xB0\xFC\xBB\xEE\xB6\xAF";
const Text kPhoneBillTitle = "\xBB\xB0\xB7\xD1\xC7\xA9\xB5\xBD";

// Records one board cycle on a ZhuanKeBa board with two parsed posts, both kept, each with a tag,
// a GBK title, an author and a thread link.
void RecordTwoPosts(StateStore& store) {
    const std::vector<SeenPost> parsed = {{{"101", 101}, 1}, {{"102", 102}, 1}};
    const std::vector<KeptPost> kept = {
        {"101", "[qq]", kRedPacketTitle, "alice", "http://a.test/thread-101-1-1.html"},
        {"102", "[dh]", kPhoneBillTitle, "bob", "http://a.test/thread-102-1-1.html"},
    };
    store.RecordBoardCycle({{Site::ZhuanKeBa, "http://a.test/forum-21-1.html", 1}, parsed, kept},
                           std::chrono::system_clock::now());
}

TEST(HistoryWindow, SearchesTitlesInChineseAndOpensARowLikeAGrid) {
    TempDir dir;
    const auto file = dir.path() / "lumora.db";
    StateOpen state = OpenStateStore(file);
    ASSERT_TRUE(state.store) << state.message;
    RecordTwoPosts(*state.store);

    WindowConfig config;
    config.paints = false;
    config.store = state.store.get();
    config.stateFile = file;
    WindowUnderTest ui(std::move(config));
    ui.window->OpenHistoryWindow();
    HistoryWindow* history = ui.window->historyWindow();
    ASSERT_TRUE(history);
    QTableWidget& table = history->table();
    // The table fills off the calling path, so the wait guards the first read.
    ASSERT_TRUE(WaitUntil([&] { return table.rowCount() == 2; }));
    EXPECT_EQ(table.item(0, 3)->text(), QStringLiteral("话费签到")) << "newest first";

    struct Row {
        const char* name;
        QString search;
        QStringList titles;
    };
    // Two search routes are named: three or more characters use the title index, shorter text uses
    // a scan. Both must give the same titles, and a search with no match must empty the table.
    const Row rows[] = {
        {"three characters and more: the title index", QStringLiteral("红包活动"), {QStringLiteral("限时红包活动")}},
        {"shorter: a scan", QStringLiteral("签到"), {QStringLiteral("话费签到")}},
        {"nothing matches", QStringLiteral("抽奖"), {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        history->searchBox().setText(row.search);
        ASSERT_TRUE(WaitUntil([&] {
            QStringList titles;
            for (int i = 0; i < table.rowCount(); ++i) titles << table.item(i, 3)->text();
            return titles == row.titles;
        }));
    }

    // Here 红包 matches only the first post. Column 1 shows the site's Chinese name, column 3 the
    // title and column 4 the author.
    history->searchBox().setText(QStringLiteral("红包"));
    ASSERT_TRUE(WaitUntil([&] { return table.rowCount() == 1; }));
    EXPECT_EQ(table.item(0, 1)->text(), QStringLiteral("赚客吧"));
    EXPECT_EQ(table.item(0, 4)->text(), QStringLiteral("alice"));
    // The window must be shown before a double-click can reach its cells.
    history->show();
    QWidget* cells = table.viewport();
    DoubleClick(cells, table.visualItemRect(table.item(0, 3)).center());
    EXPECT_EQ(ui.desktop.opened, std::vector<QString>{QStringLiteral("http://a.test/thread-101-1-1.html")});
}

// With no store set in the config, the search box is disabled and the table has no rows.
TEST(HistoryWindow, WithoutAStateFileItSaysNothingIsKept) {
    WindowConfig config;
    config.paints = false;
    WindowUnderTest ui(std::move(config));
    ui.window->OpenHistoryWindow();
    ASSERT_TRUE(ui.window->historyWindow());
    EXPECT_FALSE(ui.window->historyWindow()->searchBox().isEnabled());
    EXPECT_EQ(ui.window->historyWindow()->table().rowCount(), 0);
}

}  // namespace
}  // namespace lumora::test

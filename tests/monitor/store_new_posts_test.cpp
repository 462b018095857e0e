// "New" as the state store decides it: real cycles through the monitors over
// a loopback board, with the store reopened between runs.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>

#include <sqlite3.h>

#include "monitor/http_page_reader.h"
#include "monitor/monitors.h"
#include "state/state_store.h"
#include "support/board_pages.h"
#include "support/loopback_server.h"
#include "support/monitor_harness.h"
#include "support/temp_files.h"

namespace lumora {
namespace {

using test::LoopbackServer;

// A board's list pages, newest thread first; thread ids stand for post numbers.
struct Board {
    std::vector<std::vector<int>> pages;
    int editedTitle = 0;  // this thread's title carries an edit
};

// Threads from..to, newest first, count per page.
Board Descending(int from, int to, int perPage) {
    Board board;
    for (int id = from; id >= to; --id) {
        if (board.pages.empty() || static_cast<int>(board.pages.back().size()) == perPage) board.pages.emplace_back();
        board.pages.back().push_back(id);
    }
    return board;
}

Board WithFirst(Board board, int id) {
    board.pages.front().insert(board.pages.front().begin(), id);
    return board;
}

Board Edited(Board board, int id) {
    board.editedTitle = id;
    return board;
}

// Serves /forum-19-N.html from whichever board is current; pages past the
// board's last are empty lists.
class BoardServer {
public:
    BoardServer() {
        m_server.Get(R"(/forum-19-(\d+)\.html)", [this](const httplib::Request& request, httplib::Response& response) {
            const auto page = static_cast<std::size_t>(std::stoi(request.matches[1]));
            std::lock_guard lock(m_mutex);
            std::string body;
            if (page >= 1 && page <= m_board.pages.size())
                for (int id : m_board.pages[page - 1]) body += Thread(id);
            response.set_content(body, "text/html");
        });
    }
    void Show(Board board) {
        std::lock_guard lock(m_mutex);
        m_board = std::move(board);
    }
    std::string base() const { return m_server.base(); }

private:
    std::string Thread(int id) const {
        std::string page = test::ForumPage(Site::ZhuanKeBa, m_server.base(), 1, id);
        if (id == m_board.editedTitle) {
            const std::string title = test::ExpectedPost(Site::ZhuanKeBa, m_server.base(), id).title.substr(7);
            page.replace(page.find(title), title.size(), title + " (edited)");
        }
        return page;
    }

    LoopbackServer m_server;
    std::mutex m_mutex;
    Board m_board;
};

// GBK: 红包, held by the titles of odd threads only.
const Text kOddOnly = "\xBA\xEC\xB0\xFC\r\n";

// One run of slot 1 over the store: cycles, with the board shown next and
// the keywords in force switched during the pause after the first cycle.
std::vector<CycleReport> RunSlot(BoardServer& server, StateStore* store, int cycles, const Text& keywords,
                                 const Board& next = {}, const Text& nextKeywords = {}) {
    test::MonitorHarness* self = nullptr;
    Monitors::Options options;
    options.reader = HttpPageReader(test::TestLimits());
    options.maxCycles = cycles;
    options.store = store;
    options.pause = [&](std::chrono::milliseconds, std::stop_token stop) {
        server.Show(next);
        self->keywords.Set(nextKeywords);
        return !stop.stop_requested();
    };
    test::MonitorHarness harness(test::PointedAt(server.base()), std::move(options));
    self = &harness;
    harness.keywords.Set(keywords);
    harness.Start(1);
    EXPECT_TRUE(harness.log.WaitFor(static_cast<std::size_t>(cycles)));
    harness.monitors.reset();
    return harness.log.reports();
}

std::set<int> NewIds(const CycleReport& report, const std::string& base) {
    std::set<int> ids;
    for (const auto& post : report.newPosts)
        for (int id = 1; id <= 200; ++id)
            if (post.link == test::PostLink(Site::ZhuanKeBa, base, id)) ids.insert(id);
    return ids;
}

TEST(StoreNewPosts, NewMeansNeverSeenOnTheBoardAcrossRestarts) {
    struct Case {
        const char* name;
        Board first;
        Text firstKeywords;
        Board second;
        Text secondKeywords;
        bool restart;  // the second cycle is the first of a new run
        std::set<int> expectedNew;
    };
    const Board page = Descending(105, 101, 5);
    const Board deep = Descending(140, 111, 5);  // six pages, all read every cycle
    const Case cases[] = {
        {"a post that appears between cycles", page, {}, WithFirst(page, 106), {}, false, {106}},
        {"a post that appeared while the program was closed", page, {}, WithFirst(page, 106), {}, true, {106}},
        {"nothing changed over a restart", page, {}, page, {}, true, {}},
        {"an old thread bumped to page 1", deep, {}, WithFirst(deep, 3), {}, true, {}},
        {"keywords narrowed: deeper pages read for the first time",
         Descending(170, 111, 35),
         {},
         Descending(170, 111, 35),
         kOddOnly,
         false,
         {}},
        {"keywords widened: posts kept for the first time",
         Descending(170, 111, 35),
         kOddOnly,
         Descending(170, 111, 35),
         {},
         false,
         {}},
        {"an edited title", page, {}, Edited(page, 103), {}, false, {}},
        {"a new post among edits and bumps",
         deep,
         {},
         Edited(WithFirst(WithFirst(deep, 2), 141), 120),
         {},
         true,
         {141}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        test::TempDir folder;
        BoardServer server;
        const auto file = folder.path() / "lumora.db";
        auto opened = OpenStateStore(file);
        ASSERT_TRUE(opened.store) << opened.message;
        server.Show(row.first);
        std::vector<CycleReport> reports;
        if (row.restart) {
            reports = RunSlot(server, opened.store.get(), 1, row.firstKeywords);
            opened = OpenStateStore(file);  // the old store closes as the new one opens
            ASSERT_TRUE(opened.store) << opened.message;
            server.Show(row.second);
            auto second = RunSlot(server, opened.store.get(), 1, row.secondKeywords);
            reports.insert(reports.end(), second.begin(), second.end());
        } else {
            reports = RunSlot(server, opened.store.get(), 2, row.firstKeywords, row.second, row.secondKeywords);
        }
        ASSERT_EQ(reports.size(), 2u);
        EXPECT_TRUE(reports[0].newPosts.empty()) << "the board's first cycle ever is silent";
        EXPECT_GT(reports[1].rows.size(), 0u);
        EXPECT_EQ(NewIds(reports[1], server.base()), row.expectedNew);
        EXPECT_EQ(reports[1].health.stateError, "");
    }
}

TEST(StoreNewPosts, WithoutAStoreTheFirstCycleOfEachRunIsTheBaseline) {
    BoardServer server;
    const Board page = Descending(105, 101, 5);
    server.Show(page);
    auto first = RunSlot(server, nullptr, 2, {}, WithFirst(page, 106));
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(NewIds(first[1], server.base()), std::set<int>{106});
    // A new run knows nothing of the last: its first cycle is silent again.
    server.Show(WithFirst(WithFirst(page, 106), 107));
    auto second = RunSlot(server, nullptr, 1, {});
    ASSERT_EQ(second.size(), 1u);
    EXPECT_TRUE(second[0].newPosts.empty());
}

TEST(StoreNewPosts, ABrokenStoreFallsBackToThisRunAndSaysSo) {
    test::TempDir folder;
    BoardServer server;
    const auto file = folder.path() / "lumora.db";
    auto opened = OpenStateStore(file);
    ASSERT_TRUE(opened.store) << opened.message;
    const Board page = Descending(105, 101, 5);
    server.Show(page);
    // Another program takes the seen posts' table away under the running store.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "DROP TABLE board_posts", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    auto reports = RunSlot(server, opened.store.get(), 2, {}, WithFirst(page, 106));
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_NE(reports[1].health.stateError, "");
    EXPECT_NE(HealthText(reports[1].health).find(reports[1].health.stateError), std::string::npos);
    EXPECT_EQ(NewIds(reports[1], server.base()), std::set<int>{106});
}

}  // namespace
}  // namespace lumora

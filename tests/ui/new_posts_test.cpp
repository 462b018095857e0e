/*
 * Tests how new posts are detected and shown on slot 8's page, and how a monitor's health reaches
 * its tooltips. Board lets a test change the page the loopback server returns between cycles, and
 * CycleDone waits until a cycle that read the current page has reported to the window. The first
 * cycle sets a baseline. In later cycles, rows whose link has not been seen before get 新 in the
 * row header and a tint, are counted on the tab and in the tray tooltip, and bring one tray
 * message per cycle. Marks clear after the page has been in front for markSeenAfter, or one at a
 * time on double-click. A parameterised test checks the tooltips for healthy, refused, stalled,
 * forbidden and changed-markup responses.
 */
#include <cctype>
#include <mutex>
#include <ostream>
#include <thread>

#include <QRadioButton>
#include <QTabBar>

#include <gtest/gtest.h>

#include "monitor/monitors.h"
#include "tests/support/board_pages.h"
#include "tests/support/loopback_server.h"
#include "tests/support/refused_port.h"
#include "tests/ui/ui_support.h"
#include "ui/grid_view.h"
#include "ui/overview_page.h"
#include "ui/qt_text.h"
#include "ui/tab_control.h"

namespace lumora::test {
namespace {

using namespace std::chrono_literals;

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

constexpr int kSlot = 8;  // 线报屋: one page a cycle, a page of its own
// kPage is the tab caption for kSlot, and kGrid is the object name of its grid.
const char* const kPage = "线报屋";
const char* const kGrid = "高级表格8";

// A short real pause between cycles, so that the loop does not spin.
bool ShortPause(std::chrono::milliseconds, std::stop_token stop) { return InterruptiblePause(20ms, stop); }

// A board page the test changes between cycles.
class Board {
public:
    // Serves m_page on one path. Server threads read the page under m_mutex while the test
    // replaces it with Set.
    explicit Board(LoopbackServer& server, std::string path = "/sitemap.php")
        : m_server(server), m_path(std::move(path)) {
        server.Get(m_path, [this](const httplib::Request&, httplib::Response& response) {
            std::lock_guard lock(m_mutex);
            response.set_content(m_page, "text/html");
        });
    }
    void Set(std::string page) {
        std::lock_guard lock(m_mutex);
        m_page = std::move(page);
    }
    /// Waits until a cycle that read the page as it is now has finished and
    /// its report has reached the window.
    bool CycleDone() {
        // asked is the hit count now. Hit asked + 1 reads the page as it is now, and because slot
        // 8 reads one page per cycle, hit asked + 2 only comes once that cycle has finished. For
        // example, with asked = 3, hit 4 reads the new page and hit 5 proves its cycle is done.
        const int asked = m_server.Hits(m_path);
        if (!WaitUntil([&] { return m_server.Hits(m_path) >= asked + 2; })) return false;
        // The finished cycle's report is delivered through the event loop, so pending events are
        // run before the caller looks at the view.
        DrainEvents();
        return true;
    }

private:
    LoopbackServer& m_server;
    const std::string m_path;
    std::mutex m_mutex;
    // Guarded by m_mutex. It stays empty until the first Set.
    std::string m_page;
};

class NewPostThreadsTest : public testing::Test {
protected:
    // markSeenAfter defaults to an hour, so marks stay for the whole test unless a shorter delay
    // is asked for. notify decides whether new posts raise tray messages.
    void Open(std::chrono::milliseconds markSeenAfter = 1h, bool notify = true) {
        WindowConfig config;
        config.settings = SettingsAt(server.base());
        config.settings.notify = notify;
        config.pause = ShortPause;
        config.markSeenAfter = markSeenAfter;
        config.paints = false;
        ui = std::make_unique<WindowUnderTest>(std::move(config));
        window().show();
    }
    MainWindow& window() { return *ui->window; }
    GridWidget& View() { return *window().findChild<GridWidget*>(U(kGrid)); }
    void ShowPage(const char* caption) {
        for (int i = 0; i < window().tabs().count(); ++i)
            if (window().tabs().tabText(i) == U(caption)) window().tabs().setCurrentIndex(i);
    }
    // The row header text of a view row, which reads 新 while the row is marked.
    QString Mark(int viewRow) { return View().model()->headerData(viewRow, Qt::Vertical).toString(); }
    // A marked row carries a background on its title cell. Unmarked rows have no BackgroundRole
    // data.
    bool Tinted(int viewRow) {
        return View().model()->data(View().model()->index(viewRow, 1), Qt::BackgroundRole).isValid();
    }
    // Lists the marked view rows in ascending order.
    std::vector<int> MarkedRows() {
        std::vector<int> rows;
        for (int row = 0; row < View().model()->rowCount(); ++row)
            if (Mark(row) == U("新")) rows.push_back(row);
        return rows;
    }
    /// Posts 1 to 5 as the baseline, then post 0 comes in at the top.
    void BaselineThenOneNewPost() {
        board.Set(SitemapPage(server.base(), 5, 1));
        ShowPage(kPage);
        Click(window().findChild<QRadioButton*>(U("单选框8")));
        ASSERT_TRUE(board.CycleDone());
        board.Set(SitemapPage(server.base(), 6, 0));
        ASSERT_TRUE(board.CycleDone());
    }

    // The server is built first so board can register on it, and ui is destroyed first so the
    // workers stop before the server.
    LoopbackServer server;
    Board board{server};
    std::unique_ptr<WindowUnderTest> ui;
};

TEST_F(NewPostThreadsTest, FirstCycleIsSilentThenANewLinkIsMarkedAndAlertedOnce) {
    Open();
    board.Set(SitemapPage(server.base(), 5, 1));
    ShowPage(kPage);
    Click(window().findChild<QRadioButton*>(U("单选框8")));
    ASSERT_TRUE(board.CycleDone());
    // Grid row 5, column 2 holds the fifth post's title, which shows the baseline cycle's rows
    // arrived.
    ASSERT_FALSE(GridGetCell(window().monitors().GridOf(kSlot), 5, 2).empty());
    EXPECT_TRUE(MarkedRows().empty()) << "the first cycle is the baseline";
    EXPECT_TRUE(ui->tray.messages.empty());

    // Post 0 is new; post 3's title is edited but its link is the same.
    std::string page = SitemapPage(server.base(), 6, 0);
    const std::string title3 = ExpectedPost(Site::XianBaoWu, server.base(), 3).title.substr(1);
    const std::string edited = title3 + " (edited)";
    // Replaces every occurrence of the title and resumes the search past the inserted text,
    // because the edited title still contains the old one.
    for (std::size_t at = page.find(title3); at != std::string::npos; at = page.find(title3, at + edited.size()))
        page.replace(at, title3.size(), edited);
    board.Set(page);
    ASSERT_TRUE(board.CycleDone());
    // A second cycle runs after the one that found post 0, to prove that it raises no further
    // message.
    ASSERT_TRUE(board.CycleDone());

    // Only post 0 is marked. Post 3 kept its link, so its edited title alone doesn't make it new.
    EXPECT_EQ(MarkedRows(), std::vector<int>{0});
    EXPECT_TRUE(Tinted(0));
    EXPECT_FALSE(Tinted(1));
    EXPECT_NE(View().model()->data(View().model()->index(3, 1)).toString().indexOf(QStringLiteral("(edited)")), -1);
    // Grid row 1 matches view row 0 and holds post 0's link.
    EXPECT_EQ(GridGetCell(window().monitors().GridOf(kSlot), 1, 4), PostLink(Site::XianBaoWu, server.base(), 0));
    EXPECT_EQ(window().monitors().UnacknowledgedCount(kSlot), 1u);
    ASSERT_EQ(ui->tray.messages.size(), 1u) << "one message for the cycle that brought it, none after";
    EXPECT_EQ(ui->tray.messages[0].title, U("1 条新线报"));
    // The message for a single new post is that post's trimmed title.
    EXPECT_EQ(ui->tray.messages[0].text, ToQt(ExpectedPost(Site::XianBaoWu, server.base(), 0).title).trimmed());

    // Post 0 leaves and comes back: no longer new to the run, no second alert.
    board.Set(SitemapPage(server.base(), 5, 1));
    ASSERT_TRUE(board.CycleDone());
    EXPECT_TRUE(MarkedRows().empty());
    board.Set(SitemapPage(server.base(), 6, 0));
    ASSERT_TRUE(board.CycleDone());
    EXPECT_EQ(ui->tray.messages.size(), 1u);
    EXPECT_EQ(MarkedRows(), std::vector<int>{0}) << "still not seen by the user";
    window().monitors().StopAll();
}

TEST_F(NewPostThreadsTest, TheMessageCountsTheCyclesNewPostsAndShowsAtMostThirtyTitles) {
    Open();
    // The baseline is posts 40 to 44. The next page holds posts 5 to 44, so posts 5 to 39, 35 of
    // them, are new.
    board.Set(SitemapPage(server.base(), 5, 40));
    ShowPage(kPage);
    Click(window().findChild<QRadioButton*>(U("单选框8")));
    ASSERT_TRUE(board.CycleDone());
    board.Set(SitemapPage(server.base(), 40, 5));  // posts 5 to 39 are new
    ASSERT_TRUE(board.CycleDone());

    ASSERT_EQ(ui->tray.messages.size(), 1u);
    EXPECT_EQ(ui->tray.messages[0].title, U("35 条新线报"));
    const QStringList lines = ui->tray.messages[0].text.split(QLatin1Char('\n'));
    // The message has 30 titles plus one summary line for the remaining 35 - 30 = 5 posts.
    ASSERT_EQ(lines.size(), 31);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(lines[i], ToQt(ExpectedPost(Site::XianBaoWu, server.base(), 5 + i).title).trimmed()) << i;
    EXPECT_EQ(lines[30], U("…及另外 5 条"));
    // The 35 new posts sit in view rows 0 to 34, and each one is marked.
    std::vector<int> marked(35);
    for (int i = 0; i < 35; ++i) marked[static_cast<std::size_t>(i)] = i;
    EXPECT_EQ(MarkedRows(), marked);
    window().monitors().StopAll();
}

TEST_F(NewPostThreadsTest, ClickingTheMessageBringsTheWindowUpOnThatPage) {
    Open();
    BaselineThenOneNewPost();
    ASSERT_EQ(ui->tray.messages.size(), 1u);
    ShowPage("大家谈");
    window().close();  // hides to the tray
    ASSERT_FALSE(window().isVisible());
    ASSERT_TRUE(ui->tray.shown);

    // Clicking the tray message shows the window again on the page of the slot that raised it,
    // hides the tray icon, and makes slot 8 the slot in front.
    ui->tray.Emit(Tray::kMessageClicked);
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(window().tabs().tabText(window().tabs().currentIndex()), U(kPage));
    EXPECT_FALSE(ui->tray.shown);
    EXPECT_EQ(window().VisibleSlot(), kSlot);
    window().monitors().StopAll();
}

TEST_F(NewPostThreadsTest, ClickingTheMessageOfASlotWithoutAPageBringsUpTheOverviewOnIt) {
    Open();
    Board hidden(server, "/forum-31-1.html");  // slot 3: its controls lie out of sight
    // The baseline is posts 2 to 36. The next page holds posts 1 to 36, so post 1 is the one new
    // post.
    hidden.Set(ForumPage(Site::ZhuanKeBa, server.base(), 35, 2));
    SetChecked(window().monitors().StartButtonOf(3), true);
    window().monitors().StartMonitor(3);
    ASSERT_TRUE(hidden.CycleDone());
    hidden.Set(ForumPage(Site::ZhuanKeBa, server.base(), 36, 1));
    ASSERT_TRUE(hidden.CycleDone());
    ASSERT_EQ(ui->tray.messages.size(), 1u);
    EXPECT_EQ(ui->tray.messages[0].title, U("1 条新线报"));

    ShowPage("大家谈");
    window().close();
    ui->tray.Emit(Tray::kMessageClicked);
    EXPECT_TRUE(window().isVisible());
    // Slot 3 has no page, so the overview page comes up with slot 3 selected in it.
    EXPECT_EQ(window().tabs().tabText(window().tabs().currentIndex()), U("监控总览"));
    EXPECT_EQ(window().overview().CurrentMonitor(), 3);
    EXPECT_EQ(window().VisibleSlot(), 3);
    EXPECT_FALSE(ui->tray.shown);
    window().monitors().StopAll();
}

TEST_F(NewPostThreadsTest, NotifyOffMarksButRaisesNoMessage) {
    Open(1h, false);
    BaselineThenOneNewPost();
    EXPECT_EQ(MarkedRows(), std::vector<int>{0});
    EXPECT_TRUE(ui->tray.messages.empty());
    window().monitors().StopAll();
}

// Marks clear only after the page has been in front for markSeenAfter, here 300 ms. Time spent
// behind another tab or in a minimised window doesn't count.
TEST_F(NewPostThreadsTest, MarksGoOnceThePageHasBeenInFrontForTheDelay) {
    Open(300ms);
    board.Set(SitemapPage(server.base(), 5, 1));
    ShowPage(kPage);
    Click(window().findChild<QRadioButton*>(U("单选框8")));
    ASSERT_TRUE(board.CycleDone());
    ShowPage("大家谈");
    // With 大家谈 in front, slot 2 is the visible slot, so slot 8's new post stays unseen.
    EXPECT_EQ(window().VisibleSlot(), 2);
    board.Set(SitemapPage(server.base(), 6, 0));
    ASSERT_TRUE(board.CycleDone());
    ASSERT_EQ(MarkedRows(), std::vector<int>{0});
    // The tab and the tray's tooltip count what waits to be seen.
    const int tab = window().tabs().indexOf(View().parentWidget());
    // The shown caption carries the count, while tabText keeps the plain caption, so lookups by
    // caption still work.
    EXPECT_EQ(window().tabs().shownText(tab), U("线报屋 (1)"));
    EXPECT_EQ(window().tabs().tabText(tab), U(kPage));
    EXPECT_TRUE(window().StatusTip().contains(U("新帖：1 条"))) << window().StatusTip().toStdString();
    EXPECT_TRUE(window().StatusTip().contains(U("监控中：1 个")));
    // Out of view for longer than the delay: the mark stays.
    EXPECT_FALSE(WaitUntil([&] { return MarkedRows().empty(); }, 900ms));
    window().showMinimized();
    ShowPage(kPage);
    // The right page is selected, but a minimised window gives no visible slot.
    EXPECT_EQ(window().VisibleSlot(), 0) << "a minimised window is not in front of anyone";
    EXPECT_FALSE(WaitUntil([&] { return MarkedRows().empty(); }, 900ms));

    window().showNormal();
    EXPECT_EQ(window().VisibleSlot(), kSlot);
    // Once the window is restored with the page in front, the mark clears after the delay, and the
    // tab and tray counts drop with it.
    ASSERT_TRUE(WaitUntil([&] { return MarkedRows().empty(); }));
    EXPECT_EQ(window().monitors().UnacknowledgedCount(kSlot), 0u);
    EXPECT_EQ(window().tabs().shownText(tab), U(kPage)) << "the count goes with the marks";
    EXPECT_TRUE(window().StatusTip().contains(U("新帖：0 条")));
    window().monitors().StopAll();
}

TEST_F(NewPostThreadsTest, DoubleClickingAMarkedRowTakesOnlyItsMark) {
    Open();
    board.Set(SitemapPage(server.base(), 5, 10));
    ShowPage(kPage);
    Click(window().findChild<QRadioButton*>(U("单选框8")));
    ASSERT_TRUE(board.CycleDone());
    // The baseline is posts 10 to 14. The next page holds posts 8 to 14, so posts 8 and 9 are new
    // and sit at view rows 0 and 1.
    board.Set(SitemapPage(server.base(), 7, 8));  // posts 8 and 9 are new
    ASSERT_TRUE(board.CycleDone());
    ASSERT_EQ(MarkedRows(), (std::vector<int>{0, 1}));

    // Double-clicks row 1's title cell. This opens post 9's link and clears only that row's mark.
    DoubleClick(View().viewport(), View().visualRect(View().model()->index(1, 1)).center());
    DrainEvents();
    EXPECT_EQ(MarkedRows(), std::vector<int>{0});
    ASSERT_EQ(ui->desktop.opened.size(), 1u);
    EXPECT_EQ(ui->desktop.opened[0], QString::fromStdString(PostLink(Site::XianBaoWu, server.base(), 9)));
    ASSERT_TRUE(board.CycleDone());
    // Leaving out the opened post's mark holds on later cycles too.
    EXPECT_EQ(MarkedRows(), std::vector<int>{0}) << "a later cycle does not bring it back";
    window().monitors().StopAll();
}

// The health of a monitor reaches the tooltips of its tab and its start
// button, and nothing of the layout moves.
struct HealthCase {
    // Chooses how the server answers. "refused" aims the settings at a port that refuses
    // connections instead.
    const char* name;
    // The text that the tab tooltip must contain.
    const char* expected;
    bool warned;          // the tab is drawn in the warning colour
    const char* failure;  // as the tray's tooltip gives the last failure
};
// Lets gtest print a case by its name.
void PrintTo(const HealthCase& row, std::ostream* out) { *out << row.name; }

class MonitorHealthThreadsTest : public testing::TestWithParam<HealthCase> {};

TEST_P(MonitorHealthThreadsTest, TooltipsSayHowTheMonitorIsDoing) {
    const HealthCase& row = GetParam();
    const std::string name = row.name;
    LoopbackServer server;
    RefusedPort refused;
    server.Get("/sitemap.php", [&](const httplib::Request&, httplib::Response& response) {
        if (name == "forbidden") {
            response.status = 403;
            response.set_content("forbidden", "text/plain");
        } else if (name == "markup changed") {
            response.set_content("<html><body>a new theme, no thread list</body></html>", "text/html");
        } else if (name == "stalled") {
            // Sends headers but no body until the server stops, so the 500 ms stall limit ends the
            // read. Returning false then closes the stream.
            response.set_chunked_content_provider("text/html", [&](std::size_t, httplib::DataSink&) {
                while (!server.stopping()) std::this_thread::sleep_for(5ms);
                return false;
            });
        } else {
            response.set_content(SitemapPage(server.base(), 5), "text/html");
        }
    });
    WindowConfig config;
    config.settings = SettingsAt(name == "refused" ? refused.base() : server.base());
    config.pause = ShortPause;
    TransferLimits limits;
    // The limits are short enough for the refused and stalled cases to fail well inside the 20 s
    // wait below.
    limits.connectTimeout = 2s;
    limits.stallTimeout = 500ms;
    limits.totalTimeout = 10s;
    config.reader = HttpPageReader(limits);
    config.paints = false;
    WindowUnderTest ui(std::move(config));
    ui.window->show();

    int tab = -1;
    for (int i = 0; i < ui.window->tabs().count(); ++i)
        if (ui.window->tabs().tabText(i) == U(kPage)) tab = i;
    ASSERT_GE(tab, 0);
    auto* start = ui.window->findChild<QRadioButton*>(U("单选框8"));
    const QRect placeBefore = start->geometry();
    EXPECT_TRUE(ui.window->tabs().tabBar()->tabToolTip(tab).isEmpty()) << "nothing before the first cycle";
    // Slot 8 is started through the model, with its start button ticked first, as a click would
    // do.
    SetChecked(ui.window->monitors().StartButtonOf(kSlot), true);
    ui.window->monitors().StartMonitor(kSlot);

    const QString expected = U(row.expected);
    ASSERT_TRUE(WaitUntil([&] { return ui.window->tabs().tabBar()->tabToolTip(tab).contains(expected); }, 20s))
        << ui.window->tabs().tabBar()->tabToolTip(tab).toStdString();
    EXPECT_EQ(ui.window->tabs().HasWarning(tab), row.warned);
    const QString tip = ui.window->StatusTip();
    EXPECT_TRUE(tip.contains(U("监控中：1 个"))) << tip.toStdString();
    // The tray tooltip names the last failure with its page caption, or 无 when none has occurred,
    // as in the markup-changed case.
    EXPECT_TRUE(tip.contains(U("最近失败：") + U(row.failure))) << tip.toStdString();
    ui.window->monitors().StopAll();
    DrainEvents();
    // After the stop, the start button's tooltip still matches the tab's, while its place, text
    // and the tab caption stay unchanged.
    EXPECT_EQ(start->toolTip(), ui.window->tabs().tabBar()->tabToolTip(tab));
    EXPECT_EQ(start->geometry(), placeBefore);
    EXPECT_EQ(start->text(), U("开始监控"));
    EXPECT_EQ(ui.window->tabs().tabText(tab), U(kPage));
}

// "forbidden" appears twice with different expected texts. The name generator appends the index,
// so the test names stay distinct.
INSTANTIATE_TEST_SUITE_P(Cases, MonitorHealthThreadsTest,
                         testing::Values(HealthCase{"healthy", "读取 1 页，保留 5 帖", false, "无"},
                                         HealthCase{"refused", "连接失败", false, "线报屋 连接失败"},
                                         HealthCase{"stalled", "超时", false, "线报屋 超时"},
                                         HealthCase{"forbidden", "HTTP 403", true, "线报屋 HTTP 403"},
                                         HealthCase{"forbidden", "放慢", true, "线报屋 HTTP 403"},
                                         HealthCase{"markup changed", "页面结构可能已改变", true, "无"}),
                         [](const testing::TestParamInfo<HealthCase>& param) {
                             // Keeps only letters and digits, then adds the index. For example,
                             // "markup changed" at index 5 becomes "markupchanged5".
                             std::string name;
                             for (const char* c = param.param.name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name + std::to_string(param.index);
                         });

}  // namespace
}  // namespace lumora::test

/*
 * Tests the monitor overview page: a table with one row per monitor (the built-in slots, then the
 * configured boards), start and stop buttons that act on the selected rows, and a post grid below
 * for the current row. The fixture serves each board's page from one loopback server. Each page
 * and HTTP status can be swapped under a mutex while the server's threads read them. Settings are
 * written as a TOML file and loaded the way the program loads them. Each test opens the window on
 * its last tab and drives it by clicking rows and buttons. It follows board cycles through the
 * server's hit counts.
 */
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableView>

#include <gtest/gtest.h>

#include "controls/toolkit.h"
#include "core/settings.h"
#include "monitor/monitors.h"
#include "state/state_store.h"
#include "tests/support/board_pages.h"
#include "tests/support/loopback_server.h"
#include "tests/support/temp_files.h"
#include "tests/ui/ui_support.h"
#include "ui/grid_view.h"
#include "ui/overview_page.h"
#include "ui/qt_text.h"
#include "ui/tab_control.h"

namespace lumora::test {
namespace {

using namespace std::chrono_literals;

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Ignores the pause the monitor asks for and waits only 20 ms, so cycles follow each other
// quickly, while a stop request still ends the wait.
bool ShortPause(std::chrono::milliseconds, std::stop_token stop) { return InterruptiblePause(20ms, stop); }

// The user's boards, monitors 10 onwards in this order; each on a path of its
// own on the one loopback server.
struct BoardEntry {
    // Shown in the Name column and used as the key that restores a board's saved state.
    const char* name;
    Site layout;
    // Request path on the loopback server, unique per board so each board's hits and page can be
    // told apart.
    const char* path;
    // Kept as text because it goes into the TOML file as a string and is compared with the
    // Interval cell as it stands.
    const char* interval;
};
const BoardEntry kBoards[] = {
    {"本地·甲", Site::ZhuanKeBa, "/a/forum-5-1.html", "15"},
    {"乙 board", Site::FuLiBa, "/b/forum-6-1.html", "10"},
    {"丙", Site::ZhuanKeBa, "/c/forum-7-1.html", "20"},
};
// The boards' monitor numbers follow straight after the slots, in kBoards order, when all three
// are configured.
constexpr int kSlots = kSlotCount;
constexpr int kJia = kSlots + 1;
constexpr int kYi = kSlots + 2;
constexpr int kBing = kSlots + 3;

// Model column indices of the overview table, in the order its header titles are checked in the
// first test.
enum Column { kName, kSite, kState, kInterval, kLastSuccess, kPosts, kNew };

class OverviewPageTest : public testing::Test {
protected:
    // Registers one handler per board. Each starts on a 35-post page. The path is copied into the
    // lambda so the handler keys the maps by value.
    OverviewPageTest() {
        for (const BoardEntry& board : kBoards) {
            SetPage(board.path, BoardPage(board.layout, server.base(), 35, 1));
            server.Get(board.path,
                       [this, path = std::string(board.path)](const httplib::Request&, httplib::Response& response) {
                           // Handlers run on the server's threads while tests call SetPage or fill
                           // statuses, so every read of the maps holds the mutex.
                           std::lock_guard lock(mutex);
                           // A path with no entry in statuses keeps the response's default status.
                           if (auto status = statuses.find(path); status != statuses.end())
                               response.status = status->second;
                           response.set_content(pages[path], "text/html");
                       });
        }
    }
    void SetPage(const std::string& path, std::string page) {
        std::lock_guard lock(mutex);
        pages[path] = std::move(page);
    }
    /// A settings file with the boards given, in that order, read as the program reads it.
    Settings SettingsWith(const std::vector<BoardEntry>& boards) {
        // A host gap of 0 removes any wait between requests to the same host, so the boards on the
        // one server are not held back by each other.
        std::string toml = "[app]\nhost_gap_ms = 0\n";
        for (const BoardEntry& board : boards) {
            toml += "[[boards]]\nname = \"" + std::string(board.name) + "\"\naddress = \"" + server.base() +
                    board.path + "\"\nlayout = \"" + std::string(SiteName(board.layout)) + "\"\ninterval = \"" +
                    board.interval + "\"\n";
        }
        SettingsLoad load = LoadSettingsFile(dir.Write("lumora.toml", toml));
        // The error is only dereferenced when the expectation fails, which is when it is set.
        EXPECT_FALSE(load.error) << *load.error;
        // Points every slot's site at the loopback server as well, so slot requests stay on this
        // machine.
        for (auto& base : load.settings.siteBase) base = server.base();
        return load.settings;
    }
    std::unique_ptr<WindowUnderTest> Open(std::vector<BoardEntry> boards = {std::begin(kBoards), std::end(kBoards)},
                                          StateStore* store = nullptr) {
        WindowConfig config;
        config.settings = SettingsWith(boards);
        config.pause = ShortPause;
        config.paints = false;
        config.store = store;
        auto opened = std::make_unique<WindowUnderTest>(std::move(config));
        opened->window->show();
        TabControl& tabs = opened->window->tabs();
        // The overview is the last tab; the tests expect it in front from the start.
        tabs.setCurrentIndex(tabs.count() - 1);
        return opened;
    }

    MainWindow& window() { return *ui->window; }
    OverviewPage& overview() { return window().overview(); }
    QTableView& table() { return overview().table(); }
    // Monitor numbers are 1-based and model rows 0-based: monitor kJia is row kSlots.
    QString Cell(int number, int column) { return table().model()->index(number - 1, column).data().toString(); }
    /// Clicks the monitor's row as the user does; with Ctrl, adds it to the selection.
    void ClickRow(int number, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const QModelIndex index = table().model()->index(number - 1, kName);
        // Scrolls first because visualRect of a row outside the viewport would put the click
        // somewhere else.
        table().scrollTo(index);
        Click(table().viewport(), modifiers, table().visualRect(index).center());
    }
    void ClickButton(const char* name) { Click(window().findChild<QPushButton*>(U(name))); }
    QString ShownTitle(int viewRow) {
        GridWidget& grid = overview().grid();
        // Column 1 of the grid holds the post title.
        return grid.model()->index(viewRow, 1).data().toString();
    }
    /// Waits for a cycle of the board that read its page as it is now, and its report.
    bool CycleDone(const char* path) {
        const int asked = server.Hits(path);
        if (!WaitUntil([&] { return server.Hits(path) >= asked + 2; })) return false;
        DrainEvents();
        return true;
    }

    TempDir dir;
    // Guards pages and statuses, which the test thread and the server's handler threads share.
    std::mutex mutex;
    std::map<std::string, std::string> pages;
    std::map<std::string, int> statuses;  // 200 unless set
    LoopbackServer server;                // after what its handlers read: it stops first
    // Declared last so the window goes first, before the server it reads from and the maps the
    // handlers use.
    std::unique_ptr<WindowUnderTest> ui;
};

TEST_F(OverviewPageTest, TheLastPageListsEverySlotThenEveryBoardInsideTheTabControl) {
    ui = Open();
    TabControl& tabs = window().tabs();
    EXPECT_EQ(tabs.tabText(tabs.count() - 1), U("监控总览"));
    // Three rows after the slots, one per entry in kBoards.
    ASSERT_EQ(table().model()->rowCount(), kSlots + 3);
    const QStringList titles = {U("名称"), U("站点"), U("状态"), U("间隔"), U("最近成功"), U("帖子"), U("新帖")};
    for (int column = 0; column < titles.size(); ++column)
        EXPECT_EQ(table().model()->headerData(column, Qt::Horizontal).toString(), titles[column]);

    for (int number = 1; number <= kSlots + 3; ++number) {
        SCOPED_TRACE(number);
        const MonitorTarget& target = window().monitors().TargetOf(number);
        if (number <= kSlots) {
            EXPECT_EQ(Cell(number, kName), U("监控") + QString::number(number));
            EXPECT_EQ(Cell(number, kSite), Utf8(target.board->name));
            EXPECT_EQ(Cell(number, kInterval), U("10"));
        } else {
            const BoardEntry& board = kBoards[number - kSlots - 1];
            EXPECT_EQ(Cell(number, kName), U(board.name));
            EXPECT_EQ(Cell(number, kSite), Utf8(SiteName(board.layout)));
            EXPECT_EQ(Cell(number, kInterval), U(board.interval));
        }
        EXPECT_EQ(Cell(number, kState), U("已停止"));
        EXPECT_EQ(Cell(number, kLastSuccess), QString());
        EXPECT_EQ(Cell(number, kPosts), QString());
        // New counts start at 0, while Posts and Last Success stay empty until a cycle succeeds.
        EXPECT_EQ(Cell(number, kNew), U("0"));
    }

    QWidget* page = tabs.page(tabs.count() - 1);
    // Only the page's direct children are checked; each must lie inside the tab control's rect.
    for (QWidget* control : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        SCOPED_TRACE(control->objectName().toStdString());
        EXPECT_TRUE(tabs.rect().contains(control->geometry())) << "nothing lies under the tab control's edge";
    }
    // With nothing clicked, monitor 1 is current and its grid is shown below.
    EXPECT_EQ(overview().CurrentMonitor(), 1);
    EXPECT_EQ(&overview().grid().grid(), &window().monitors().GridOf(1));
}

TEST_F(OverviewPageTest, ABoardStartedHereReadsFillsItsRowAndShowsItsPostsBelow) {
    ui = Open();
    const char* path = kBoards[0].path;
    ClickRow(kJia);
    EXPECT_EQ(overview().CurrentMonitor(), kJia);
    EXPECT_EQ(&overview().grid().grid(), &window().monitors().GridOf(kJia));
    ClickButton("总览开始");
    EXPECT_TRUE(IsChecked(window().monitors().StartButtonOf(kJia)));
    EXPECT_TRUE(window().monitors().IsRunning(kJia));
    EXPECT_FALSE(window().monitors().IsRunning(kYi));
    EXPECT_EQ(Cell(kJia, kState), U("运行中"));

    // The first cycle sets the baseline: all 35 posts are counted, none are new.
    ASSERT_TRUE(CycleDone(path)) << "the baseline";
    EXPECT_EQ(Cell(kJia, kPosts), U("35"));
    EXPECT_TRUE(QRegularExpression(U("^\\d\\d:\\d\\d:\\d\\d$")).match(Cell(kJia, kLastSuccess)).hasMatch())
        << Cell(kJia, kLastSuccess).toStdString();
    EXPECT_EQ(Cell(kJia, kNew), U("0"));
    EXPECT_EQ(ShownTitle(0), OneLine(ToQt(ExpectedPost(Site::ZhuanKeBa, server.base(), 1).title)));

    // Post 0 comes in at the top: counted on the row, the tab and the tray,
    // marked in the grid, alerted.
    window().tabs().setCurrentIndex(0);
    // Another tab is in front, so the overview is not showing when this 36-post page, with post 0
    // on top, is read.
    SetPage(path, ForumPage(Site::ZhuanKeBa, server.base(), 36, 0));
    ASSERT_TRUE(CycleDone(path));
    EXPECT_EQ(Cell(kJia, kNew), U("1"));
    EXPECT_EQ(Cell(kJia, kPosts), U("36"));
    TabControl& tabs = window().tabs();
    EXPECT_EQ(tabs.shownText(tabs.count() - 1), U("监控总览 (1)"));
    EXPECT_TRUE(window().StatusTip().contains(U("监控中：1 个"))) << window().StatusTip().toStdString();
    EXPECT_TRUE(window().StatusTip().contains(U("新帖：1 条")));
    ASSERT_EQ(ui->tray.messages.size(), 1u);
    EXPECT_EQ(ui->tray.messages[0].title, U("1 条新线报"));

    // The message brings up the overview on the board's row, wherever the user was.
    ClickRow(1);
    // The window is closed first, so the tray click also has to show it again.
    window().close();
    ui->tray.Emit(Tray::kMessageClicked);
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(tabs.currentIndex(), tabs.count() - 1);
    EXPECT_EQ(overview().CurrentMonitor(), kJia);
    EXPECT_EQ(overview().SelectedMonitors(), QList<int>{kJia});
    EXPECT_EQ(window().VisibleSlot(), kJia);

    // Double-clicking the new row opens its link and takes its mark.
    GridWidget& grid = overview().grid();
    // The vertical header marks the new post's row until it is opened.
    EXPECT_EQ(grid.model()->headerData(0, Qt::Vertical).toString(), U("新"));
    DoubleClick(grid.viewport(), grid.visualRect(grid.model()->index(0, 1)).center());
    ASSERT_EQ(ui->desktop.opened.size(), 1u);
    EXPECT_EQ(ui->desktop.opened[0], QString::fromStdString(ExpectedPost(Site::ZhuanKeBa, server.base(), 0).link));
    // The mark and the row's count clear after pending events run, not at the moment of the
    // double-click.
    DrainEvents();
    EXPECT_EQ(Cell(kJia, kNew), U("0"));
    EXPECT_NE(grid.model()->headerData(0, Qt::Vertical).toString(), U("新"));

    ClickButton("总览停止");
    EXPECT_FALSE(window().monitors().IsRunning(kJia));
    EXPECT_FALSE(IsChecked(window().monitors().StartButtonOf(kJia)));
    EXPECT_EQ(Cell(kJia, kState), U("已停止"));
    // Stopping changes only the state; the last cycle's counts remain.
    EXPECT_EQ(Cell(kJia, kPosts), U("36")) << "the last cycle's figures stay";
}

TEST_F(OverviewPageTest, TheStateSaysWhenABoardIsRefusedUnreadableOrItsPagesNoLongerFit) {
    ui = Open();
    // A page served with status 200 but without the board's layout, which gives a different state
    // from a refused or failed request.
    SetPage(kBoards[0].path, "<html><body><p>maintenance</p></body></html>");
    {
        std::lock_guard lock(mutex);
        statuses[kBoards[1].path] = 403;
        statuses[kBoards[2].path] = 500;
    }
    ClickRow(kJia);
    // Ctrl-clicks build a three-row selection, so a single Start click begins all three boards.
    ClickRow(kYi, Qt::ControlModifier);
    ClickRow(kBing, Qt::ControlModifier);
    ClickButton("总览开始");
    ASSERT_TRUE(CycleDone(kBoards[0].path));
    ASSERT_TRUE(CycleDone(kBoards[1].path));
    EXPECT_EQ(Cell(kJia, kState), U("页面结构已变"));
    EXPECT_EQ(Cell(kYi, kState), U("退避中"));
    // Running, yet nothing read: not to be mistaken for a quiet board.
    EXPECT_TRUE(WaitUntil([&] { return Cell(kBing, kState) == U("读取失败"); })) << Cell(kBing, kState).toStdString();
    // The 403 state's tooltip carries the HTTP status behind the back-off.
    const QModelIndex state = table().model()->index(kYi - 1, kState);
    EXPECT_TRUE(state.data(Qt::ToolTipRole).toString().contains(U("HTTP 403")))
        << state.data(Qt::ToolTipRole).toString().toStdString();
    TabControl& tabs = window().tabs();
    // Any failing row puts a warning on the overview's tab.
    EXPECT_TRUE(tabs.HasWarning(tabs.count() - 1));

    ClickButton("总览停止");
    EXPECT_EQ(Cell(kJia, kState), U("已停止"));
    EXPECT_EQ(Cell(kYi, kState), U("已停止"));
    EXPECT_EQ(Cell(kBing, kState), U("已停止"));
}

TEST_F(OverviewPageTest, SlotsStartedAndStoppedHereTickAndUntickTheirRadios) {
    ui = Open();
    ClickRow(1);
    // Starting from the overview must tick the slot's radio even though it is scrolled out of
    // view.
    ClickRow(3, Qt::ControlModifier);  // its controls lie out of sight
    EXPECT_EQ(overview().SelectedMonitors(), (QList<int>{1, 3}));
    ClickButton("总览开始");
    for (const char* radio : {"单选框1", "单选框3"}) {
        SCOPED_TRACE(radio);
        EXPECT_TRUE(window().findChild<QRadioButton*>(U(radio))->isChecked());
    }
    EXPECT_TRUE(window().monitors().IsRunning(1));
    EXPECT_TRUE(window().monitors().IsRunning(3));
    EXPECT_FALSE(window().monitors().IsRunning(2));
    EXPECT_EQ(Cell(1, kState), U("运行中"));
    EXPECT_EQ(Cell(3, kState), U("运行中"));

    ClickButton("总览停止");
    EXPECT_FALSE(window().findChild<QRadioButton*>(U("单选框1"))->isChecked());
    EXPECT_FALSE(window().findChild<QRadioButton*>(U("单选框3"))->isChecked());
    EXPECT_FALSE(window().monitors().IsRunning(1));
    EXPECT_EQ(Cell(1, kState), U("已停止"));
}

TEST_F(OverviewPageTest, StartAllAndStopAllReachEveryMonitor) {
    ui = Open();
    Monitors& monitors = window().monitors();
    ClickButton("总览全部开始");
    for (int number = 1; number <= monitors.Count(); ++number) {
        SCOPED_TRACE(number);
        EXPECT_TRUE(IsChecked(monitors.StartButtonOf(number)));
        EXPECT_TRUE(monitors.IsRunning(number));
        // The slots' pages are not served: a slot whose first cycle is over already says so.
        const QString state = Cell(number, kState);
        // Slot pages have no handler here, so a slot whose first cycle has already ended may
        // already show the read failure.
        EXPECT_TRUE(state == U("运行中") || (number <= kSlots && state == U("读取失败"))) << state.toStdString();
    }
    // The count covers the slots and the three boards, one for each monitor.
    EXPECT_TRUE(window().StatusTip().contains(U("监控中：12 个"))) << window().StatusTip().toStdString();
    // Each board completes a full cycle before Stop All, so the stop is tested on monitors that
    // are really cycling.
    for (const BoardEntry& board : kBoards) EXPECT_TRUE(CycleDone(board.path)) << board.name;

    ClickButton("总览全部停止");
    for (int number = 1; number <= monitors.Count(); ++number) {
        SCOPED_TRACE(number);
        EXPECT_FALSE(IsChecked(monitors.StartButtonOf(number)));
        EXPECT_FALSE(monitors.IsRunning(number));
        EXPECT_EQ(Cell(number, kState), U("已停止"));
    }
}

TEST_F(OverviewPageTest, MarksOfTheSelectedBoardGoWhileTheOverviewIsInFront) {
    WindowConfig config;
    config.settings = SettingsWith({std::begin(kBoards), std::end(kBoards)});
    config.pause = ShortPause;
    config.paints = false;
    // Marks on a grid the user is looking at count as seen after 50 ms, short enough for the wait
    // below.
    config.markSeenAfter = 50ms;
    ui = std::make_unique<WindowUnderTest>(std::move(config));
    window().show();
    window().tabs().setCurrentIndex(window().tabs().count() - 1);
    ClickRow(kJia);
    ClickRow(kYi, Qt::ControlModifier);
    ClickButton("总览开始");
    // A plain click after starting leaves kJia as the only selected row, while kYi keeps running.
    ClickRow(kJia);
    ASSERT_TRUE(CycleDone(kBoards[0].path));
    ASSERT_TRUE(CycleDone(kBoards[1].path));

    SetPage(kBoards[0].path, ForumPage(Site::ZhuanKeBa, server.base(), 36, 0));
    SetPage(kBoards[1].path, ForumPage(Site::FuLiBa, server.base(), 36, 0));
    ASSERT_TRUE(CycleDone(kBoards[0].path));
    ASSERT_TRUE(CycleDone(kBoards[1].path));
    EXPECT_TRUE(WaitUntil([&] { return window().monitors().UnacknowledgedCount(kJia) == 0; }))
        << "the selected board's grid is in front of the user";
    DrainEvents();
    // kYi's grid was never shown, so its mark and count stay.
    EXPECT_EQ(window().monitors().UnacknowledgedCount(kYi), 1u) << "the other board's is not";
    EXPECT_EQ(Cell(kYi, kNew), U("1"));
    // Stops both boards before teardown.
    window().monitors().StopAll();
}

TEST_F(OverviewPageTest, ABoardThatRanRunsAgainByItsNameWhateverItsPlaceInTheSettings) {
    // The store lives outside the window, so what the first window saves is there for the second.
    StateOpen state = OpenStateStore(dir.path() / "lumora.db");
    ASSERT_TRUE(state.store) << state.message;
    {
        ui = Open({std::begin(kBoards), std::end(kBoards)}, state.store.get());
        // Both the interval and the running state are expected back after the reopen.
        SetText(window().monitors().IntervalBoxOf(kYi), "25");
        ClickRow(kYi);
        ClickButton("总览开始");
        ASSERT_TRUE(CycleDone(kBoards[1].path));
        // Closes the first window inside the scope before the second opens on the same store.
        ui.reset();
    }
    // 甲 is gone from the settings: 乙 is now monitor 10, 丙 monitor 11.
    const int hits = server.Hits(kBoards[1].path);
    // Without the first board, 乙 moves from kYi to kSlots + 1, so its state must be matched by
    // name, not by number.
    ui = Open({kBoards[1], kBoards[2]}, state.store.get());
    Monitors& monitors = window().monitors();
    ASSERT_EQ(monitors.Count(), kSlots + 2);
    EXPECT_EQ(Cell(kSlots + 1, kName), U(kBoards[1].name));
    EXPECT_TRUE(monitors.IsRunning(kSlots + 1));
    EXPECT_TRUE(IsChecked(monitors.StartButtonOf(kSlots + 1)));
    EXPECT_EQ(ReadText(monitors.IntervalBoxOf(kSlots + 1)), "25");
    EXPECT_EQ(Cell(kSlots + 1, kInterval), U("25"));
    EXPECT_FALSE(monitors.IsRunning(kSlots + 2));
    // 丙 had no saved state: it keeps its settings interval and stays stopped.
    EXPECT_EQ(ReadText(monitors.IntervalBoxOf(kSlots + 2)), "20");
    for (int slot = 1; slot <= kSlots; ++slot) EXPECT_FALSE(monitors.IsRunning(slot)) << slot;
    EXPECT_TRUE(WaitUntil([&] { return server.Hits(kBoards[1].path) > hits; })) << "the board reads again";
    ui.reset();  // the store outlives the window
}

}  // namespace
}  // namespace lumora::test

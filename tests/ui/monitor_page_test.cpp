/*
 * Runs monitor pages end to end against a LoopbackServer that serves board pages, with the
 * window's settings pointed at it. Tests click the real Qt start radio and stop button, then wait
 * for rows to appear in the grid view while checking that the monitors model agrees with the
 * widgets. The server is declared before ui, so the window and its workers are torn down while the
 * server is still up. MonitorPageNoPauseTest passes an empty pause, so cycles run back to back and
 * a read can be caught mid-cycle.
 */
#include <atomic>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include "monitor/monitors.h"
#include "tests/support/board_pages.h"
#include "tests/support/handler_gate.h"
#include "tests/support/loopback_server.h"
#include "tests/ui/ui_support.h"
#include "ui/grid_view.h"
#include "ui/keyword_window.h"
#include "ui/qt_text.h"
#include "ui/tab_control.h"

namespace lumora::test {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// GBK: 红包
const Text kRedPacket = "\xBA\xEC\xB0\xFC";

class MonitorPageTest : public testing::Test {
protected:
    // pause defaults to InterruptiblePause, the real wait between cycles. MonitorPageNoPauseTest
    // passes an empty PauseFunction instead.
    explicit MonitorPageTest(PauseFunction pause = InterruptiblePause) {
        WindowConfig config;
        // Every board address resolves to the loopback server, so each read a monitor makes is
        // served and counted there.
        config.settings = SettingsAt(server.base());
        config.pause = std::move(pause);
        ui = std::make_unique<WindowUnderTest>(std::move(config));
        window().show();
    }

    MainWindow& window() { return *ui->window; }
    // Looks up a widget anywhere in the window. A missing name throws with that name instead of
    // handing back a null pointer.
    template <typename T>
    T& Widget(const char* name) {
        T* widget = window().findChild<T*>(U(name));
        if (!widget) throw std::runtime_error(name);
        return *widget;
    }
    // Reads column 1, the title, from the grid view's Qt model, which is what the user sees.
    // GridGetCell reads the model-side Grid instead.
    QString ShownTitle(const char* grid, int viewRow) {
        auto& view = Widget<GridWidget>(grid);
        return view.model()->data(view.model()->index(viewRow, 1)).toString();
    }
    // If no tab has the caption, the current page stays as it is.
    void ShowPage(const char* caption) {
        TabControl& tabs = window().tabs();
        for (int i = 0; i < tabs.count(); ++i)
            if (tabs.tabText(i) == U(caption)) tabs.setCurrentIndex(i);
    }

    LoopbackServer server;
    std::unique_ptr<WindowUnderTest> ui;
};

TEST_F(MonitorPageTest, StartFillsTheGridAndStopTakesEffectAtOnce) {
    // One page holding 35 posts.
    server.Serve("/forum-19-1.html", ForumPage(Site::ZhuanKeBa, server.base(), 35));
    auto& start = Widget<QRadioButton>("单选框1");
    Click(&start);
    EXPECT_TRUE(start.isChecked());
    EXPECT_TRUE(window().monitors().IsRunning(1));

    const BoardPost first = ExpectedPost(Site::ZhuanKeBa, server.base(), 1);
    const BoardPost last = ExpectedPost(Site::ZhuanKeBa, server.base(), 35);
    // Waits for view row 34, the 35th post, and then expects row 0 to hold post 1.
    ASSERT_TRUE(WaitUntil([&] { return ShownTitle("高级表格1", 34) == OneLine(ToQt(last.title)); }));
    EXPECT_EQ(ShownTitle("高级表格1", 0), OneLine(ToQt(first.title)));
    // Grid cell (row 1, column 4) holds the link of the post that view row 0 shows.
    EXPECT_EQ(GridGetCell(window().monitors().GridOf(1), 1, 4), first.link);
    EXPECT_EQ(server.Hits("/forum-19-1.html"), 1) << "35 kept posts: one read, then the ten-second pause";

    // Clicking the ticked radio again starts nothing more.
    Click(&start);
    EXPECT_TRUE(start.isChecked());

    // 按钮2 is the first page's stop button. It must untick both the Qt radio and the model's start
    // button.
    Click(&Widget<QPushButton>("按钮2"));
    EXPECT_FALSE(start.isChecked());
    EXPECT_FALSE(IsChecked(window().monitors().StartButtonOf(1)));
    EXPECT_FALSE(window().monitors().IsRunning(1));
    EXPECT_EQ(ShownTitle("高级表格1", 0), OneLine(ToQt(first.title))) << "the grid keeps its rows";
    // No further read happens after the stop.
    EXPECT_EQ(server.Hits("/forum-19-1.html"), 1);
}

class MonitorPageNoPauseTest : public MonitorPageTest {
protected:
    MonitorPageNoPauseTest() : MonitorPageTest(PauseFunction{}) {}
};

// Stops the monitor while its second read is held in the server, then checks that finishing that
// read writes nothing to the grid.
TEST_F(MonitorPageNoPauseTest, StopDuringAReadLeavesNoLaterWrite) {
    HandlerGate gate;
    std::atomic<int> reads{0};
    std::atomic<int> answered{0};
    const std::string page = ForumPage(Site::ZhuanKeBa, server.base(), 35);
    // The first read is answered at once. Every later read waits on the gate, which holds the
    // second cycle mid-read.
    server.Get("/forum-19-1.html", [&, wait = gate.Waiter()](const httplib::Request&, httplib::Response& response) {
        if (++reads > 1) wait();
        response.set_content(page, "text/html");
        ++answered;
    });
    Click(&Widget<QRadioButton>("单选框1"));
    ASSERT_TRUE(gate.WaitForArrivals(1)) << "the second cycle's read is held";
    Grid& grid = window().monitors().GridOf(1);
    auto writesAfterStop = std::make_shared<std::atomic<int>>(0);
    // Counts every grid change from here on. The counter lives in a shared_ptr, so the subscriber
    // never refers to a local of the test body.
    grid.changed().Subscribe([writesAfterStop](const Change&) { ++*writesAfterStop; });

    Click(&Widget<QPushButton>("按钮2"));
    EXPECT_FALSE(Widget<QRadioButton>("单选框1").isChecked());
    // The gate opens only after the stop, so the held read finishes on a stopped monitor.
    gate.Open();
    // answered reaching 2 means the held read has finished and its page has gone back to the
    // stopped worker.
    ASSERT_TRUE(WaitUntil([&] { return answered.load() == 2; }));
    ui.reset();  // joins every worker
    // The window has been destroyed and its workers joined, so any late write would already be
    // counted.
    EXPECT_EQ(writesAfterStop->load(), 0);
}

TEST_F(MonitorPageNoPauseTest, RowsArriveWhileTheWindowIsHidden) {
    // Shared with the handler: a stopped worker may still finish a read
    // after this test's body has returned.
    auto readCount = std::make_shared<std::atomic<int>>(0);
    std::atomic<int>& reads = *readCount;
    const std::string base = server.base();
    // Each read returns five posts that start at the read's count times 100, so every cycle's
    // first title differs from the one before.
    server.Get(R"(/sitemap\.php)", [readCount, base](const httplib::Request&, httplib::Response& response) {
        const int cycle = ++*readCount;
        response.set_content(SitemapPage(base, 5, cycle * 100), "text/html");
    });
    ShowPage("线报屋");
    Click(&Widget<QRadioButton>("单选框8"));
    ASSERT_TRUE(WaitUntil([&] { return !ShownTitle("高级表格8", 0).isEmpty(); }));
    // Closing hides the window without destroying it, and the monitor keeps running.
    window().close();
    ASSERT_FALSE(window().isVisible());
    const int hiddenAt = reads.load();
    const QString shownThen = ShownTitle("高级表格8", 0);
    // Waits for more than one read past the hiding point, so at least one whole cycle ran while
    // the window was hidden, and its rows changed the view.
    ASSERT_TRUE(WaitUntil([&] { return reads.load() > hiddenAt + 1 && ShownTitle("高级表格8", 0) != shownThen; }));
    EXPECT_TRUE(ShownTitle("高级表格8", 0).contains(QStringLiteral("00 "))) << "a later cycle's first post";
    // Stops the worker, which may still be mid-read, before teardown.
    window().monitors().StopAll();
}

TEST_F(MonitorPageNoPauseTest, NewKeywordsFilterFromTheNextCycleOn) {
    // Forum page n holds 20 posts starting at (n - 1) * 20 + 1. For example, page 2 holds posts 21
    // to 40.
    server.Get(R"(/forum-15-(\d+)\.html)", [&](const httplib::Request& request, httplib::Response& response) {
        const int page = std::stoi(request.matches[1]);
        response.set_content(ForumPage(Site::ZhuanKeBa, server.base(), 20, (page - 1) * 20 + 1), "text/html");
    });
    ShowPage("大家谈");
    Click(&Widget<QRadioButton>("单选框2"));
    const BoardPost even = ExpectedPost(Site::ZhuanKeBa, server.base(), 2);
    // Before any keyword is set, view row 1 shows post 2.
    ASSERT_TRUE(WaitUntil([&] { return ShownTitle("高级表格2", 1) == OneLine(ToQt(even.title)); }));

    window().OpenKeywordWindow();
    KeywordWindow* keywords = window().keywordWindow();
    ASSERT_NE(keywords, nullptr);
    // Types kRedPacket into the keyword window's box, adds it to the list and accepts, as a user
    // would.
    SetText(*keywords->form().Find<EditBox>("编辑框3"), kRedPacket);
    keywords->AddTypedKeyword();
    keywords->Accept();
    // The stored keyword text ends each entry with CR LF.
    EXPECT_EQ(window().keywordList().KeywordText(), kRedPacket + "\r\n");

    // Only odd posts hold 红包: row 2 then shows post 3, and once a whole
    // cycle has run on the new list no row holds a post without it.
    const BoardPost odd = ExpectedPost(Site::ZhuanKeBa, server.base(), 3);
    ASSERT_TRUE(WaitUntil([&] { return ShownTitle("高级表格2", 1) == OneLine(ToQt(odd.title)); }));
    Grid& grid = window().monitors().GridOf(2);
    auto onlyRedPackets = [&] {
        // Grid rows start at 1 and column 2 holds the title. Empty rows are skipped, so a partly
        // filled grid passes.
        for (int row = 1; row < grid.RowCount(); ++row) {
            const Text title = GridGetCell(grid, row, 2);
            if (!title.empty() && title.find(kRedPacket) == Text::npos) return false;
        }
        return true;
    };
    EXPECT_TRUE(WaitUntil(onlyRedPackets));
    window().monitors().StopMonitor(2);
    // Checked again after the stop, so no unfiltered row can have arrived late.
    EXPECT_TRUE(onlyRedPackets());
}

// Slot 3 has no visible page, yet the stop button on 寻宝阁 stops it.
TEST_F(MonitorPageTest, XunBaoGeStopButtonStopsSlotThree) {
    RadioButton& slot3 = window().monitors().StartButtonOf(3);
    // The model's start button is ticked before StartMonitor, as a click would do, and the Qt
    // radio 单选框3 follows it.
    SetChecked(slot3, true);
    window().monitors().StartMonitor(3);
    ASSERT_TRUE(window().monitors().IsRunning(3));
    EXPECT_TRUE(Widget<QRadioButton>("单选框3").isChecked());

    ShowPage("寻宝阁");
    Click(&Widget<QPushButton>("按钮6"));
    EXPECT_FALSE(window().monitors().IsRunning(3));
    EXPECT_FALSE(Widget<QRadioButton>("单选框3").isChecked());
}

TEST_F(MonitorPageTest, AiQStopButtonDoesNothing) {
    server.Serve("/forum-19-1.html", ForumPage(Site::ZhuanKeBa, server.base(), 35));
    Click(&Widget<QRadioButton>("单选框1"));
    ASSERT_TRUE(WaitUntil([&] { return !ShownTitle("高级表格1", 0).isEmpty(); }));
    const int hits = server.TotalHits();

    ShowPage("爱Q生活网");
    Click(&Widget<QPushButton>("按钮10"));
    // Runs any queued reaction to the click before checking that nothing changed.
    DrainEvents();
    EXPECT_TRUE(window().monitors().IsRunning(1));
    EXPECT_TRUE(Widget<QRadioButton>("单选框1").isChecked());
    for (int slot = 2; slot <= 9; ++slot) EXPECT_FALSE(window().monitors().IsRunning(slot)) << slot;
    // No extra read reached the server, and nothing was opened or popped up.
    EXPECT_EQ(server.TotalHits(), hits);
    EXPECT_TRUE(ui->desktop.opened.empty());
    EXPECT_TRUE(ui->popups.empty());
}

TEST_F(MonitorPageTest, IntervalBoxTypingReachesTheModel) {
    auto& interval = Widget<QLineEdit>("编辑框2");
    interval.setFocus();
    interval.selectAll();
    interval.insert(QString::fromUtf8("１５"));  // full-width digits, as a user might type them
    // The model-side read returns the typed text as bytes in the program's Text encoding, compared
    // here against a fixed byte string.
    EXPECT_EQ(ReadText(window().monitors().IntervalBoxOf(1)), "\xA3\xB1\xA3\xB5");
    // Writing through the model updates the Qt box, so the two stay in step in both directions.
    SetText(window().monitors().IntervalBoxOf(1), "30");
    EXPECT_EQ(interval.text(), QStringLiteral("30"));
}

}  // namespace
}  // namespace lumora::test

#include <QElapsedTimer>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>

#include <gtest/gtest.h>

#include "controls/list_view.h"
#include "tests/support/handler_gate.h"
#include "tests/support/loopback_server.h"
#include "tests/support/refused_port.h"
#include "tests/support/temp_files.h"
#include "tests/ui/ui_support.h"
#include "ui/source_scrape_runner.h"
#include "ui/tab_control.h"

namespace lumora::test {
namespace {

using namespace std::chrono_literals;

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

TEST(WindowThreadsTest, ASlowSourceLeavesTheWindowResponsiveAndItsRowsArrive) {
    LoopbackServer server;
    HandlerGate gate;  // never opened: the site answers after 3 s
    const std::string page = ReadDataFile("scrape_xianbaoba_forumdisplay.html");
    server.Get("/forum.php", [&page, wait = gate.Waiter(3s)](const httplib::Request&, httplib::Response& response) {
        wait();
        response.set_content(page, "text/html; charset=gbk");
    });
    SourceScrapeRunner scrapes;  // outlives the window, as in the program
    WindowConfig config;
    config.settings = SettingsAt(server.base());
    config.scrapes = &scrapes;
    config.paints = false;
    WindowUnderTest ui(std::move(config));
    ui.window->show();
    for (int i = 0; i < ui.window->tabs().count(); ++i)
        if (ui.window->tabs().tabText(i) == U("线报吧")) ui.window->tabs().setCurrentIndex(i);
    ListView& list = *ui.window->form().Find<ListView>("超级列表框6");

    // A timer on the window's thread: the longest gap between its ticks is
    // how long the event loop was held.
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sinceTick.restart());
        ++ticks;
    });
    QElapsedTimer sinceClick;
    sinceClick.start();
    sinceTick.start();
    ticker.start();
    Click(ui.window->findChild<QRadioButton*>(U("单选框15")));
    ASSERT_TRUE(gate.WaitForArrivals(1, 20s));
    ASSERT_TRUE(WaitUntil([&] { return list.RowCount() > 0; }, 30s));
    ticker.stop();

    EXPECT_EQ(list.RowCount(), 5);
    EXPECT_GE(sinceClick.elapsed(), 2900) << "the site held its answer";
    EXPECT_GT(ticks, 10);
    // Generous for sanitizers on a loaded machine, and still well short of
    // the request: the loop was never held for the whole of it.
    EXPECT_LT(longestGap, 1500) << "the event loop stalled";
}

// While a source reads, its list shows a busy cursor and the status bar says
// so; clicks meanwhile are ignored, not queued. No rows: the status bar says so.
TEST(WindowThreadsTest, ABusySourceIgnoresFurtherClicksAndSaysWhatCameOfTheRun) {
    LoopbackServer server;
    HandlerGate gate;
    const std::string page = ReadDataFile("scrape_xianbaoba_forumdisplay.html");
    server.Get("/forum.php", [&page, wait = gate.Waiter(20s)](const httplib::Request&, httplib::Response& response) {
        wait();
        response.set_content(page, "text/html; charset=gbk");
    });
    SourceScrapeRunner scrapes;
    WindowConfig config;
    config.settings = SettingsAt(server.base());
    config.scrapes = &scrapes;
    config.paints = false;
    WindowUnderTest ui(std::move(config));
    ui.window->show();
    ListView& list = *ui.window->form().Find<ListView>("超级列表框6");
    auto* view = ui.window->findChild<QWidget*>(U("超级列表框6"));
    auto* start = ui.window->findChild<QRadioButton*>(U("单选框15"));
    QStatusBar* status = ui.window->statusBar();

    for (int i = 0; i < 3; ++i) Click(start);
    ASSERT_TRUE(gate.WaitForArrivals(1, 20s));
    EXPECT_TRUE(ui.window->SourceBusy("线报吧"));
    EXPECT_EQ(view->cursor().shape(), Qt::BusyCursor);
    EXPECT_TRUE(status->currentMessage().contains(U("读取中"))) << status->currentMessage().toStdString();
    gate.Open();
    ASSERT_TRUE(WaitUntil([&] { return !ui.window->SourceBusy("线报吧"); }, 30s));
    EXPECT_EQ(list.RowCount(), 5);
    EXPECT_EQ(server.Hits("/forum.php"), 1) << "the clicks during the read were ignored";
    EXPECT_NE(view->cursor().shape(), Qt::BusyCursor);
    EXPECT_TRUE(status->currentMessage().contains(U("读到 5 条"))) << status->currentMessage().toStdString();

    // Once it is done, a click runs it again.
    Click(start);
    ASSERT_TRUE(WaitUntil([&] { return list.RowCount() == 10; }, 30s));
    EXPECT_EQ(server.Hits("/forum.php"), 2);
}

TEST(WindowThreadsTest, AnUnreachableSourceSaysSo) {
    RefusedPort refused;
    SourceScrapeRunner scrapes;
    WindowConfig config;
    config.settings = SettingsAt(refused.base());
    config.scrapes = &scrapes;
    config.paints = false;
    WindowUnderTest ui(std::move(config));
    ui.window->show();
    Click(ui.window->findChild<QRadioButton*>(U("单选框11")));
    QStatusBar* status = ui.window->statusBar();
    ASSERT_TRUE(WaitUntil([&] { return !ui.window->SourceBusy("小高教学网"); }, 30s));
    EXPECT_TRUE(status->currentMessage().contains(U("小高教学网：没有读到内容")))
        << status->currentMessage().toStdString();
    EXPECT_EQ(ui.window->form().Find<ListView>("超级列表框2")->RowCount(), 0);
}

}  // namespace
}  // namespace lumora::test

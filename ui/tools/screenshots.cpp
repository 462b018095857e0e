// Pictures of every page of the real window with the monitors' grids filled
// from a loopback server: lumora_screenshots DIR. Run it under Xvfb for a
// real X window (it then also saves the whole screen as screen.png), or on
// the offscreen platform.

#include <atomic>
#include <cstdio>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScreen>
#include <QTimer>

#include "controls/toolkit.h"
#include "monitor/http_page_reader.h"
#include "tests/support/board_pages.h"
#include "tests/support/loopback_server.h"
#include "tests/support/temp_files.h"
#include "ui/desktop.h"
#include "ui/main_window.h"
#include "ui/startup.h"
#include "ui/tray.h"
#include "web/curl_transfer.h"

namespace {

// Every desktop action does nothing, so the run opens no browser or program and leaves the
// clipboard untouched.
class QuietDesktop : public lumora::Desktop {
public:
    void OpenUrl(const QUrl&) override {}
    void StartProgram(const QString&, const QStringList&) override {}
    void SetClipboardText(const QString&) override {}
};

// Reports that there is no notification area and shows nothing. ShowMessage returns false and
// sends nothing anywhere else.
class NoTray : public lumora::Tray {
public:
    bool Available() const override { return false; }
    void Show(const QIcon&, const QString&, QMenu*) override {}
    void Remove() override {}
    bool Shown() const override { return false; }
    void SetEventHandler(EventHandler) override {}
    bool ShowMessage(const QString&, const QString&) override { return false; }
};

// Runs a nested event loop for the given time, so timers, network replies and painting go on while
// main waits.
void Wait(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

int main(int argc, char** argv) {
    using namespace lumora;
    if (argc != 2) {
        std::fprintf(stderr, "usage: lumora_screenshots DIR\n");
        return 2;
    }
    // Declared first so that it is destroyed last, after the application and every read.
    CurlGlobal curl;
    QApplication app(argc, argv);
    // Closing the keyword window later must not ask the application to quit.
    QApplication::setQuitOnLastWindowClosed(false);
    ApplyWindowStyle(app);

    test::LoopbackServer server;
    const std::string base = server.base();
    // Slot 1 is skipped because the handler below serves it. Every other slot gets a fixed page of
    // 40 posts, with the last argument distinct per slot: slot 5 gets 5001.
    for (const SlotDescriptor& slot : kSlotTable) {
        if (slot.number == 1) continue;
        server.Serve(std::string(slot.defaultPath), test::BoardPage(slot.site, base, 40, slot.number * 1000 + 1));
    }
    // Slot 1 gains a post after its first read, so that page 1 shows a new-post mark.
    std::atomic<int> firstSlotReads{0};
    // The server answers on its own threads, so the read count is atomic. The first read gets 40
    // posts with 1001, and each later read gets 41 with 1000.
    server.Get(std::string(kSlotTable[0].defaultPath), [&](const httplib::Request&, httplib::Response& response) {
        const bool later = ++firstSlotReads > 1;
        response.set_content(test::BoardPage(kSlotTable[0].site, base, later ? 41 : 40, later ? 1000 : 1001),
                             "text/html");
    });

    Settings settings = DefaultSettings();
    // Every site base points at the loopback server, so no outside site is reached.
    for (auto& site : settings.siteBase) site = base;
    QuietDesktop desktop;
    NoTray tray;
    MainWindow::Options options;
    options.reader = HttpPageReader();
    test::TempDir keywordDir;
    // GBK: 返利, 红包, 签到, 抽奖, 话费, one a line
    options.keywordFile = keywordDir.Write("keywords.txt",
                                           "\xB7\xB5\xC0\xFB\r\n\xBA\xEC\xB0\xFC\r\n\xC7\xA9\xB5\xBD\r\n"
                                           "\xB3\xE9\xBD\xB1\r\n\xBB\xB0\xB7\xD1\r\n");
    MainWindow window(std::move(settings), desktop, tray, std::move(options));
    window.show();

    for (int slot : {1, 2, 5, 8, 9}) {
        // The radio is ticked first, as a user's click would leave it, and then the monitor is
        // started directly.
        SetChecked(window.monitors().StartButtonOf(slot), true);
        window.monitors().StartMonitor(slot);
    }
    QElapsedTimer clock;
    clock.start();
    // True once every started slot has text in cell (1, 2) of its grid.
    auto filled = [&] {
        for (int slot : {1, 2, 5, 8, 9})
            if (GridGetCell(window.monitors().GridOf(slot), 1, 2).empty()) return false;
        return true;
    };
    while (!filled() && clock.elapsed() < 10000) Wait(20);
    // A short interval only until the second read has marked its new post.
    SetText(window.monitors().IntervalBoxOf(1), "1");
    while (!window.monitors().GridOf(1).RowMarked(1) && clock.elapsed() < 20000) Wait(20);
    // Interval 10 again, so the grids stay still while the pictures are taken.
    SetText(window.monitors().IntervalBoxOf(1), "10");
    Wait(100);

    const QString dir = QString::fromLocal8Bit(argv[1]);
    bool saved = SaveScreenshots(window, dir);
    // Only a real X window has a screen to grab; the offscreen platform skips this.
    if (QGuiApplication::platformName() == QStringLiteral("xcb")) {
        if (QScreen* screen = QGuiApplication::primaryScreen())
            saved = screen->grabWindow(0).save(dir + QStringLiteral("/screen.png")) && saved;
    }
    window.OpenKeywordWindow();
    // A null keyword window adds no picture and is not counted as a failure.
    if (KeywordWindow* keywords = window.keywordWindow()) {
        Wait(100);
        saved = keywords->grab().save(dir + QStringLiteral("/keywords.png")) && saved;
        keywords->close();
    }
    // Stops every monitor before the window and the server are destroyed.
    window.monitors().StopAll();
    std::printf("%s: %s\n", saved ? "saved" : "failed", argv[1]);
    // Returns 0 only when every picture saved and every grid filled, 1 on any failure, and 2 for a
    // usage error.
    return saved && filled() ? 0 : 1;
}

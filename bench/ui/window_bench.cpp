// The window's start-up time, memory and responsiveness with nine monitors
// writing, on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "controls/toolkit.h"
#include "monitor/board_site.h"
#include "monitor/http_page_reader.h"
#include "tests/support/board_pages.h"
#include "tests/support/loopback_server.h"
#include "ui/desktop.h"
#include "ui/main_window.h"
#include "ui/startup.h"
#include "ui/tray.h"
#include "web/curl_transfer.h"

namespace {

using Clock = std::chrono::steady_clock;

// Ignores requests to open links, start programs and set the clipboard, so a run has no effect
// outside the process.
class QuietDesktop : public lumora::Desktop {
public:
    void OpenUrl(const QUrl&) override {}
    void StartProgram(const QString&, const QStringList&) override {}
    void SetClipboardText(const QString&) override {}
};

// Reports that no tray is available, and each of its calls returns false or does nothing.
class NoTray : public lumora::Tray {
public:
    bool Available() const override { return false; }
    void Show(const QIcon&, const QString&, QMenu*) override {}
    void Remove() override {}
    bool Shown() const override { return false; }
    void SetEventHandler(EventHandler) override {}
    bool ShowMessage(const QString&, const QString&) override { return false; }
};

// CPU time in milliseconds used by the calling thread alone. Time the thread spends waiting is not
// counted.
double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Returns a kB field of /proc/self/status in MB: VmRSS is the current resident size and VmHWM the
// peak. Returns 0 when the field is absent.
double ResidentMegabytes(const char* field = "VmRSS:") {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::string(field).size())) / 1024.0;
    return 0;
}

std::unique_ptr<lumora::MainWindow> MakeWindow(lumora::Settings settings, lumora::Desktop& desktop,
                                               lumora::Tray& tray) {
    lumora::MainWindow::Options options;
    options.reader = lumora::HttpPageReader();
    return std::make_unique<lumora::MainWindow>(std::move(settings), desktop, tray, std::move(options));
}

// Shows the window and runs the loop until its first paint has been made.
void ShowAndPaint(lumora::MainWindow& window) {
    window.show();
    // Delivers the events show() queued first, then processes whatever is still pending once.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Set in main before the benchmark library starts, and only reported by BM_ColdStartToShown.
double g_coldStartMs = 0;

void BM_ColdStartToShown(benchmark::State& state) {
    // With manual time, a figure measured outside the loop stands as the iteration's time. It is
    // converted from ms to the seconds SetIterationTime expects.
    for (auto _ : state) state.SetIterationTime(g_coldStartMs / 1000.0);
    state.counters["ms"] = g_coldStartMs;
}
BENCHMARK(BM_ColdStartToShown)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_WindowCreatedAndShown(benchmark::State& state) {
    QuietDesktop desktop;
    NoTray tray;
    for (auto _ : state) {
        auto window = MakeWindow(lumora::DefaultSettings(), desktop, tray);
        ShowAndPaint(*window);
        // Destroying the window is left out of the timing.
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WindowCreatedAndShown)->Unit(benchmark::kMillisecond);

// All nine monitors against a loopback server serving 50-post pages of about
// 150 KB; the interval box holds state.range(0) seconds. Measures the longest
// gap of a 1 ms timer on the window's thread while they write.
void BM_NineMonitorsEventLoopStall(benchmark::State& state) {
    lumora::test::LoopbackServer server;
    const std::string base = server.base();
    for (const lumora::SlotDescriptor& slot : lumora::kSlotTable) {
        // Each slot's page starts at post number slot × 1000 + 1, giving every slot its own first
        // number.
        const std::string page = lumora::test::BoardPage(slot.site, base, 50, slot.number * 1000 + 1);
        server.Serve(std::string(slot.defaultPath), page);
        // Sites with the page number in the address also get a pattern that matches any forum page
        // address, so all their page requests receive this page.
        if (lumora::FindBoardSite(slot.site)->nextPage == lumora::NextPageRule::PageNumberInAddress)
            server.Serve(R"(/forum-\d+-\d+\.html)", page);
    }
    lumora::Settings settings = lumora::DefaultSettings();
    for (auto& site : settings.siteBase) site = base;
    QuietDesktop desktop;
    NoTray tray;
    auto window = MakeWindow(std::move(settings), desktop, tray);
    ShowAndPaint(*window);
    // Taken after the window is shown and before any monitor starts, as the memory baseline.
    const double before = ResidentMegabytes();

    std::atomic<long> writes{0};
    for (int slot = 1; slot <= lumora::kSlotCount; ++slot) {
        // Counts changes across all nine grids, reported as grid_writes.
        window->monitors().GridOf(slot).changed().Subscribe([&writes](const lumora::Change&) { ++writes; });
        lumora::SetText(window->monitors().IntervalBoxOf(slot), std::to_string(state.range(0)));
        lumora::SetChecked(window->monitors().StartButtonOf(slot), true);
        window->monitors().StartMonitor(slot);
    }

    double worstGapMs = 0;
    // The part of a gap the window's thread spent working: what the program
    // controls, apart from the machine's own scheduling hiccups.
    double worstBusyMs = 0;
    // Iterations(1) gives a single 5-second window of the event loop per argument.
    for (auto _ : state) {
        QEventLoop loop;
        QTimer tick;
        // A precise timer keeps the 1 ms interval exact. A coarse timer may fire up to 5% late,
        // and that delay would show up as stall.
        tick.setTimerType(Qt::PreciseTimer);
        auto last = Clock::now();
        double lastCpuMs = ThreadCpuMs();
        // Each tick records the wall time and the thread's CPU time since the last tick. A gap
        // well above 1 ms means the loop was held up. The busy figure shows how much of that gap
        // the thread itself spent working.
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const auto now = Clock::now();
            const double cpuMs = ThreadCpuMs();
            worstGapMs = std::max(worstGapMs, std::chrono::duration<double, std::milli>(now - last).count());
            worstBusyMs = std::max(worstBusyMs, cpuMs - lastCpuMs);
            last = now;
            lastCpuMs = cpuMs;
        });
        tick.start(1);
        // Quits the loop after 5 seconds, which ends the measured window.
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    state.counters["max_stall_ms"] = worstGapMs;
    state.counters["max_busy_ms"] = worstBusyMs;
    // Resident size after the 5 seconds of monitoring, reported next to the baseline taken before
    // and the process peak.
    state.counters["rss_mb"] = ResidentMegabytes();
    state.counters["rss_before_mb"] = before;
    state.counters["peak_rss_mb"] = ResidentMegabytes("VmHWM:");
    state.counters["grid_writes"] = static_cast<double>(writes.load());
    // What the user waits for after "取消监控": the click's handler returning.
    double worstStopMs = 0;
    // Times each StopMonitor call on its own and keeps the slowest.
    for (int slot = 1; slot <= lumora::kSlotCount; ++slot) {
        const auto stopStarted = Clock::now();
        window->monitors().StopMonitor(slot);
        worstStopMs =
            std::max(worstStopMs, std::chrono::duration<double, std::milli>(Clock::now() - stopStarted).count());
    }
    state.counters["max_stop_ms"] = worstStopMs;
    window.reset();
}
BENCHMARK(BM_NineMonitorsEventLoopStall)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    // Taken before curl and Qt start, so the cold-start figure includes their set-up.
    const auto started = Clock::now();
    // Falls back to offscreen only when the variable is unset or empty, so a run can still choose
    // a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    lumora::CurlGlobal curl;
    QApplication app(argc, argv);
    // Benchmarks create and destroy windows, and this keeps closing one from ending the
    // application.
    QApplication::setQuitOnLastWindowClosed(false);
    lumora::ApplyWindowStyle(app);
    {
        // What the program does before its window is up, up to the first paint.
        QuietDesktop desktop;
        NoTray tray;
        auto window = MakeWindow(lumora::DefaultSettings(), desktop, tray);
        ShowAndPaint(*window);
        // Covers everything from the top of main through curl and Qt start-up, styling, window
        // creation and the first paint.
        g_coldStartMs = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    }
    // QApplication has already removed the Qt options it recognises from argc and argv, so the
    // library parses only what remains.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

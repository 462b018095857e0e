/*
 * Runs the watch subcommand headless by driving Monitors through a Form's controls, much as a
 * window would: it sets interval boxes, checks start buttons and starts each monitor. RunWatch
 * first validates arguments, resolves each SLOT word to one monitor number, and builds the
 * keywords and excludes. It then opens the optional state store and --exec hook runner and queues
 * pushes still owed from earlier runs before any monitor starts. Worker threads report through
 * onCycle, which writes rows to out and failures to err under outMutex, queues pushes and wakes
 * the main thread through WatchWaker. The main thread blocks until the cycles are done, out closes
 * or a stop signal arrives, then stops the monitors and drains the hooks.
 */
#include "cli/watch_command.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <ostream>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include "cli/interval_arg.h"
#include "cli/keyword_args.h"
#include "cli/row_output.h"
#include "cli/user_boards.h"
#include "controls/toolkit.h"
#include "core/charset.h"
#include "monitor/hook_runner.h"
#include "monitor/http_page_reader.h"
#include "monitor/monitors.h"
#include "monitor/slot_controls.h"
#include "state/state_location.h"
#include "state/state_store.h"

namespace lumora {

namespace {

// Exit status for a bad argument or for a word that names neither a slot nor a board.
constexpr int kUsageError = 2;
// Exit status when a finite run ends by itself without any cycle reading a page.
constexpr int kFailed = 1;

// Wakes the watch loop when a stop signal arrives (a signalfd) or when
// something else it waits for may have happened (an eventfd). Nothing is
// polled, so the pauses between cycles cost no CPU.
class WatchWaker {
public:
    enum class Wake { Signal, Event };

    // signalfd only receives signals the process keeps blocked, so StopSignals' set must be
    // blocked before a signal can arrive here instead of taking its default action. A failed call
    // leaves -1, which poll ignores.
    WatchWaker() {
        sigset_t set = StopSignals();
        m_signals = signalfd(-1, &set, SFD_CLOEXEC);
        m_events = eventfd(0, EFD_CLOEXEC);
    }
    // Only descriptors that opened are closed.
    ~WatchWaker() {
        if (m_signals >= 0) close(m_signals);
        if (m_events >= 0) close(m_events);
    }
    WatchWaker(const WatchWaker&) = delete;
    WatchWaker& operator=(const WatchWaker&) = delete;

    /// Any thread.
    void Notify() {
        // This adds 1 to the eventfd counter. Several notifies before one Wait merge into a single
        // wake, because the read in Wait resets the counter.
        const std::uint64_t one = 1;
        [[maybe_unused]] auto written = write(m_events, &one, sizeof one);
    }

    Wake Wait() {
        pollfd fds[2] = {{m_signals, POLLIN, 0}, {m_events, POLLIN, 0}};
        while (true) {
            // An infinite timeout means the thread sleeps until either descriptor is ready; an
            // EINTR is retried.
            int ready = poll(fds, 2, -1);
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0) return Wake::Signal;  // cannot wait: stop rather than spin
            // The signal is checked first, so when both are ready, stopping wins over an event.
            if (fds[0].revents & POLLIN) {
                signalfd_siginfo info;
                // Reading the siginfo consumes the signal, so a later Wait does not see it again.
                [[maybe_unused]] auto got = read(m_signals, &info, sizeof info);
                return Wake::Signal;
            }
            if (fds[1].revents & POLLIN) {
                std::uint64_t count = 0;
                // Without EFD_SEMAPHORE, this read returns the whole count and zeroes it.
                [[maybe_unused]] auto got = read(m_events, &count, sizeof count);
                return Wake::Event;
            }
        }
    }

private:
    int m_signals = -1;
    int m_events = -1;
};

// What stderr lines call a monitor: "slot 3", "board NAME".
std::string MonitorTag(const CycleReport& report) {
    // An empty board name marks a numbered slot.
    return report.board.empty() ? "slot " + std::to_string(report.slot) : "board " + report.board;
}

}  // namespace

// This set is also the one the waker's signalfd listens on.
sigset_t StopSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, signal);
    return set;
}

void AddWatchCommand(CLI::App& app, WatchCommand& watch) {
    watch.command = app.add_subcommand("watch",
                                       "Run board monitors, slots 1 to 9 or the settings' [[boards]] by name, and "
                                       "print each cycle's rows as JSON Lines");
    CLI::App* command = watch.command;
    command->add_option("SLOT", watch.monitors, "Monitor slots 1 to 9, or names of the settings' [[boards]]")
        ->type_name("NUMBER|NAME")
        ->required();
    command->add_option("--cycles", watch.cycles, "Stop after N cycles of every monitor (default: until stopped)");
    command
        ->add_option("--interval", watch.interval,
                     "Pause between cycles: seconds (0.5, 10) or 30s, 5m, 1h (default: 10; a board: its interval)")
        ->type_name("TIME");
    command->add_option("--keyword", watch.keywords,
                        "Keep posts whose title holds WORD (repeatable; default: [filter] keywords)");
    command->add_option("--keywords-file", watch.keywordsFile, "UTF-8 or GBK file, one keyword per line");
    command->add_option("--exclude", watch.exclude, "Drop posts whose title holds WORD (repeatable)");
    command->add_flag("--new", watch.onlyNew,
                      "Print only rows never seen on their board (a board's first cycle ever is silent; with "
                      "--state none: rows new to this run, the first cycle is the baseline)");
    command->add_option("--state", watch.state,
                        "State file that remembers the boards' posts across runs, or none (default: [app] state, "
                        "else the XDG state folder)");
    command->add_option("--exec", watch.exec,
                        "Run CMD with /bin/sh -c once per new post; the post is in LUMORA_SLOT, LUMORA_TITLE, "
                        "LUMORA_LINK, LUMORA_CATEGORY, LUMORA_AUTHOR, and a board's name in LUMORA_BOARD");
}

// Every validation failure returns kUsageError before any store, hook or monitor is created.
int RunWatch(const WatchCommand& watch, const Settings& loaded, std::ostream& out, std::ostream& err) {
    auto usage = [&err](const std::string& message) {
        err << "lumora-cli: watch: " << message << '\n';
        return kUsageError;
    };
    // A value of 0 is left to mean no --cycles, so a given value must be at least 1.
    if (watch.cycles && *watch.cycles < 1) return usage("--cycles must be 1 or more");
    // Without --interval, "10" is parsed.
    const auto interval = ParseInterval(watch.interval.value_or("10"));
    if (!interval)
        return usage("--interval \"" + *watch.interval + "\" is not a pause: give seconds (0.5, 10) or 30s, 5m, 1h");
    // A monitor named twice runs one worker.
    std::vector<int> numbers;
    // Each word must give a number that has a target. Repeats are dropped, keeping first-seen
    // order: "3 3 NAME" gives two monitors.
    for (const std::string& word : watch.monitors) {
        const std::optional<int> number = MonitorNumberOf(loaded, word);
        if (!number || !TargetOf(loaded, *number))
            return usage("\"" + word + "\" is neither a slot (1 to 9) nor a board; the boards are " +
                         BoardNamesForMessage(loaded));
        if (std::find(numbers.begin(), numbers.end(), *number) == numbers.end()) numbers.push_back(*number);
    }

    std::string error;
    auto keywordText = KeywordTextFromArgs(watch.keywords, watch.keywordsFile, error);
    if (!keywordText) return usage(error);
    // The settings' keywords stand in when the command line names none.
    if (watch.keywords.empty() && !watch.keywordsFile)
        for (const Text& word : loaded.keywords) *keywordText += word + "\r\n";
    // The keyword text is one word per CRLF-ended line.
    KeywordList keywords(*keywordText);

    // This is a copy, so the --exclude additions do not touch the caller's settings.
    Settings settings = loaded;
    for (const auto& word : watch.exclude) {
        // Each word is converted to GBK; a conversion error is a usage error, and an empty result
        // is skipped.
        auto gbk = GbkWord(word, error);
        if (!gbk) return usage(error);
        if (!gbk->empty()) settings.exclude.push_back(*gbk);
    }
    const int cycles = watch.cycles.value_or(0);

    // Guards out and err, which worker threads and hook callbacks write from concurrently.
    std::mutex outMutex;
    WatchWaker waker;
    // Each line is flushed at once, so messages appear even when the run ends by a signal.
    auto tell = [&](const std::string& line) {
        std::lock_guard lock(outMutex);
        err << "lumora-cli: " << line << '\n' << std::flush;
    };
    // A store that cannot be opened is said once; the run goes on keeping nothing.
    std::unique_ptr<StateStore> store;
    // With no state file the run keeps nothing, and options.store stays null.
    if (const auto file = StateFile(watch.state, settings.stateFile)) {
        StateOpen opened = OpenStateStore(*file);
        if (opened.store)
            store = std::move(opened.store);
        else
            tell(opened.message);
    }
    std::optional<HookRunner> hooks;
    if (!watch.exec.empty()) {
        HookRunner::Options hookOptions;
        hookOptions.command = watch.exec;
        // These callbacks capture by reference; hooks->Stop runs before RunWatch returns, while
        // tell, store and waker still exist.
        hookOptions.onOutput = [&](const HookJob& job, const std::string& line) { tell(job.tag + ": exec: " + line); };
        // A push queued in the store stays owed until it is delivered; one that
        // is lost counts an attempt, so the next start tries it once more.
        hookOptions.onPushed = [&](const HookJob& job) {
            // A pushId of 0 means the job was never queued in the store.
            if (store && job.pushId != 0) store->MarkPushDone(job.pushId);
        };
        hookOptions.onLost = [&](const HookJob& job, const std::string& what) {
            if (store && job.pushId != 0) store->MarkPushFailed(job.pushId, std::chrono::system_clock::now());
            tell(job.tag + ": " + job.link + ": " + what);
        };
        // Wakes the main thread so the drain loop near the end checks Idle() again.
        hookOptions.onIdle = [&waker] { waker.Notify(); };
        hooks.emplace(std::move(hookOptions));
    }

    // Shared with the worker threads: monitors that finished their last cycle, whether any page
    // was read, and whether out was closed.
    std::atomic<std::size_t> monitorsDone{0};
    std::atomic<bool> anyRead{false};
    std::atomic<bool> outClosed{false};
    Monitors::Options options;
    options.reader = HttpPageReader({}, SiteCookies(settings));
    options.maxCycles = cycles;
    options.store = store.get();
    // Pushes are queued in the store only when there is both a store to keep them and a hook to
    // deliver them.
    options.queuePushes = store && hooks;

    // The interval box holds whole seconds; a finer interval stands in for the
    // box's pause exactly. Back-off pauses are always longer and pass as they are.
    const Text boxText = std::to_string(static_cast<long long>(std::ceil(interval->count() / 1000.0)));
    const auto boxPause = PauseForInterval(boxText);
    if (*interval != boxPause)
        options.pause = [boxPause, wanted = *interval](std::chrono::milliseconds duration, std::stop_token stop) {
            // Only a pause equal to the box's is replaced; any other duration passes unchanged.
            return InterruptiblePause(duration == boxPause ? wanted : duration, stop);
        };

    // Runs on each monitor's worker thread after every cycle.
    options.onCycle = [&](const CycleReport& report) {
        // At least one page read without failure: 3 pages tried with 3 failures does not count.
        if (report.pagesTried > static_cast<int>(report.failures.size())) anyRead = true;
        std::string lines;
        std::string failures;
        for (const auto& failure : report.failures)
            failures += "lumora-cli: " + MonitorTag(report) + ": " + GbkToUtf8(failure) + "\n";
        if (!report.health.stateError.empty())
            failures += "lumora-cli: " + MonitorTag(report) + ": " + report.health.stateError +
                        " (new posts judged by this run alone)\n";
        // With --new, old rows are skipped, but each printed row keeps its position i + 1, so the
        // numbers can have gaps.
        for (std::size_t i = 0; i < report.rows.size(); ++i) {
            const PostRecord& post = report.rows[i];
            if (watch.onlyNew &&
                std::find(report.newPosts.begin(), report.newPosts.end(), post) == report.newPosts.end())
                continue;
            lines += WatchRowLine(report, static_cast<int>(i) + 1, post);
        }
        // Every new post is pushed whether or not --new is set; pushIds is indexed in step with
        // newPosts.
        if (hooks)
            for (std::size_t i = 0; i < report.newPosts.size(); ++i) {
                HookJob job = PostHookJob(report.slot, report.newPosts[i], report.board);
                job.pushId = report.pushIds[i];
                hooks->Push(std::move(job));
            }
        {
            // Both streams are written under one lock, so lines from different monitors do not
            // interleave.
            std::lock_guard lock(outMutex);
            err << failures << std::flush;
            out << lines << std::flush;
            // The reader went away (`| head -1`): the run is over.
            if (!out && !outClosed.exchange(true)) waker.Notify();
        }
        // A worker with a cycle count ends after its last cycle's report.
        if (cycles > 0 && report.cycle == cycles && ++monitorsDone == numbers.size()) waker.Notify();
    };

    // What a run before owed goes first, each at most once more. The store
    // knows a user board by its layout and address, the settings by its name.
    if (hooks && store)
        for (const PendingPush& owed : store->PendingPushes()) {
            // Slot 0 marks a user board; when no settings board matches, the push runs without a
            // board name.
            const UserBoard* board = owed.slot == 0 ? BoardStoredAs(settings, owed.site, owed.address) : nullptr;
            // The stored post is rebuilt with its second field empty.
            HookJob job = PostHookJob(owed.slot, {owed.title, {}, owed.category, owed.author, owed.link},
                                      board ? board->name : std::string());
            job.pushId = owed.id;
            hooks->Push(std::move(job));
        }

    Form form;
    // Monitors works on the controls that AddMonitorControls places on form, which must outlive
    // it.
    Monitors monitors(AddMonitorControls(form, settings), settings, keywords, std::move(options));
    // The grids are set up before any monitor starts.
    monitors.SetUpMonitorGrids();
    for (int number : numbers) {
        // A board's box holds the settings' interval; the command line's replaces it.
        if (watch.interval || !monitors.TargetOf(number).IsUserBoard())
            SetText(monitors.IntervalBoxOf(number), boxText);
        SetChecked(monitors.StartButtonOf(number), true);
        // Monitors start in the order the words were given.
        monitors.StartMonitor(number);
    }
    // Reads only the atomics that the workers set.
    auto finished = [&] { return outClosed || (cycles > 0 && monitorsDone == numbers.size()); };
    bool signalled = false;
    while (!finished() && !signalled) signalled = waker.Wait() == WatchWaker::Wake::Signal;
    // Monitors stop first, so no cycle queues new pushes while the hooks drain.
    monitors.StopAll();
    if (hooks) {
        // A finite watch lets its pushes finish unless a signal ends them too.
        while (!signalled && !outClosed && !hooks->Idle()) signalled = waker.Wait() == WatchWaker::Wake::Signal;
        // Ends whatever pushes are still running, after the drain or at once on a signal or a
        // closed out.
        hooks->Stop();
    }
    // Returns 1 only when a finite run ended on its own and no cycle read a page.
    if (cycles > 0 && !signalled && !outClosed && !anyRead) return kFailed;
    return 0;
}

}  // namespace lumora

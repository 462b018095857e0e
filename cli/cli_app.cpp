#include "cli/cli_app.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <set>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include "cli/history_command.h"
#include "cli/keyword_args.h"
#include "cli/post_hook.h"
#include "cli/row_output.h"
#include "cli/scrape_command.h"
#include "cli/try_command.h"
#include "controls/toolkit.h"
#include "core/charset.h"
#include "core/settings.h"
#include "monitor/http_page_reader.h"
#include "monitor/monitors.h"

namespace lumora {

namespace {

constexpr int kUsageError = 2;

struct WatchOptions {
    std::vector<int> slots;
    int cycles = 0;
    std::string interval = "10";
    std::vector<std::string> keywords;
    std::optional<std::filesystem::path> keywordsFile;
    std::vector<std::string> exclude;
    bool onlyNew = false;
    std::string exec;
};

sigset_t StopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

// Wakes the watch loop when SIGINT or SIGTERM arrives (a signalfd) or when
// every worker has run its last cycle (an eventfd). Nothing is polled, so the
// pauses between cycles cost no CPU.
class WatchWaker {
public:
    WatchWaker() {
        sigset_t set = StopSignals();
        m_signals = signalfd(-1, &set, SFD_CLOEXEC);
        m_ended = eventfd(0, EFD_CLOEXEC);
    }
    ~WatchWaker() {
        if (m_signals >= 0) close(m_signals);
        if (m_ended >= 0) close(m_ended);
    }
    WatchWaker(const WatchWaker&) = delete;
    WatchWaker& operator=(const WatchWaker&) = delete;

    /// Any thread.
    void WorkersEnded() {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto written = write(m_ended, &one, sizeof one);
    }

    /// True when a stop signal arrived, false when the workers ended.
    bool WaitForStop() {
        pollfd fds[2] = {{m_signals, POLLIN, 0}, {m_ended, POLLIN, 0}};
        while (true) {
            int ready = poll(fds, 2, -1);
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0) return true;  // cannot wait: stop rather than spin
            if (fds[0].revents & POLLIN) {
                signalfd_siginfo info;
                [[maybe_unused]] auto got = read(m_signals, &info, sizeof info);
                return true;
            }
            if (fds[1].revents & POLLIN) return false;
        }
    }

private:
    int m_signals = -1;
    int m_ended = -1;
};

int RunWatch(const WatchOptions& watch, const SettingsLoad& load, std::ostream& out, std::ostream& err) {
    std::string error;
    auto keywordText = KeywordTextFromArgs(watch.keywords, watch.keywordsFile, error);
    if (!keywordText) {
        err << "lumora-cli: " << error << '\n';
        return kUsageError;
    }
    KeywordList keywords(*keywordText);

    Settings settings = load.settings;
    for (const auto& word : watch.exclude)
        if (!word.empty()) settings.exclude.push_back(Utf8ToGbk(word));

    std::optional<PostHook> hook;
    if (!watch.exec.empty()) hook.emplace(watch.exec);

    WatchWaker waker;
    // A slot named twice runs one worker.
    const std::size_t slotCount = std::set<int>(watch.slots.begin(), watch.slots.end()).size();
    std::atomic<std::size_t> slotsDone{0};
    std::mutex outMutex;
    Monitors::Options options;
    options.reader = HttpPageReader({}, SiteCookies(settings));
    options.maxCycles = watch.cycles;
    options.onCycle = [&](const CycleReport& report) {
        std::string lines;
        std::string failures;
        for (const auto& failure : report.failures)
            failures += "lumora-cli: slot " + std::to_string(report.slot) + ": " + GbkToUtf8(failure) + "\n";
        for (std::size_t i = 0; i < report.rows.size(); ++i) {
            const PostRecord& post = report.rows[i];
            if (watch.onlyNew && std::find(report.newPosts.begin(), report.newPosts.end(), post) == report.newPosts.end())
                continue;
            lines += WatchRowLine(report, static_cast<int>(i) + 1, post);
        }
        if (hook) {
            for (const auto& post : report.newPosts)
                hook->Run({{"LUMORA_SLOT", std::to_string(report.slot)},
                           {"LUMORA_TITLE", GbkToUtf8(post.title)},
                           {"LUMORA_LINK", GbkToUtf8(post.link)},
                           {"LUMORA_CATEGORY", GbkToUtf8(post.category)},
                           {"LUMORA_AUTHOR", GbkToUtf8(post.author)}});
        }
        {
            std::lock_guard lock(outMutex);
            err << failures << std::flush;
            out << lines << std::flush;
        }
        // A worker with a cycle count ends after its last cycle's report.
        if (watch.cycles > 0 && report.cycle == watch.cycles && ++slotsDone == slotCount) waker.WorkersEnded();
    };

    Form form;
    Monitors monitors(form, settings, keywords, std::move(options));
    monitors.SetUpMonitorGrids();
    const Text interval = Utf8ToGbk(watch.interval);
    for (int slot : watch.slots) {
        SetText(monitors.IntervalBoxOf(slot), interval);
        SetChecked(monitors.StartButtonOf(slot), true);
        monitors.StartMonitor(slot);
    }
    const bool stopSignal = waker.WaitForStop();
    monitors.StopAll();
    // A finite watch lets its hooks finish; a signal ends them with the program.
    if (hook && !stopSignal) hook->Drain();
    return 0;
}

}  // namespace

void BlockStopSignals() {
    sigset_t set = StopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int RunCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    CLI::App app{"Lumora: watches deal forums and scrapes deal sources, headless", "lumora-cli"};
    app.require_subcommand(1);
    std::optional<std::filesystem::path> config;

    WatchOptions watch;
    CLI::App* watchCommand = app.add_subcommand("watch", "Run board monitors and print each cycle's rows as JSON Lines");
    watchCommand->add_option("SLOT", watch.slots, "Monitor slots, 1 to 9")->required()->check(CLI::Range(1, 9));
    watchCommand->add_option("--cycles", watch.cycles, "Stop after N cycles of every slot (default: until SIGINT)")
        ->check(CLI::PositiveNumber);
    watchCommand->add_option("--interval", watch.interval, "Seconds between cycles, as the interval box reads it")
        ->default_str("10");
    watchCommand->add_option("--keyword", watch.keywords, "Keep posts whose title holds WORD (repeatable)");
    watchCommand->add_option("--keywords-file", watch.keywordsFile, "GBK file, one keyword per line");
    watchCommand->add_option("--exclude", watch.exclude, "Drop posts whose title holds WORD (repeatable)");
    watchCommand->add_flag("--new", watch.onlyNew, "Print only rows new to this run (the first cycle is the baseline)");
    watchCommand->add_option("--exec", watch.exec,
                             "Run CMD with /bin/sh -c once per new post; the post is in LUMORA_SLOT, LUMORA_TITLE, "
                             "LUMORA_LINK, LUMORA_CATEGORY, LUMORA_AUTHOR");
    watchCommand->add_option("--config", config, "Settings file (TOML)");

    ScrapeCommand scrape;
    AddScrapeCommand(app, scrape);
    scrape.command->add_option("--config", config, "Settings file (TOML)");

    TryCommand tryOptions;
    AddTryCommand(app, tryOptions);
    tryOptions.command->add_option("--config", config, "Settings file (TOML)");

    HistoryCommand history;
    AddHistoryCommand(app, history);
    history.command->add_option("--config", config, "Settings file (TOML)");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // Help is a success; anything else is bad usage.
        return app.exit(error, out, err) == 0 ? 0 : kUsageError;
    }

    SettingsLoad load = LoadSettings(config);
    if (load.error) {
        err << "lumora-cli: " << *load.error << '\n';
        return kUsageError;
    }
    if (*watchCommand) return RunWatch(watch, load, out, err);
    if (*scrape.command) return RunScrape(scrape, load.settings, out, err);
    if (*tryOptions.command) return RunTry(tryOptions, load.settings, out, err);
    if (*history.command) return RunHistory(history, load.settings, out, err);
    return kUsageError;
}

}  // namespace lumora

/*
 * Builds the lumora-cli command line with CLI11 and hands control to the chosen subcommand. RunCli
 * registers five subcommands and gives each its own --config option, all bound to one shared
 * optional path. It rejects an unknown first word before CLI11 parses. It then loads the settings,
 * applies the proxy and per-host gap to the transfer layer, and calls the Run function of the
 * subcommand CLI11 marked as parsed. BlockStopSignals is called by main before any thread exists
 * so that later threads inherit the blocked mask.
 */
#include "cli/cli_app.h"

#include <csignal>
#include <optional>
#include <ostream>
#include <string>

#include <CLI/CLI.hpp>

#include "cli/check_command.h"
#include "cli/history_command.h"
#include "cli/scrape_command.h"
#include "cli/try_command.h"
#include "cli/watch_command.h"
#include "core/settings.h"
#include "web/curl_transfer.h"

namespace lumora {

namespace {

// Exit status for bad usage or bad settings, as the help footer states.
constexpr int kUsageError = 2;

// The first word that is neither an option nor a known subcommand, if it
// comes before any subcommand: CLI11 would only say it was "not expected".
std::optional<std::string> UnknownSubcommand(const CLI::App& app, int argc, const char* const* argv) {
    // Words starting with '-' are skipped and the first other word decides: "lumora-cli wach"
    // yields "wach", while "lumora-cli watch x" yields nullopt because "watch" is a known
    // subcommand.
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        if (word.starts_with("-")) continue;
        for (const CLI::App* command : app.get_subcommands({}))
            if (command->get_name() == word) return std::nullopt;
        return word;
    }
    return std::nullopt;
}

std::string SubcommandNames(const CLI::App& app) {
    std::string names;
    for (const CLI::App* command : app.get_subcommands({})) names += (names.empty() ? "" : ", ") + command->get_name();
    return names;
}

}  // namespace

void BlockStopSignals() {
    sigset_t set = StopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // A closed stdout shows as a failed write, which ends the run cleanly.
    std::signal(SIGPIPE, SIG_IGN);
}

int RunCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    CLI::App app{"Lumora: watches deal forums and scrapes deal sources, headless", "lumora-cli"};
    // A bare "lumora-cli" with no subcommand becomes a parse error, and so exit status 2.
    app.require_subcommand(1);
    std::optional<std::filesystem::path> config;

    app.set_version_flag("--version", std::string("lumora-cli ") + LUMORA_VERSION);
    app.footer("Exit status: 0 done (or stopped by a signal), 1 nothing could be read, 2 bad usage or settings.");

    WatchCommand watch;
    AddWatchCommand(app, watch);
    // Every subcommand binds --config to the same optional, so whichever subcommand is given fills
    // it, and LoadSettings receives nullopt when none did.
    watch.command->add_option("--config", config, "Settings file (TOML)");

    ScrapeCommand scrape;
    AddScrapeCommand(app, scrape);
    scrape.command->add_option("--config", config, "Settings file (TOML)");

    TryCommand tryOptions;
    AddTryCommand(app, tryOptions);
    tryOptions.command->add_option("--config", config, "Settings file (TOML)");

    CheckCommand check;
    AddCheckCommand(app, check);
    check.command->add_option("--config", config, "Settings file (TOML)");

    HistoryCommand history;
    AddHistoryCommand(app, history);
    history.command->add_option("--config", config, "Settings file (TOML)");

    // Checked before parsing so the message can list the real subcommand names rather than CLI11's
    // generic complaint.
    if (auto word = UnknownSubcommand(app, argc, argv)) {
        err << "lumora-cli: unknown subcommand \"" << *word << "\"; the subcommands are " << SubcommandNames(app)
            << " (see --help)\n";
        return kUsageError;
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // Help is a success; anything else is bad usage.
        return app.exit(error, out, err) == 0 ? 0 : kUsageError;
    }

    // Settings load only after a successful parse, so --help and --version never read a settings
    // file.
    SettingsLoad load = LoadSettings(config);
    if (load.error) {
        err << "lumora-cli: " << *load.error << '\n';
        return kUsageError;
    }
    // The proxy and host gap are set process-wide before dispatch, for every subcommand including
    // check.
    SetDefaultProxy(load.settings.proxy);
    SetHostGap(std::chrono::milliseconds(load.settings.hostGapMs));
    // A CLI::App tests true when it was the parsed subcommand; check is tested first, and with
    // exactly one subcommand required the final return is reached only if none matched.
    if (*check.command) return RunCheck(load, out);
    if (*watch.command) return RunWatch(watch, load.settings, out, err);
    if (*scrape.command) return RunScrape(scrape, load.settings, out, err);
    if (*tryOptions.command) return RunTry(tryOptions, load.settings, out, err);
    if (*history.command) return RunHistory(history, load.settings, out, err);
    return kUsageError;
}

}  // namespace lumora

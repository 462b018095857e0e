#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "core/settings.h"

#include <signal.h>

namespace lumora {

/// `lumora-cli watch SLOT|BOARD...`: the monitors of the slots and the
/// settings' boards, headless.
struct WatchCommand {
    CLI::App* command = nullptr;
    std::vector<std::string> monitors;  // slot numbers "1" to "9" and board names (UTF-8), as given
    std::optional<int> cycles;
    std::optional<std::string> interval;  // none: "10" for a slot, a board's own interval
    std::vector<std::string> keywords;
    std::optional<std::filesystem::path> keywordsFile;
    std::vector<std::string> exclude;
    bool onlyNew = false;
    std::string exec;
    std::optional<std::string> state;  // --state FILE, or "none"
};

/// SIGINT, SIGTERM and SIGHUP: the signals that end a run cleanly.
sigset_t StopSignals();

/// Adds the subcommand and its options to app, bound to options.
void AddWatchCommand(CLI::App& app, WatchCommand& options);

/// Runs until every monitor has run its cycles, a stop signal arrives or out is
/// closed (its reader went away), then ends the pushes still running and
/// reports those that never happened. Rows go to out as JSON Lines; read
/// failures, the push command's output and lost pushes to err. With a state
/// file, "new" is new on the board across runs, and with --exec the pushes a
/// run before did not deliver are tried once more first. Returns the
/// exit status: 0; 1 when --cycles ran and every read failed; 2 on bad usage,
/// also a word that is neither a slot nor a board of the settings.
int RunWatch(const WatchCommand& options, const Settings& settings, std::ostream& out, std::ostream& err);

}  // namespace lumora

#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "core/settings.h"
#include "state/state_types.h"

namespace lumora {

/// `lumora-cli history [--search TEXT] [--slot N | --board NAME] [--since 2h|3d|DATE] [--limit N]
/// [--state FILE|none]`.
struct HistoryCommand {
    CLI::App* command = nullptr;
    std::string search;  // UTF-8
    std::optional<int> slot;
    std::optional<std::string> board;  // a user board's name, UTF-8
    std::string since;
    int limit = 100;
    std::optional<std::string> state;  // --state: a file, or "none"
};

/// The start of a --since window: "30m", "2h", "3d" before now, or a UTC
/// date "2026-12-01" or time "2026-12-01T08:00[:00][Z]". nullopt when the text
/// is neither.
std::optional<SystemTime> ParseSince(const std::string& text, SystemTime now);

/// Adds the subcommand and its options to app, bound to options; a bad
/// --since or --limit is a usage error.
void AddHistoryCommand(CLI::App& app, HistoryCommand& options);

/// Prints the history, newest first, one JSON object per entry: slot, site,
/// board (its list address), board_name (only for a board the settings name
/// by that layout and address), category, title, author, link, first_seen
/// (ISO 8601 UTC). Opens the store for reading only. Returns the exit
/// status: 0; 1 when the store cannot be read; 2 for a board the settings
/// do not name.
int RunHistory(const HistoryCommand& options, const Settings& settings, std::ostream& out, std::ostream& err);

}  // namespace lumora

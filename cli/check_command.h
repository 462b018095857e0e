#pragma once

#include <iosfwd>

#include <CLI/CLI.hpp>

#include "core/settings.h"

namespace lumora {

/// `lumora-cli check [--config FILE]`: the settings validated and resolved.
struct CheckCommand {
    CLI::App* command = nullptr;
};

/// Adds the subcommand to app.
void AddCheckCommand(CLI::App& app, CheckCommand& options);

/// Prints the file read, every site's address, the keywords, the exclude
/// words, the proxy, the state file, and the user's boards with each one's
/// layout, address and interval, one "key = value" line each (UTF-8). Which
/// sites and boards have a cookie is said; a cookie's value never is.
/// Returns 0 (a settings error never gets here).
int RunCheck(const SettingsLoad& load, std::ostream& out);

}  // namespace lumora

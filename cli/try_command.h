#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "core/settings.h"

namespace lumora {

/// `lumora-cli try SITE|BOARD FILE [--keyword WORD]...`: a saved page through a
/// site's parser or source, or a user board's layout, with the settings'
/// pattern overrides in force (a board's own on top).
struct TryCommand {
    CLI::App* command = nullptr;
    std::string site;  // a board site's name, a source's page caption or a user board's name, UTF-8
    std::filesystem::path file;
    std::vector<std::string> keywords;
};

/// Adds the subcommand and its options to app, bound to options.
void AddTryCommand(CLI::App& app, TryCommand& options);

/// Prints the rows the page gives, as `watch` (the site's first slot or the
/// board, cycle 1) or `scrape` prints them, and one line on err for every pattern that found
/// nothing. Reads nothing from the network. Returns the exit status.
int RunTry(const TryCommand& options, const Settings& settings, std::ostream& out, std::ostream& err);

}  // namespace lumora

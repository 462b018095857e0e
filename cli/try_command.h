#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "core/settings.h"

namespace lumora {

/// `lumora-cli try SITE FILE [--keyword WORD]...`: a saved page through a
/// site's parser or source, with the settings' pattern overrides in force.
struct TryCommand {
    CLI::App* command = nullptr;
    std::string site;  // a board site's name or a source's page caption, UTF-8
    std::filesystem::path file;
    std::vector<std::string> keywords;
};

/// Adds the subcommand and its options to app, bound to options.
void AddTryCommand(CLI::App& app, TryCommand& options);

/// Prints the rows the page gives, as `watch` (the site's first slot, cycle 1)
/// or `scrape` prints them, and one line on err for every pattern that found
/// nothing. Reads nothing from the network. Returns the exit status.
int RunTry(const TryCommand& options, const Settings& settings, std::ostream& out, std::ostream& err);

}  // namespace lumora

#pragma once

#include <iosfwd>
#include <string>

#include <CLI/CLI.hpp>

#include "core/charset.h"
#include "core/settings.h"
#include "scrape/source_descriptor.h"

namespace lumora {

/// `lumora-cli scrape SOURCE [--page N] [--item NAME] [--price RANGE]`.
struct ScrapeCommand {
    CLI::App* command = nullptr;
    std::string source;  // a page caption, UTF-8
    // The page's boxes' initial texts.
    std::string page = GbkToUtf8(SourceInputs{}.page);
    std::string item = GbkToUtf8(SourceInputs{}.item);
    std::string price = GbkToUtf8(SourceInputs{}.price);
};

/// Adds the subcommand and its options to app, bound to options.
void AddScrapeCommand(CLI::App& app, ScrapeCommand& options);

/// Runs the source once and prints one JSON object per row, keyed by the
/// list's column titles in order, then its link when the source has a link
/// rule. Returns the exit status.
int RunScrape(const ScrapeCommand& options, const Settings& settings, std::ostream& out, std::ostream& err);

}  // namespace lumora

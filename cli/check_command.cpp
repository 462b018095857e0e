/*
 * Implements the check subcommand: RunCheck takes settings that are already loaded and validated,
 * and prints one "key = value" line per setting. The order is fixed: the file read, each site's
 * base address, keywords, exclude words, proxy, state file, cookie holders, board names, then each
 * board's layout, address and interval. Keyword lists are GBK and pass through Joined to become
 * UTF-8. A proxy address passes through WithoutCredentials before printing, and cookie values are
 * never written, only the names of the sites and boards that have one.
 */
#include "cli/check_command.h"

#include <ostream>
#include <string>
#include <vector>

#include "core/charset.h"
#include "state/state_location.h"

namespace lumora {

namespace {

// Converts each GBK word to UTF-8 and joins them with ", "; an empty list gives an empty string,
// which the callers replace with "none".
std::string Joined(const std::vector<std::string>& gbkWords) {
    std::string joined;
    for (const auto& word : gbkWords) joined += (joined.empty() ? "" : ", ") + GbkToUtf8(word);
    return joined;
}

// A proxy's user and password are credentials like a cookie.
std::string WithoutCredentials(std::string address) {
    std::size_t hostStart = address.find("://");
    std::size_t at = address.find('@', hostStart == std::string::npos ? 0 : hostStart + 3);
    if (hostStart != std::string::npos && at != std::string::npos)
        address.replace(hostStart + 3, at - hostStart - 3, "…");
    return address;
}

}  // namespace

void AddCheckCommand(CLI::App& app, CheckCommand& options) {
    options.command = app.add_subcommand("check", "Check the settings and print what they resolve to");
}

int RunCheck(const SettingsLoad& load, std::ostream& out) {
    const Settings& settings = load.settings;
    out << "settings = " << (load.file ? load.file->string() : std::string("none, the built-in defaults")) << '\n';
    std::string cookies;
    // Site i and cookie[i] share an index, so the cookie array follows Site's numbering from 0 to
    // kSiteCount - 1.
    for (int i = 0; i < kSiteCount; ++i) {
        const auto site = static_cast<Site>(i);
        out << "sites." << SiteName(site) << " = " << settings.Base(site) << '\n';
        if (!settings.cookie[i].empty()) cookies += (cookies.empty() ? "" : ", ") + std::string(SiteName(site));
    }
    out << "keywords = "
        << (settings.keywords.empty() ? std::string("none (watch keeps every post)") : Joined(settings.keywords))
        << '\n';
    out << "exclude = " << (settings.exclude.empty() ? std::string("none") : Joined(settings.exclude)) << '\n';
    std::string proxy = settings.proxy.empty()    ? "none, every read goes direct"
                        : settings.proxy == "env" ? "env, from the environment's proxy variables"
                                                  : WithoutCredentials(settings.proxy);
    out << "proxy = " << proxy << '\n';
    // No command-line override is passed, so this is the state file the settings alone resolve to;
    // history's --state can name another.
    const auto state = StateFile(std::nullopt, settings.stateFile);
    out << "state = " << (state ? state->string() : std::string("none, nothing is kept between runs")) << '\n';
    // Boards with a cookie join the same list after the sites, so "cookies" names both kinds in
    // one line.
    for (const UserBoard& board : settings.boards)
        if (!board.cookie.empty()) cookies += (cookies.empty() ? "" : ", ") + board.name;
    out << "cookies = " << (cookies.empty() ? std::string("none") : cookies + " (values not shown)") << '\n';
    std::string boards;
    for (const UserBoard& board : settings.boards) boards += (boards.empty() ? "" : ", ") + board.name;
    out << "boards = " << (boards.empty() ? std::string("none") : boards) << '\n';
    for (const UserBoard& board : settings.boards) {
        const std::string key = "boards." + board.name;
        out << key << ".layout = " << SiteName(board.layout) << '\n';
        out << key << ".address = " << board.address << '\n';
        out << key << ".interval = " << board.interval << '\n';
    }
    return 0;
}

}  // namespace lumora

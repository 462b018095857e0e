/*
 * Implements the history subcommand, which prints the posts that earlier runs kept in the state
 * file. AddHistoryCommand binds the options and validates --since with ParseSince at parse time.
 * RunHistory resolves --board against the settings, locates the state file and opens it through
 * HistoryReader, builds a HistoryQuery, and writes each returned entry as an ordered JSON line.
 * GBK fields are converted to UTF-8. ParseSince runs twice, once to validate and once to build the
 * query, each against the current clock.
 */
#include "cli/history_command.h"

#include <ctime>
#include <ostream>

#include <nlohmann/json.hpp>

#include "cli/user_boards.h"
#include "core/charset.h"
#include "state/history_reader.h"
#include "state/state_location.h"

namespace lumora {
namespace {

constexpr int kStoreUnreadable = 1;
constexpr int kUsageError = 2;

// Tries each format in turn and accepts the first that consumes the whole text; unset fields stay
// zero, so "2026-12-01" is midnight. timegm reads the parts as UTC, where mktime would use local
// time.
std::optional<std::int64_t> UtcFromText(const std::string& text) {
    static const char* const kFormats[] = {"%Y-%m-%dT%H:%M:%SZ", "%Y-%m-%dT%H:%M:%S", "%Y-%m-%dT%H:%MZ",
                                           "%Y-%m-%dT%H:%M", "%Y-%m-%d"};
    for (const char* format : kFormats) {
        std::tm parts{};
        const char* end = strptime(text.c_str(), format, &parts);
        if (end && *end == '\0') return static_cast<std::int64_t>(timegm(&parts));
    }
    return std::nullopt;
}

// Whole seconds only; the 20-character result and its terminator fit in the 32-byte buffer.
std::string IsoUtc(SystemTime time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

}  // namespace

std::optional<SystemTime> ParseSince(const std::string& text, SystemTime now) {
    // Relative form: at least two characters, all digits except the last. "30m" gives count 30 and
    // unit 60, so the window starts 1800 seconds before now.
    if (text.size() >= 2 && text.find_first_not_of("0123456789") == text.size() - 1) {
        std::int64_t count = 0;
        try {
            // A digit run too long for a 64-bit integer makes stoll throw out_of_range, which is
            // refused rather than clamped.
            count = std::stoll(text.substr(0, text.size() - 1));
        } catch (const std::out_of_range&) {
            return std::nullopt;
        }
        const std::int64_t unit = text.back() == 'm' ? 60 : text.back() == 'h' ? 3600 : text.back() == 'd' ? 86400 : 0;
        // Any last letter other than m, h or d gives unit 0 and is refused. The cap keeps count *
        // unit from overflowing: for 'd' the count may be at most 366000.
        if (unit == 0 || count > 1000LL * 366 * 86400 / unit) return std::nullopt;  // beyond a thousand years
        return now - std::chrono::seconds(count * unit);
    }
    // Anything else must be an absolute UTC date or time, taken as seconds since the epoch.
    if (auto seconds = UtcFromText(text)) return SystemTime(std::chrono::seconds(*seconds));
    return std::nullopt;
}

void AddHistoryCommand(CLI::App& app, HistoryCommand& options) {
    options.command = app.add_subcommand("history", "Print the kept posts of earlier runs as JSON Lines, newest first");
    options.command->add_option("--search", options.search, "Only titles that hold TEXT");
    CLI::Option* slot =
        options.command->add_option("--slot", options.slot, "Only monitor slot N")->check(CLI::PositiveNumber);
    options.command->add_option("--board", options.board, "Only the settings' board NAME (its layout and address)")
        ->type_name("NAME")
        ->excludes(slot);
    options.command
        ->add_option("--since", options.since, "Only posts first seen after: 30m, 2h, 3d, or a UTC date 2026-12-01")
        ->check(CLI::Validator(
            [](std::string& text) {
                // CLI11 treats an empty string from the validator as success and any other string
                // as the error message.
                return ParseSince(text, std::chrono::system_clock::now()) ? std::string()
                                                                          : "not 30m, 2h, 3d or a date: " + text;
            },
            "2h|3d|DATE"));
    options.command->add_option("--limit", options.limit, "At most N posts")
        ->check(CLI::PositiveNumber)
        ->default_str("100");
    options.command->add_option("--state", options.state, "The state file, or none");
}

int RunHistory(const HistoryCommand& options, const Settings& settings, std::ostream& out, std::ostream& err) {
    // An unknown board name is a usage error, reported before any state file is looked for.
    const UserBoard* board = options.board ? settings.FindBoard(*options.board) : nullptr;
    if (options.board && !board) {
        err << "lumora-cli: history: unknown board \"" << *options.board << "\"; the boards are "
            << BoardNamesForMessage(settings) << '\n';
        return kUsageError;
    }
    // --state takes precedence over the settings' stateFile; having no state file at all is
    // reported but still exits 0.
    const auto file = StateFile(options.state, settings.stateFile);
    if (!file) {
        err << "lumora-cli: no state file in use, so no history\n";
        return 0;
    }
    std::string message;
    auto reader = HistoryReader::Open(*file, message);
    if (!reader) {
        err << "lumora-cli: " << message << '\n';
        return kStoreUnreadable;
    }
    HistoryQuery query;
    // Stored titles are GBK, so the search text is converted before matching.
    query.search = Utf8ToGbk(options.search);
    query.slot = options.slot;
    if (board) {
        query.site = board->layout;
        query.address = board->address;
    }
    // Recomputed from the clock now, so a relative window is measured from this moment, slightly
    // after the validator's check.
    if (!options.since.empty()) query.since = ParseSince(options.since, std::chrono::system_clock::now());
    query.limit = options.limit;
    std::vector<HistoryEntry> entries;
    try {
        entries = reader->Search(query);
    } catch (const std::runtime_error& failure) {
        err << "lumora-cli: state file " << file->string() << ": " << failure.what() << '\n';
        return kStoreUnreadable;
    }
    for (const auto& entry : entries) {
        nlohmann::ordered_json line;
        line["slot"] = entry.slot;
        line["site"] = GbkToUtf8(entry.site);
        line["board"] = GbkToUtf8(entry.address);
        // The store knows a user board by layout and address; the settings give its name.
        if (const UserBoard* named = entry.slot == 0 ? BoardStoredAs(settings, entry.site, entry.address) : nullptr)
            line["board_name"] = named->name;
        line["category"] = GbkToUtf8(entry.category);
        line["title"] = GbkToUtf8(entry.title);
        line["author"] = GbkToUtf8(entry.author);
        line["link"] = GbkToUtf8(entry.link);
        line["first_seen"] = IsoUtc(entry.firstSeen);
        // Bytes that are not valid UTF-8 become replacement characters instead of making dump
        // throw.
        out << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    }
    out << std::flush;
    return 0;
}

}  // namespace lumora

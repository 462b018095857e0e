/*
 * Runs a saved page through a board site's parser, a settings board's layout or a source's
 * scraper, and prints the rows that watch or scrape would print, with no network use. RunTry
 * resolves the SITE word in this order: a built-in board site as its first slot, then a settings
 * board numbered above kSlotCount, then a source. It then reads the file, capped at kMaxBodyBytes.
 * A board drives RunBoardCycle through a reader that serves the page once, prints the rows as
 * cycle 1 and names each pattern that found nothing. A source rejects --keyword, parses with the
 * settings' patterns and prints its rows.
 */
#include "cli/try_command.h"

#include <algorithm>
#include <fstream>
#include <ostream>

#include "cli/keyword_args.h"
#include "cli/row_output.h"
#include "cli/user_boards.h"
#include "monitor/board_cycle.h"
#include "monitor/board_parser.h"
#include "monitor/monitor_roster.h"
#include "monitor/monitors.h"
#include "monitor/slot_controls.h"
#include "monitor/slot_table.h"
#include "scrape/run_source.h"
#include "scrape/source_descriptor.h"
#include "scrape/source_rows.h"
#include "web/curl_transfer.h"

namespace lumora {
namespace {

// Exit status for bad usage, also used when the file cannot be read or is a directory.
constexpr int kUsageError = 2;

// Joins the board sites' names and then each source's page caption with ", ", for the help text
// and the unknown-site message.
std::string TryNames() {
    std::string names;
    for (const BoardSite& board : BoardSites()) {
        if (!names.empty()) names += ", ";
        names += board.name;
    }
    for (const SourceDescriptor& source : Sources()) names += ", " + std::string(source.page);
    return names;
}

// The monitor's cycle over the saved page: the first read gets the file,
// every further page (the paging) is missing, as on a server that serves
// that one page.
BoardCycleResult CycleOverPage(const MonitorTarget& target, const Settings& settings, const KeywordList& keywords,
                               const Bytes& page) {
    // Captured by reference, so the state persists across the reader's calls within this one
    // cycle: call one gets the page with status 200, every later call gets ok with status 404.
    bool firstRead = true;
    const PageReader reader = [&](const std::string&, std::stop_token) {
        PageRead read;
        read.ok = true;
        if (firstRead) {
            firstRead = false;
            read.status = 200;
            read.body = page;
        } else {
            read.status = 404;
        }
        return read;
    };
    // A default stop_token has no stop state, so nothing can cut this cycle short.
    return RunBoardCycle({.board = *target.board,
                          .base = std::string(target.base),
                          .startAddress = target.defaultAddress,
                          .keywords = keywords,
                          .exclude = settings.exclude,
                          .patterns = *target.patterns,
                          .reader = reader,
                          .stop = {}});
}

// Parses the page a second time with a default KeywordList, independent of --keyword, so that
// FieldMatches counts the blocks and each field's hits; one err line is written per pattern that
// found nothing. Example: 20 blocks with link at 0 gives "patterns.NAME.link matched nothing in
// any of 20 blocks".
void ReportBoardMisses(const std::string& name, const MonitorTarget& target, const Bytes& page, std::ostream& err) {
    FieldMatches matches;
    std::vector<PostRecord> posts;
    const BoardSite& board = *target.board;
    ParseBoardPage(board, std::string(target.base), KeywordList(), posts, BoardPageBytes(board, {}, page),
                   *target.patterns, &matches);
    // With no block matched, every field count is zero too, so only the block pattern is named.
    if (matches.blocks == 0) {
        err << "lumora-cli: try: patterns." << name << ".block matched nothing\n";
        return;
    }
    const std::pair<const char*, int> fields[] = {
        {"category", matches.category}, {"title", matches.title}, {"author", matches.author}, {"link", matches.link}};
    for (const auto& [field, count] : fields)
        if (count == 0)
            err << "lumora-cli: try: patterns." << name << '.' << field << " matched nothing in any of "
                << matches.blocks << " blocks\n";
}

}  // namespace

// SITE and FILE are required positionals, and --keyword may repeat. The SITE help text calls
// TryNames once, at registration.
void AddTryCommand(CLI::App& app, TryCommand& options) {
    options.command = app.add_subcommand(
        "try", "Run a site's parser or source over a saved page and print its rows as watch or scrape would");
    options.command
        ->add_option("SITE", options.site,
                     "A board site or a source: " + TryNames() + "; or a name of the settings' [[boards]]")
        ->required();
    options.command->add_option("FILE", options.file, "The page as the site sent it")->required();
    options.command->add_option("--keyword", options.keywords, "Keep posts whose title holds WORD (repeatable)");
}

int RunTry(const TryCommand& options, const Settings& settings, std::ostream& out, std::ostream& err) {
    // A board site reads as its first slot; a user board as itself, with its
    // own base and patterns.
    const std::optional<Site> site = SiteFromName(options.site);
    std::optional<MonitorTarget> board;
    if (site && FindBoardSite(*site)) {
        // Slots are scanned in table order and the first whose site matches and whose TargetOf
        // gives a target wins; a candidate whose TargetOf is empty leaves board unset, so the scan
        // goes on.
        for (const SlotDescriptor& candidate : kSlotTable)
            if (candidate.site == *site && !board) board = TargetOf(settings, candidate.number);
    } else if (const std::optional<int> number = MonitorNumberOf(settings, options.site);
               number && *number > kSlotCount) {
        // Only numbers above kSlotCount, which belong to settings boards, are taken; a word naming
        // a slot number falls through to the source lookup, so slots are reached only by site
        // name.
        board = TargetOf(settings, *number);
    }
    // Sources are looked up only when no board matched, so a board of the same name takes
    // precedence over a source caption.
    const SourceDescriptor* source = board ? nullptr : FindSource(options.site);
    if (!board && !source) {
        err << "lumora-cli: try: unknown site \"" << options.site << "\"; the sites are " << TryNames()
            << "; the boards are " << BoardNamesForMessage(settings) << '\n';
        return kUsageError;
    }
    std::error_code ignored;
    // The error_code overload does not throw; an error reads as not a directory, and the open
    // below then reports it.
    if (std::filesystem::is_directory(options.file, ignored)) {
        err << "lumora-cli: try: " << options.file.string() << " is a directory, not a saved page\n";
        return kUsageError;
    }
    std::ifstream in(options.file, std::ios::binary);
    if (!in) {
        err << "lumora-cli: try: cannot read " << options.file.string() << '\n';
        return kUsageError;
    }
    // No more than a read from the site would keep.
    std::string body;
    char chunk[1 << 16];
    while (body.size() < kMaxBodyBytes) {
        // Each read asks for no more than the room left, so body never passes kMaxBodyBytes; with
        // 1000 bytes of room left, only 1000 are requested even though chunk holds 65536.
        in.read(chunk, static_cast<std::streamsize>(std::min(sizeof chunk, kMaxBodyBytes - body.size())));
        // A short final read is still appended; the next read then returns 0 and ends the loop.
        if (in.gcount() <= 0) break;
        body.append(chunk, static_cast<std::size_t>(in.gcount()));
    }
    // The peek tells a file of exactly kMaxBodyBytes (eof, no warning) from a longer one; the cut
    // page is still parsed, and the run can still exit 0.
    if (body.size() == kMaxBodyBytes && in.peek() != std::char_traits<char>::eof())
        err << "lumora-cli: try: " << options.file.string() << " is longer than a page is read; cut at "
            << kMaxBodyBytes << " bytes\n";
    const Bytes page{std::move(body)};

    if (board) {
        std::string error;
        // No keywords file is taken here; on failure, error holds the message.
        auto keywordText = KeywordTextFromArgs(options.keywords, std::nullopt, error);
        if (!keywordText) {
            err << "lumora-cli: try: " << error << '\n';
            return kUsageError;
        }
        // The settings' exclude words apply, but unlike watch, the settings' keywords are not
        // added when --keyword is absent.
        const BoardCycleResult cycle = CycleOverPage(*board, settings, KeywordList(*keywordText), page);
        CycleReport report;
        report.number = board->number;
        report.slot = board->slot;
        if (board->IsUserBoard()) report.board = board->name;
        report.cycle = 1;
        // At most kGridRows - 1 posts are printed, numbered from 1 in page order.
        const std::size_t shown = std::min<std::size_t>(cycle.posts.size(), kGridRows - 1);
        std::string lines;
        for (std::size_t i = 0; i < shown; ++i) lines += WatchRowLine(report, static_cast<int>(i) + 1, cycle.posts[i]);
        // The rows are flushed to out before any miss lines are written to err.
        out << lines << std::flush;
        ReportBoardMisses(options.site, *board, page, err);
        // Returns 0 even when patterns missed or no row was printed.
        return 0;
    }

    if (!options.keywords.empty()) {
        err << "lumora-cli: try: " << options.site << " is a source; --keyword is for board sites\n";
        return kUsageError;
    }
    // The body goes through SourceTextOfBody before the settings' patterns are applied.
    const SourceRows rows = SourceRowsOf(*source, SourceTextOfBody(*source, page), settings.patterns);
    PrintSourceRows(*source, rows, settings, out);
    // An empty result is reported on err, but the status stays 0.
    if (rows.empty()) err << "lumora-cli: try: patterns." << options.site << ".pattern matched nothing\n";
    return 0;
}

}  // namespace lumora

/*
 * Tests the history command. StoreOfThree records three board cycles, each keeping one post, an
 * hour apart from kEpoch. The tests run the command in-process through RunArgs, with --config or
 * --state naming that store. Output is read as ordered JSON, one object per line, so the order of
 * keys is checked as well as their values. ParseSince is also called directly against kEpoch.
 */
#include "cli/history_command.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli_run.h"
#include "core/charset.h"
#include "state/state_store.h"
#include "support/temp_files.h"

namespace lumora {
namespace {

using test::CliRun;
using test::RunArgs;
using test::TempDir;

// 2026-12-01 00:00:00 UTC.
const SystemTime kEpoch{std::chrono::seconds(1796083200)};

// Three kept posts an hour apart, slots 1, 1 and 4; the last is the newest.
std::filesystem::path StoreOfThree(const TempDir& dir) {
    // Each cycle records one parsed and one kept post whose texts are stored as GBK, while the
    // history output checked below is UTF-8.
    const auto file = dir.path() / "state" / "lumora.db";
    auto opened = OpenStateStore(file);
    const char* titles[] = {"京东红包 满减", "话费 九五折", "支付宝红包雨"};
    const int slots[] = {1, 1, 4};
    for (int i = 0; i < 3; ++i) {
        const std::string key = "thread-" + std::to_string(i + 1);
        const std::vector<SeenPost> parsed{{{key, i + 1}, 1}};
        const std::vector<KeptPost> kept{
            {key, Utf8ToGbk("活动"), Utf8ToGbk(titles[i]), Utf8ToGbk("作者"), "http://127.0.0.1/" + key + ".html"}};
        BoardRef board{Site::ZhuanKeBa, "http://127.0.0.1/forum-8-1.html", slots[i]};
        // Cycle i is stamped kEpoch plus i hours, so post 3, in slot 4, is the newest.
        opened.store->RecordBoardCycle({board, parsed, kept}, kEpoch + std::chrono::hours(i));
    }
    return file;
}

std::vector<nlohmann::ordered_json> Lines(const std::string& out) {
    std::vector<nlohmann::ordered_json> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::ordered_json::parse(line));
    return lines;
}

TEST(HistoryCommand, PrintsEntriesNewestFirstAsJsonLines) {
    TempDir dir;
    const auto file = StoreOfThree(dir);
    // The settings name the store as their state, so the first run needs no --state.
    const auto config = dir.Write("lumora.toml", "[app]\nstate = \"" + file.string() + "\"\n");

    CliRun all = RunArgs({"history", "--config", config.string()});
    ASSERT_EQ(all.status, 0) << all.err;
    auto lines = Lines(all.out);
    ASSERT_EQ(lines.size(), 3u);
    // Keys come in the order slot, site, board, category, title, author, link, first_seen, and
    // first_seen is UTC with a Z suffix.
    EXPECT_EQ(lines[0].dump(), R"({"slot":4,"site":"赚客吧","board":"http://127.0.0.1/forum-8-1.html",)"
                               R"("category":"活动",)"
                               R"("title":"支付宝红包雨","author":"作者","link":"http://127.0.0.1/thread-3.html",)"
                               R"("first_seen":"2026-12-01T02:00:00Z"})");
    EXPECT_EQ(lines[2]["title"], "京东红包 满减");

    struct Row {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> titles;
    };
    // --search matches part of a title, --slot keeps one slot, --since keeps posts first seen at
    // or after the given time, and --limit keeps the newest n.
    const Row rows[] = {
        {"two-character search", {"--search", "红包"}, {"支付宝红包雨", "京东红包 满减"}},
        {"longer search", {"--search", "支付宝红包"}, {"支付宝红包雨"}},
        {"slot", {"--slot", "1"}, {"话费 九五折", "京东红包 满减"}},
        {"since a date", {"--since", "2026-12-01T01:00:00Z"}, {"支付宝红包雨", "话费 九五折"}},
        {"limit", {"--limit", "1"}, {"支付宝红包雨"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> args{"history", "--state", file.string(), "--config", config.string()};
        args.insert(args.end(), row.args.begin(), row.args.end());
        CliRun run = RunArgs(args);
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<std::string> titles;
        for (const auto& line : Lines(run.out)) titles.push_back(line["title"]);
        EXPECT_EQ(titles, row.titles);
    }
}

// Bad options exit 2, and a file of 4096 'x' bytes exits 1 as not an SQLite database. --state none
// exits 0 with a note on stderr, and a store that does not exist yet exits 0. In every case stdout
// stays empty.
TEST(HistoryCommand, BadOptionsAreUsageErrorsAndAnUnreadableStoreIsAMessage) {
    TempDir dir;
    const auto config = dir.Write("lumora.toml", "");
    const auto text = dir.Write("text.db", std::string(4096, 'x'));
    struct Row {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const Row rows[] = {
        {"since not a time", {"--since", "yesterday"}, 2, "--since"},
        {"since of unknown unit", {"--since", "3y"}, 2, "--since"},
        {"limit not a number", {"--limit", "ten"}, 2, "--limit"},
        {"limit of zero", {"--limit", "0"}, 2, "--limit"},
        {"not a database", {"--state", text.string()}, 1, "not an SQLite database"},
        {"no state kept", {"--state", "none"}, 0, "no state file in use"},
        {"no store yet", {"--state", (dir.path() / "absent.db").string()}, 0, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> args{"history", "--config", config.string()};
        args.insert(args.end(), row.args.begin(), row.args.end());
        CliRun run = RunArgs(args);
        EXPECT_EQ(run.status, row.status);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(row.err), std::string::npos) << run.err;
    }
}

// ParseSince counts back from the given now by a count with m, h or d, so 3d is 72 hours back, or
// reads a UTC date with an optional T hour and minute. A unit alone, month 13 and a count too
// large all give nullopt.
TEST(HistoryCommand, SinceReadsSpansAndUtcDates) {
    EXPECT_EQ(ParseSince("30m", kEpoch), kEpoch - std::chrono::minutes(30));
    EXPECT_EQ(ParseSince("2h", kEpoch), kEpoch - std::chrono::hours(2));
    EXPECT_EQ(ParseSince("3d", kEpoch), kEpoch - std::chrono::hours(72));
    EXPECT_EQ(ParseSince("2026-12-01", kEpoch), kEpoch);
    EXPECT_EQ(ParseSince("2026-12-01T08:30", kEpoch), kEpoch + std::chrono::minutes(8 * 60 + 30));
    EXPECT_EQ(ParseSince("h", kEpoch), std::nullopt);
    EXPECT_EQ(ParseSince("2026-13-01", kEpoch), std::nullopt);
    EXPECT_EQ(ParseSince("99999999999999999999d", kEpoch), std::nullopt);
}

}  // namespace
}  // namespace lumora

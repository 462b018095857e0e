// Boards of the user's own on the command line: watch and history take
// their names beside slot numbers, check lists them.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "support/board_pages.h"
#include "support/loopback_server.h"
#include "support/temp_files.h"
#include "tests/cli/cli_run.h"

namespace lumora {
namespace {

using test::CliRun;
using test::LoopbackServer;
using test::RunArgs;
using test::TempDir;

// A user board name that contains a middle dot. It is used unchanged in configs, arguments and
// expected output.
const std::string kBoard = "福利吧·分站";

// Slot 1 (赚客吧, absolute links) and a board of 福利吧's layout (relative
// links) on one server. 福利吧's own address points nowhere, so only the
// board's base in front of its links makes them right. From the board's
// second read on, growing boards show one thread more each read.
struct TwoBoards {
    // The handlers capture this; the atomic members make TwoBoards neither copyable nor movable,
    // so this stays valid while the server runs.
    TwoBoards() {
        server.Get("/forum-19-1.html", [this](const httplib::Request&, httplib::Response& response) {
            // Slot 1 always shows the same 35 threads, with absolute links.
            response.set_content(test::ForumPage(Site::ZhuanKeBa, server.base(), 35), "text/html");
        });
        server.Get("/forum-40-1.html", [this](const httplib::Request&, httplib::Response& response) {
            // boardReads numbers the board's reads from 1. With growing set, read n is passed to
            // ForumPage, so each read shows one thread more; otherwise the page stays the same.
            const int read = ++boardReads;
            response.set_content(test::ForumPage(Site::FuLiBa, server.base(), 35, growing ? read : 1), "text/html");
        });
    }
    // 福利吧's site base points at port 1, where nothing answers, so a link built from it instead of
    // the board's address would not match BoardLink. extra goes before the [[boards]] tables, for
    // example a [cookies] table. No handler serves the second board's address.
    std::string Config(const TempDir& dir, const std::string& extra = "") const {
        return dir
            .Write("lumora.toml", "[app]\nhost_gap_ms = 0\n[sites]\n\"赚客吧\" = \"" + server.base() +
                                      "\"\n\"福利吧\" = \"http://127.0.0.1:1\"\n" + extra + "[[boards]]\nname = \"" +
                                      kBoard + "\"\nlayout = \"福利吧\"\naddress = \"" + server.base() +
                                      "/forum-40-1.html\"\ninterval = \"0\"\n[[boards]]\nname = \"赚客吧·优惠\"\n"
                                      "layout = \"赚客吧\"\naddress = \"" +
                                      server.base() + "/forum-8-1.html\"\n")
            .string();
    }
    std::string BoardLink(int id) const { return test::PostLink(Site::FuLiBa, server.base(), id); }

    LoopbackServer server;
    std::atomic<int> boardReads{0};
    std::atomic<bool> growing{false};
};

// Parses each line as one JSON value; a line that is not JSON throws and fails the test.
std::vector<nlohmann::json> JsonLines(const std::string& text) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(CliUserBoards, WatchTakesSlotsAndBoardNamesAndTheBoardsRowsNameTheBoard) {
    TwoBoards boards;
    TempDir dir;
    // Both the slot and the board are watched in the same run, for two cycles.
    CliRun run = RunArgs({"watch", "1", kBoard, "--cycles", "2", "--interval", "0", "--config", boards.Config(dir)});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    int slotRows = 0, boardRows = 0;
    for (const auto& line : JsonLines(run.out)) {
        if (line["slot"] == 1) {
            ++slotRows;
            EXPECT_EQ(line.size(), 7u) << line;  // a slot's row is as it always was: no "board"
            continue;
        }
        ++boardRows;
        // A board's rows have slot 0 and one field more than a slot's row: the board's name.
        EXPECT_EQ(line["slot"], 0) << line;
        EXPECT_EQ(line["board"], kBoard) << line;
        EXPECT_EQ(line.size(), 8u) << line;
        // The first row's link must be built from the board's address.
        if (line["row"] == 1) {
            EXPECT_EQ(line["link"], boards.BoardLink(1)) << line;
        }
    }
    // 35 threads per read times 2 cycles, for each of the two.
    EXPECT_EQ(slotRows, 70);
    EXPECT_EQ(boardRows, 70);
    // One read of the board per cycle.
    EXPECT_EQ(boards.boardReads, 2);
}

TEST(CliUserBoards, ABoardsPushesAndThoseOwedFromARunBeforeNameTheBoard) {
    TwoBoards boards;
    boards.growing = true;
    TempDir dir;
    const std::string config = boards.Config(dir);
    const std::string state = (dir.path() / "lumora.db").string();
    const std::string log = (dir.path() / "pushed").string();
    // No --interval: the board's own "0" stands, so these runs do not pause.
    auto watch = [&](const std::string& cycles, const std::string& exec) {
        return RunArgs(
            {"watch", kBoard, "--cycles", cycles, "--new", "--state", state, "--exec", exec, "--config", config});
    };
    // Thread 36 comes in the second cycle; its push fails, so the store owes it.
    CliRun run = watch("2", "exit 7");
    ASSERT_EQ(run.status, 0) << run.err;
    // The failed push is reported with the board's name, the thread's link and the command's exit
    // status.
    EXPECT_NE(
        run.err.find("lumora-cli: board " + kBoard + ": " + boards.BoardLink(36) + ": push failed: exit status 7"),
        std::string::npos)
        << run.err;

    // The owed push goes first, then thread 37's; both know their board.
    run = watch("1", "printf '%s|%s|%s\\n' \"$LUMORA_SLOT\" \"$LUMORA_BOARD\" \"$LUMORA_LINK\" >> '" + log + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string pushed = ReadAll(log);  // the pushes run side by side: any order
    for (int id : {36, 37})
        EXPECT_NE(pushed.find("0|" + kBoard + "|" + boards.BoardLink(id) + "\n"), std::string::npos) << pushed;
    // Exactly two pushes: the owed one and the new one.
    EXPECT_EQ(std::count(pushed.begin(), pushed.end(), '\n'), 2) << pushed;
}

TEST(CliUserBoards, HistoryOfOneBoardAfterAWatch) {
    TwoBoards boards;
    TempDir dir;
    const std::string config = boards.Config(dir);
    const std::string state = (dir.path() / "lumora.db").string();
    CliRun run =
        RunArgs({"watch", "1", kBoard, "--cycles", "1", "--interval", "0", "--state", state, "--config", config});
    ASSERT_EQ(run.status, 0) << run.err;

    // history --board selects by the board's name from the config.
    run = RunArgs({"history", "--board", kBoard, "--state", state, "--config", config});
    ASSERT_EQ(run.status, 0) << run.err;
    auto lines = JsonLines(run.out);
    // One cycle stored 35 threads.
    ASSERT_EQ(lines.size(), 35u);
    for (const auto& line : lines) {
        EXPECT_EQ(line["slot"], 0) << line;
        EXPECT_EQ(line["site"], "福利吧") << line;
        // In history, "board" holds the board's address and "board_name" its name, unlike watch's
        // rows, where "board" is the name.
        EXPECT_EQ(line["board"], boards.server.base() + "/forum-40-1.html") << line;
        EXPECT_EQ(line["board_name"], kBoard) << line;
    }
    // Thread 1 comes last in history's output.
    EXPECT_EQ(lines.back()["link"], boards.BoardLink(1));

    // The other board of the settings was never watched; a slot's rows stay as they were.
    run = RunArgs({"history", "--board", "赚客吧·优惠", "--state", state, "--config", config});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    run = RunArgs({"history", "--slot", "1", "--state", state, "--config", config});
    ASSERT_EQ(run.status, 0) << run.err;
    lines = JsonLines(run.out);
    ASSERT_EQ(lines.size(), 35u);
    // Rows stored for a slot carry no board_name field.
    EXPECT_FALSE(lines[0].contains("board_name")) << lines[0];
}

TEST(CliUserBoards, AnUnknownNameIsAUsageErrorThatListsTheBoards) {
    TwoBoards boards;
    TempDir dir;
    const std::string config = boards.Config(dir);
    const std::string noBoards = dir.Write("none.toml", "").string();
    struct Row {
        const char* name;
        std::vector<std::string> args;
        std::string message;
    };
    // A slot outside 1 to 9 is reported the same way as an unknown name; --slot and --board
    // together are refused.
    const Row rows[] = {
        {"watch", {"watch", "1", "福利", "--config", config}, "\"福利\" is neither a slot (1 to 9) nor a board"},
        {"watch lists the boards", {"watch", "福利", "--config", config}, "the boards are " + kBoard + ", 赚客吧·优惠"},
        {"watch without boards", {"watch", "福利", "--config", noBoards}, "the boards are none in the settings"},
        {"watch slot 10", {"watch", "10", "--config", config}, "\"10\" is neither"},
        {"history", {"history", "--board", "福利", "--config", config}, "unknown board \"福利\"; the boards are "},
        {"history slot and board", {"history", "--slot", "1", "--board", kBoard, "--config", config}, "excludes"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CliRun run = RunArgs(row.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(row.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    // No request reached the server, so every one of these errors is raised before any fetch.
    EXPECT_EQ(boards.server.TotalHits(), 0);
}

TEST(CliUserBoards, CheckListsTheBoardsAndWhichHaveACookie) {
    TwoBoards boards;
    TempDir dir;
    CliRun run =
        RunArgs({"check", "--config", boards.Config(dir, "[cookies]\n\"" + kBoard + "\" = \"auth=SECRET\"\n")});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string base = boards.server.base();
    // A board without an interval in the config is shown with 10. The cookie list shows names
    // only.
    const std::vector<std::string> lines = {"boards = " + kBoard + ", 赚客吧·优惠",
                                            "boards." + kBoard + ".layout = 福利吧",
                                            "boards." + kBoard + ".address = " + base + "/forum-40-1.html",
                                            "boards." + kBoard + ".interval = 0",
                                            "boards.赚客吧·优惠.layout = 赚客吧",
                                            "boards.赚客吧·优惠.interval = 10",
                                            "cookies = " + kBoard + " (values not shown)",
                                            "sites.福利吧 = http://127.0.0.1:1"};
    for (const std::string& line : lines)
        EXPECT_NE(run.out.find(line + "\n"), std::string::npos) << line << "\n" << run.out;
    // The cookie value itself must never appear in check's output.
    EXPECT_EQ(run.out.find("SECRET"), std::string::npos);

    TempDir plain;
    run = RunArgs({"check", "--config", plain.Write("lumora.toml", "").string()});
    // An empty config lists its boards as none.
    EXPECT_NE(run.out.find("boards = none\n"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace lumora

// watch with a state file: new across restarts, pushes owed from a run
// before, history of what watch kept, and the file under two processes and
// a kill.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "state/state_store.h"
#include "support/board_pages.h"
#include "support/loopback_server.h"
#include "support/temp_files.h"
#include "tests/cli/cli_run.h"
#include "tests/state/state_support.h"

// Passed to posix_spawn so the child inherits the test's environment.
extern char** environ;

namespace lumora {
namespace {

using namespace std::chrono_literals;
using test::CliRun;
using test::LoopbackServer;
using test::RunArgs;
using test::TempDir;

// Slot 1's board shows 35 threads from the first id on; a growing board shows
// one thread more at every read (read n: threads n to n+34).
struct Board {
    Board() {
        server.Get("/forum-19-1.html", [this](const httplib::Request&, httplib::Response& response) {
            // read numbers this request from 1, before served counts it. With growing off, the
            // page starts at first instead.
            const int read = served + 1;
            response.set_content(test::ForumPage(Site::ZhuanKeBa, server.base(), 35, growing ? read : first.load()),
                                 "text/html");
            ++served;
        });
    }
    // Only slot 1's site is configured, pointing at this server.
    std::string Config(const TempDir& dir) const {
        return dir.Write("lumora.toml", "[sites]\n\"赚客吧\" = \"" + server.base() + "\"\n").string();
    }
    std::string Link(int id) const { return test::PostLink(Site::ZhuanKeBa, server.base(), id); }

    LoopbackServer server;
    std::atomic<int> first{1};
    std::atomic<bool> growing{false};
    std::atomic<int> served{0};
};

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int Count(const std::string& text, const std::string& part) {
    int count = 0;
    // The search resumes one character after each hit, so overlapping occurrences are all counted.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Starts the CLI at LUMORA_CLI_PATH without waiting for it, with stdout and stderr sent to
// /dev/null. It returns -1 if spawning fails, which callers assert against.
pid_t Spawn(std::vector<std::string> args) {
    args.insert(args.begin(), LUMORA_CLI_PATH);
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    if (posix_spawn(&child, LUMORA_CLI_PATH, &actions, nullptr, argv.data(), environ) != 0) child = -1;
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

TEST(CliWatchState, NewAcrossRestartsAndAFailedPushIsRetriedOnceAtTheNextStart) {
    Board board;
    TempDir dir;
    const std::string config = board.Config(dir);
    const std::string state = (dir.path() / "lumora.db").string();
    const std::string log = (dir.path() / "pushed").string();
    const std::string record = "printf '%s\\n' \"$LUMORA_LINK\" >> '" + log + "'";
    auto watch = [&](const std::string& cycles, const std::string& exec) {
        return RunArgs({"watch", "1", "--cycles", cycles, "--interval", "0", "--new", "--state", state, "--exec", exec,
                        "--config", config});
    };

    // Run 1: the board's first cycle ever is silent; thread 36 comes, its push fails.
    board.growing = true;
    CliRun run = watch("2", "exit 7");
    ASSERT_EQ(run.status, 0) << run.err;
    // With --new, the first cycle only records the 35 threads it sees, so only the second cycle's
    // thread 36 is printed.
    EXPECT_EQ(Count(run.out, "\"link\""), 1) << run.out;
    EXPECT_EQ(Count(run.out, board.Link(36) + "\""), 1) << run.out;
    EXPECT_NE(run.err.find("exit status 7"), std::string::npos) << run.err;

    // Run 2: thread 37 came while nothing ran; 36's push is owed and goes first.
    run = watch("1", record);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Count(run.out, "\"link\""), 1) << run.out;
    EXPECT_EQ(Count(run.out, board.Link(37) + "\""), 1) << run.out;
    const std::string pushed = ReadAll(log);  // the pushes run side by side: any order
    EXPECT_EQ(Count(pushed, "\n"), 2) << pushed;
    EXPECT_EQ(Count(pushed, board.Link(36) + "\n"), 1) << pushed;
    EXPECT_EQ(Count(pushed, board.Link(37) + "\n"), 1) << pushed;

    // Run 3: nothing new, nothing owed.
    board.growing = false;
    // The page then shows threads 3 to 37, all already stored from run 2.
    board.first = 3;
    run = watch("1", record);
    ASSERT_EQ(run.status, 0) << run.err;
    // Nothing new is printed, and the unchanged log shows that nothing was pushed.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadAll(log), pushed);

    // What watch kept is in the history, found by its Chinese title.
    run = RunArgs({"history", "--state", state, "--search", "37 红包"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Count(run.out, board.Link(37)), 1) << run.out;
    EXPECT_EQ(Count(run.out, board.Link(36)), 0) << run.out;
}

TEST(CliWatchState, AStateFileThatCannotBeOpenedIsSaidOnceAndWatchRunsOn) {
    Board board;
    TempDir dir;
    // The state path is a directory, so the store cannot be opened there.
    const std::string folderInTheWay = dir.path().string();
    CliRun run = RunArgs(
        {"watch", "1", "--cycles", "2", "--interval", "0", "--state", folderInTheWay, "--config", board.Config(dir)});
    ASSERT_EQ(run.status, 0) << run.err;
    // Without state, both cycles still print their 35 rows, and exactly one error line is written.
    EXPECT_EQ(Count(run.out, "\"link\""), 70);
    EXPECT_EQ(Count(run.err, "lumora-cli: "), 1) << run.err;
}

TEST(CliWatchState, TwoWatchesShareOneStateFile) {
    Board board;
    TempDir dir;
    const std::string config = board.Config(dir);
    const std::string state = (dir.path() / "lumora.db").string();
    pid_t children[2];
    for (pid_t& child : children) {
        // Both processes run at once on the same state file, and both must exit with 0.
        child = Spawn({"watch", "1", "--cycles", "3", "--interval", "0", "--state", state, "--config", config});
        ASSERT_GT(child, 0);
    }
    for (pid_t child : children) {
        int status = -1;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    // The two watches stored the same 35 threads only once between them.
    EXPECT_EQ(test::SqlRows(state, "SELECT count(*) FROM board_posts"), std::vector<std::string>{"35"});
}

TEST(CliWatchState, AKilledWatchLeavesEveryFinishedCycleInTheFile) {
    Board board;
    TempDir dir;
    const std::string state = (dir.path() / "lumora.db").string();
    board.growing = true;
    // No --cycles: the child keeps watching a growing board until it is killed.
    pid_t child = Spawn({"watch", "1", "--interval", "0", "--state", state, "--config", board.Config(dir)});
    ASSERT_GT(child, 0);
    // Waits for at least 8 reads, giving up after 20 seconds; the ASSERT below then fails.
    for (auto deadline = std::chrono::steady_clock::now() + 20s;
         board.served < 8 && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(1ms);
    // SIGKILL allows the child no cleanup, so only what it had already committed is left in the
    // file.
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const int served = board.served;
    ASSERT_GE(served, 8);

    auto opened = OpenStateStore(state);
    ASSERT_TRUE(opened.store) << opened.message;
    EXPECT_EQ(test::SqlRows(state, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    // Cycle n read threads n to n+34; all but the last one or two served had finished.
    const int posts = std::stoi(test::SqlRows(state, "SELECT count(*) FROM board_posts").at(0));
    // If every served read had finished, threads 1 to served+34 would be stored. For example, with
    // served = 8 the count lies between 40 (last two reads unfinished) and 42.
    EXPECT_GE(posts, 35 + served - 3);
    EXPECT_LE(posts, 35 + served - 1);
}

TEST(CliCheck, PrintsTheStateFileOrNone) {
    TempDir dir;
    const struct {
        std::string setting;
        std::string line;
    } rows[] = {
        {"[app]\nstate = \"/srv/lumora/lumora.db\"\n", "state = /srv/lumora/lumora.db\n"},
        {"[app]\nstate = \"\"\n", "state = none"},
        {"", "state = /srv/state/lumora/lumora.db\n"},
    };
    // With no state setting, the default path is built under XDG_STATE_HOME; an empty setting
    // turns the state file off and is shown as none.
    test::EnvGuard stateHome("XDG_STATE_HOME", "/srv/state");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.setting);
        CliRun run = RunArgs({"check", "--config", dir.Write("lumora.toml", row.setting).string()});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find(row.line), std::string::npos) << run.out;
    }
}

}  // namespace
}  // namespace lumora

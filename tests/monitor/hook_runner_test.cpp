/*
 * Runs a shell command for each pushed HookJob, with the job's environment, and checks what comes
 * back through the onLost and onOutput callbacks. Each test wires a Reports collector into the
 * runner's Options, pushes jobs, and then calls Drain or Stop before reading what the callbacks
 * recorded. The cases cover how failures are worded, how output is captured, the cap on concurrent
 * runs, the queue bound that drops the oldest waiting pushes, and how Stop ends whole process
 * groups. The last case checks how PostHookJob turns a post record into a tag and environment
 * variables.
 */
#include "monitor/hook_runner.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "support/process_group.h"
#include "support/temp_files.h"

namespace lumora {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// What a runner reported, from whichever thread.
struct Reports {
    // Guards both vectors, because the callbacks may run on runner threads while the test thread
    // reads them.
    std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> lost;  // tag, words
    std::vector<std::string> output;

    // The callbacks capture this, so the Reports must outlive any runner built from these options.
    // Each test declares its Reports before the runner, so the runner is destroyed first.
    HookRunner::Options Wire(std::string command) {
        HookRunner::Options options;
        options.command = std::move(command);
        options.onLost = [this](const HookJob& job, const std::string& what) {
            std::lock_guard lock(mutex);
            lost.emplace_back(job.tag, what);
        };
        options.onOutput = [this](const HookJob&, const std::string& line) {
            std::lock_guard lock(mutex);
            output.push_back(line);
        };
        return options;
    }
    // Returns a copy taken under the lock, so callbacks that fire later cannot race the caller's
    // reads.
    std::vector<std::pair<std::string, std::string>> Lost() {
        std::lock_guard lock(mutex);
        return lost;
    }
};

HookJob Job(std::string tag, std::map<std::string, std::string> environment = {}) {
    return {tag, "http://a.test/" + tag, std::move(environment)};
}

// Reads whitespace-separated pids until EOF or the first token that does not parse. If the file
// does not exist yet, the stream fails and the result is empty.
std::vector<pid_t> ReadPids(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<pid_t> pids;
    for (pid_t pid; in >> pid;) pids.push_back(pid);
    return pids;
}

// Polls every 2 ms until the bound runs out, then checks once more so a condition that turns true
// at the deadline still counts. A zero or negative bound leaves only that final check.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds bound = 10s) {
    for (auto deadline = Clock::now() + bound; Clock::now() < deadline; std::this_thread::sleep_for(2ms))
        if (condition()) return true;
    return condition();
}

// Each row gets its own runner with a 200 ms limit and must produce exactly one report with the
// exact words. The 3 s bound shows that "sleep 10" is cut off at the limit rather than waited out.
TEST(HookRunner, AFailingAHungAndAnUnstartableRunAreEachReportedOnce) {
    struct Row {
        const char* name;
        std::string command;
        std::map<std::string, std::string> environment;
        std::string words;
    };
    const Row rows[] = {
        {"exits non-zero", "exit 7", {}, "push failed: exit status 7"},
        {"not found", "no-such-command-here", {}, "push failed: exit status 127 (command not found)"},
        {"past its limit", "sleep 10", {}, "push failed: ended at its time limit of 200 ms"},
        {"too large for the environment",
         "true",
         {{"LUMORA_TITLE", std::string(200 * 1024, 'x')}},
         "push failed: the post's fields are too large for the environment"},
    };
    // The last row starts "true" but puts a 200 KiB title in the environment, so the run must fail
    // before the command does anything.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Reports reports;
        auto options = reports.Wire(row.command);
        options.limit = 200ms;
        HookRunner runner(std::move(options));
        auto before = Clock::now();
        runner.Push(Job("slot 1", row.environment));
        runner.Drain();
        EXPECT_LT(Clock::now() - before, 3s);
        auto lost = reports.Lost();
        ASSERT_EQ(lost.size(), 1u);
        EXPECT_EQ(lost[0].first, "slot 1");
        EXPECT_EQ(lost[0].second, row.words);
    }
    // A command that succeeds must report nothing lost.
    Reports quiet;
    HookRunner fine(quiet.Wire("true"));
    fine.Push(Job("slot 1"));
    fine.Drain();
    EXPECT_TRUE(quiet.Lost().empty());
}

// Stderr lines arrive too, a CR LF ending is trimmed, and a final line with no newline ("four") is
// still delivered. Empty captured stdout shows that child output does not pass through to the test
// process.
TEST(HookRunner, OutputComesBackLineByLineNeverOnTheProgramsStreams) {
    Reports reports;
    HookRunner runner(reports.Wire("echo one; echo two >&2; printf 'three\\r\\nfour'"));
    testing::internal::CaptureStdout();
    runner.Push(Job("slot 2"));
    runner.Drain();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The output vector is read directly, so the same lock the callbacks take is held.
    std::lock_guard lock(reports.mutex);
    EXPECT_EQ(reports.output, (std::vector<std::string>{"one", "two", "three", "four"}));
}

// parallel is left at its default here, so every count must be at most 4. Each run writes exactly
// one count, which gives ten counts in all.
TEST(HookRunner, AtMostFourAtATime) {
    test::TempDir dir;
    // Each run holds a slot for a while; a fifth concurrent one would see five
    // marker files at once.
    std::string script =
        "touch \"$DIR/$LUMORA_SLOT\"; ls \"$DIR\" | wc -l >> \"$DIR.counts\"; sleep 0.2; rm \"$DIR/$LUMORA_SLOT\"";
    {
        // DIR reaches the children through the environment. The block ends the runner and restores
        // the environment before the counts are read.
        test::EnvGuard env("DIR", dir.path().string());
        Reports reports;
        HookRunner runner(reports.Wire(script));
        for (int i = 0; i < 10; ++i) runner.Push(Job(std::to_string(i), {{"LUMORA_SLOT", std::to_string(i)}}));
        runner.Drain();
        EXPECT_TRUE(reports.Lost().empty());
    }
    // The counts file sits beside the directory, not inside it, so it never adds to the ls count.
    std::ifstream counts(dir.path().string() + ".counts");
    int runs = 0;
    for (int count; counts >> count; ++runs) EXPECT_LE(count, 4);
    EXPECT_EQ(runs, 10);
    std::filesystem::remove(dir.path().string() + ".counts");
}

// With parallel 1, job 1 occupies the only runner; waiting for its pid proves it has left the
// queue. Pushing 2, 3, 4 and 5 into a queue bounded at 2 drops 2 when 4 arrives and drops 3 when 5
// arrives. Lost is read right after the pushes, so these reports must happen inside Push.
TEST(HookRunner, PastTheBoundTheOldestWaitingPushesAreReportedAndDropped) {
    test::TempDir dir;
    const auto pids = dir.path() / "pids";
    Reports reports;
    auto options = reports.Wire("echo $$ >> '" + pids.string() + "'; sleep 30");
    options.parallel = 1;
    options.maxQueued = 2;
    HookRunner runner(std::move(options));
    runner.Push(Job("1"));
    ASSERT_TRUE(WaitFor([&] { return ReadPids(pids).size() == 1; }));
    for (const char* tag : {"2", "3", "4", "5"}) runner.Push(Job(tag));
    auto lost = reports.Lost();
    ASSERT_EQ(lost.size(), 2u);
    EXPECT_EQ(lost[0], std::make_pair(std::string("2"), std::string("not pushed: more than 2 pushes waiting")));
    EXPECT_EQ(lost[1].first, "3");
}

// parallel 2 lets two of the five jobs start. Each shell writes $$, and the test treats that as a
// process-group id, so the backgrounded sleep must die along with its parent.
TEST(HookRunner, StopEndsEveryRunningGroupWithinASecondAndReportsWhatNeverRan) {
    test::TempDir dir;
    const auto pids = dir.path() / "pids";
    Reports reports;
    // A child in the background too: the whole group has to go.
    auto options = reports.Wire("echo $$ >> '" + pids.string() + "'; sleep 30 & sleep 30");
    options.parallel = 2;
    HookRunner runner(std::move(options));
    for (int i = 0; i < 5; ++i) runner.Push(Job(std::to_string(i)));
    ASSERT_TRUE(WaitFor([&] { return ReadPids(pids).size() == 2; }));

    auto before = Clock::now();
    runner.Stop();
    EXPECT_LT(Clock::now() - before, 1s);
    // SIGKILL takes a moment to land; the second is the bound.
    for (pid_t group : ReadPids(pids))
        EXPECT_TRUE(WaitFor([group] { return !test::GroupHasLiveProcess(group); },
                            std::chrono::duration_cast<std::chrono::milliseconds>(before + 1s - Clock::now())))
            << group;
    auto lost = reports.Lost();
    ASSERT_EQ(lost.size(), 5u);
    int whileRunning = 0;
    // The two jobs that were running get these words; the three that were still queued are
    // reported with other words.
    for (const auto& [tag, words] : lost) whileRunning += words == "not pushed: the program stopped while it ran";
    EXPECT_EQ(whileRunning, 2);
    // After Stop, a push is reported as lost straight away.
    runner.Push(Job("late"));
    EXPECT_EQ(reports.Lost().back(),
              std::make_pair(std::string("late"), std::string("not pushed: the program stopped")));
}

// The tag is "slot N" and LUMORA_SLOT holds N. LUMORA_TITLE collapses the CR LF, the double space
// and U+3000 into single spaces and trims both ends, while LUMORA_TITLE_RAW keeps every character.
// A post with no author still gets an empty LUMORA_AUTHOR.
TEST(HookRunner, APostsFieldsAreOneLineEachWithTheExactTextsBeside) {
    PostRecord post;
    // "\r\n[红包]  话费" U+3000 "券 \n" in GBK.
    post.title = "\r\n[\xBA\xEC\xB0\xFC]  \xBB\xB0\xB7\xD1\xA1\xA1\xC8\xAF \n";
    post.category = "[\xBA\xEC\xB0\xFC]";
    post.link = "http://a.test/thread-1.html";
    const HookJob job = PostHookJob(3, post);
    EXPECT_EQ(job.tag, "slot 3");
    EXPECT_EQ(job.link, "http://a.test/thread-1.html");
    EXPECT_EQ(job.environment.at("LUMORA_SLOT"), "3");
    EXPECT_EQ(job.environment.at("LUMORA_TITLE"), "[红包] 话费 券");
    EXPECT_EQ(job.environment.at("LUMORA_TITLE_RAW"), "\r\n[红包]  话费\u3000券 \n");
    EXPECT_EQ(job.environment.at("LUMORA_CATEGORY"), "[红包]");
    EXPECT_EQ(job.environment.at("LUMORA_AUTHOR"), "");
    EXPECT_EQ(job.environment.at("LUMORA_LINK"), post.link);
    EXPECT_FALSE(job.environment.contains("LUMORA_BOARD"));

    // Passing a board name makes the tag "board <name>" and adds LUMORA_BOARD.
    const HookJob boardJob = PostHookJob(0, post, "赚客吧·优惠");
    EXPECT_EQ(boardJob.tag, "board 赚客吧·优惠");
    EXPECT_EQ(boardJob.environment.at("LUMORA_SLOT"), "0");
    EXPECT_EQ(boardJob.environment.at("LUMORA_BOARD"), "赚客吧·优惠");
}

}  // namespace
}  // namespace lumora

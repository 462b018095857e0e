/*
 * Tests the command line end to end. Most cases call RunCli in-process through RunArgs and capture
 * its two streams. The signal and pipe cases instead spawn the built program at LUMORA_CLI_PATH
 * with posix_spawn, so a real process can be signalled or lose its reader. A LoopbackServer plays
 * every site, and ConfigFor points the site names at it. Stdout is parsed as one JSON object per
 * line and stderr is matched by substring. Exit status 2 marks usage or settings errors, 1 a watch
 * in which every read failed, and 0 success.
 */
#include "cli/cli_app.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <csignal>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cli/interval_arg.h"
#include "tests/cli/cli_run.h"
#include "support/board_pages.h"
#include "support/loopback_server.h"
#include "support/process_group.h"
#include "support/refused_port.h"
#include "support/temp_files.h"

// Declared here for posix_spawn, whose last argument is the environment; each spawned program gets
// the test's own environment.
extern char** environ;

namespace lumora {
namespace {

using namespace std::chrono_literals;
using test::LoopbackServer;

// Sanitizer runtimes add their own work at exit (the leak check); the bound is
// for the program, not for them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr auto kStopBound = 1000ms;
#else
// Largest time allowed between the signal and the child's exit in the mid-fetch signal test.
constexpr auto kStopBound = 200ms;
#endif
using test::TempDir;

using test::CliRun;
using test::RunArgs;

// Writes lumora.toml in dir, mapping each of five site names to the loopback server with
// host_gap_ms set to 0, and returns its path for --config.
std::string ConfigFor(const TempDir& dir, const LoopbackServer& server) {
    std::string toml = "[app]\nhost_gap_ms = 0\n[sites]\n";
    for (const char* site : {"赚客吧", "福利吧", "抢抢网", "线报屋", "赚客之家"})
        toml += std::string("\"") + site + "\" = \"" + server.base() + "\"\n";
    return dir.Write("lumora.toml", toml).string();
}

// Parses each line of text as its own JSON document. A line that is not JSON throws out of
// nlohmann::json::parse and fails the test, so any stray text on stdout is caught. Empty text
// gives an empty vector.
std::vector<nlohmann::json> JsonLines(const std::string& text) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

// Each row must exit with 2, leave stdout empty and have its message somewhere in stderr. An empty
// message matches any stderr, because find of an empty string returns 0.
TEST(CliUsage, BadUsageAndBadSettingsExitWithTwo) {
    TempDir dir;
    // The second line gives a site an ftp address, so the error must name the file, the line
    // number 2 and the key.
    auto bad = dir.Write("bad.toml", "[sites]\n\"赚客吧\" = \"ftp://x\"\n").string();
    struct Row {
        const char* name;
        std::vector<std::string> args;
        std::string message;
    };
    // Slots 0 and 10 are both rejected. The keywords-file rows cover a missing path, a directory,
    // a character device and a file of 1,100,000 bytes, which is over the 1 MB limit the message
    // names. A keyword or exclude word is refused when GBK cannot encode one of its characters.
    const Row rows[] = {
        {"no command", {}, ""},
        {"unknown command", {"fly"}, ""},
        {"no slot", {"watch"}, "SLOT"},
        {"slot 0", {"watch", "0"}, ""},
        {"slot 10", {"watch", "10"}, ""},
        {"cycles not a number", {"watch", "1", "--cycles", "x"}, ""},
        {"bad settings", {"watch", "1", "--config", bad}, bad + ":2: key sites.赚客吧"},
        {"missing settings", {"watch", "1", "--config", dir.path().string() + "/none.toml"}, "none.toml"},
        {"missing keywords file", {"watch", "1", "--keywords-file", dir.path().string() + "/kw.txt"}, "kw.txt"},
        {"unknown command named", {"fly"}, "unknown subcommand \"fly\""},
        {"cycles 0", {"watch", "1", "--cycles", "0"}, "--cycles must be 1 or more"},
        {"interval a word", {"watch", "1", "--interval", "abc"}, "--interval \"abc\" is not a pause"},
        {"interval hex", {"watch", "1", "--interval", "0x10"}, "--interval \"0x10\""},
        {"interval comma", {"watch", "1", "--interval", "1,5"}, "--interval \"1,5\""},
        {"interval negative", {"watch", "1", "--interval=-5"}, "--interval \"-5\""},
        {"interval unknown unit", {"watch", "1", "--interval", "5d"}, "--interval \"5d\""},
        {"keyword GBK cannot write", {"watch", "1", "--keyword", "红包😀"}, "\"红包😀\" holds a character GBK cannot"},
        {"exclude GBK cannot write", {"watch", "1", "--exclude", "😀"}, "\"😀\" holds a character GBK cannot"},
        {"keywords file a directory",
         {"watch", "1", "--keywords-file", dir.path().string()},
         dir.path().string() + ": is a directory"},
        {"keywords file a device", {"watch", "1", "--keywords-file", "/dev/null"}, "/dev/null: is not a regular file"},
        {"keywords file too large",
         {"watch", "1", "--keywords-file", dir.Write("big.txt", std::string(1100000, 'a')).string()},
         "big.txt: over 1 MB"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CliRun run = RunArgs(row.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(row.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    // --help and --version are the successful cases. Help must list each of the four commands
    // followed by a space, and version output must begin with the program name and a space.
    CliRun help = RunArgs({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* command : {"watch ", "scrape ", "try ", "check "})
        EXPECT_NE(help.out.find(command), std::string::npos);
    CliRun version = RunArgs({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("lumora-cli ", 0), 0u) << version.out;
}

// ParseInterval reads a bare number as seconds, fractions and a leading dot included, or a number
// followed by s, m or h, and returns milliseconds. For example, 1.5m gives 1.5 × 60000 = 90000 and
// .25 gives 250; zero is accepted.
TEST(CliUsage, IntervalsAreSecondsOrACountWithAUnit) {
    const std::pair<const char*, long long> good[] = {{"0", 0},       {"0.5", 500},    {"10", 10000},   {"30s", 30000},
                                                      {"5m", 300000}, {"1h", 3600000}, {"1.5m", 90000}, {".25", 250}};
    for (const auto& [text, milliseconds] : good) {
        SCOPED_TRACE(text);
        auto pause = ParseInterval(text);
        ASSERT_TRUE(pause);
        EXPECT_EQ(pause->count(), milliseconds);
    }
    // Each of these gives no value: empty text, a word, hex, a comma, either sign, an exponent,
    // inf, nan, an inner space, a unit alone, a lone dot, two dots, an unknown unit, and a count
    // of hours too large to hold.
    for (const char* bad :
         {"", "abc", "0x10", "1,5", "-5", "+5", "1e3", "inf", "nan", "5 m", "m", ".", "1.2.3", "30d", "999999999h"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseInterval(bad));
    }
}

// check prints each resolved setting on its own line. It names the sites that have cookies but
// never their values, and a proxy with an unsupported scheme makes it exit with 2.
TEST(CliCheck, PrintsTheResolvedSettingsButNoCookie) {
    TempDir dir;
    auto config = dir.Write("lumora.toml",
                            "[sites]\n\"赚客吧\" = \"http://127.0.0.1:8080\"\n"
                            "[app]\nproxy = \"socks5h://127.0.0.1:1080\"\n"
                            "[filter]\nkeywords = [\"红包\", \"话费\"]\n"
                            "[cookies]\n\"赚客吧\" = \"auth=SECRET\"\n")
                      .string();
    CliRun run = RunArgs({"check", "--config", config});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const std::string& line :
         {"settings = " + config, std::string("sites.赚客吧 = http://127.0.0.1:8080"),
          std::string("keywords = 红包, 话费"), std::string("proxy = socks5h://127.0.0.1:1080"),
          std::string("cookies = 赚客吧 (values not shown)")})
        EXPECT_NE(run.out.find(line + "\n"), std::string::npos) << line << "\n" << run.out;
    EXPECT_EQ(run.out.find("SECRET"), std::string::npos);
    auto bad = dir.Write("bad.toml", "[app]\nproxy = \"ftp://x\"\n").string();
    EXPECT_EQ(RunArgs({"check", "--config", bad}).status, 2);
}

// Every forum page serves 35 posts and the sitemap 3 entries. Watching slots 1 and 8 for two
// cycles must therefore give 2 × 35 + 2 × 3 = 76 rows, each with exactly seven keys.
TEST(CliWatch, PrintsEachCycleRowsAsJsonLines) {
    LoopbackServer server;
    std::string base = server.base();
    server.Get(R"(/forum-19-(\d+)\.html)", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(test::ForumPage(Site::ZhuanKeBa, base, 35), "text/html");
    });
    server.Get("/sitemap.php", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(test::SitemapPage(base, 3), "text/html");
    });
    TempDir dir;
    CliRun run = RunArgs({"watch", "1", "8", "--cycles", "2", "--interval", "0", "--config", ConfigFor(dir, server)});
    ASSERT_EQ(run.status, 0) << run.err;
    auto lines = JsonLines(run.out);
    ASSERT_EQ(lines.size(), 2u * 35 + 2u * 3);
    int slotOneRows = 0;
    for (const auto& line : lines) {
        ASSERT_EQ(line.size(), 7u);
        if (line["slot"] == 1) ++slotOneRows;
    }
    // Slot 1 gives 35 rows per cycle, so 70 over the two cycles; the other 6 come from slot 8.
    EXPECT_EQ(slotOneRows, 70);
    // The first slot-1 row is cycle 1, row 1, and its link is built from the server's base
    // address.
    const auto& first = *std::find_if(lines.begin(), lines.end(), [](const auto& l) { return l["slot"] == 1; });
    EXPECT_EQ(first["cycle"], 1);
    EXPECT_EQ(first["row"], 1);
    EXPECT_EQ(first["category"], "[话费]");
    EXPECT_EQ(first["title"], "[话费] 线报 1 红包");
    EXPECT_EQ(first["link"], base + "/thread-1-1-1.html");
    // One read of page 1 per cycle, so two over the run.
    EXPECT_EQ(server.Hits("/forum-19-1.html"), 2);
}

// Each page holds 40 posts whose titles alternate between the two words. Each word alone keeps
// some rows, both together keep all 40, and a word found in no title keeps none.
TEST(CliWatch, KeywordsFromArgumentsAndAGbkFile) {
    LoopbackServer server;
    std::string base = server.base();
    server.Get(R"(/forum-19-(\d+)\.html)", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(test::ForumPage(Site::ZhuanKeBa, base, 40), "text/html");
    });
    TempDir dir;
    std::string config = ConfigFor(dir, server);
    // Titles alternate 红包 (odd ids) and 签到 (even ids).
    CliRun red = RunArgs({"watch", "1", "--cycles", "1", "--keyword", "红包", "--config", config});
    ASSERT_EQ(red.status, 0) << red.err;
    auto lines = JsonLines(red.out);
    ASSERT_FALSE(lines.empty());
    for (const auto& line : lines) EXPECT_NE(line["title"].get<std::string>().find("红包"), std::string::npos);

    // GBK file, CR LF, a blank line and no final line end: 签到 and 红包.
    auto file = dir.Write("kw.txt", "\xC7\xA9\xB5\xBD\r\n\r\n\xBA\xEC\xB0\xFC").string();
    CliRun both = RunArgs({"watch", "1", "--cycles", "1", "--keywords-file", file, "--config", config});
    ASSERT_EQ(both.status, 0) << both.err;
    // The two words read from the GBK file keep all 40 posts.
    EXPECT_EQ(JsonLines(both.out).size(), 40u);
    // A word that is in no title leaves stdout without a single row.
    CliRun none = RunArgs({"watch", "1", "--cycles", "1", "--keyword", "QQ", "--config", config});
    EXPECT_EQ(JsonLines(none.out).size(), 0u);

    // The same two words in UTF-8, with and without a BOM, LF or CR LF; and
    // from the settings when the command line names none.
    const std::pair<const char*, std::string> files[] = {
        {"UTF-8 with BOM, CR LF", "\xEF\xBB\xBF签到\r\n红包\r\n"},
        {"UTF-8, LF", "签到\n\n红包"},
    };
    // Each UTF-8 form must be read as the same two words and so keep all 40 posts.
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        CliRun run = RunArgs(
            {"watch", "1", "--cycles", "1", "--keywords-file", dir.Write("u.txt", bytes).string(), "--config", config});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(JsonLines(run.out).size(), 40u);
    }
    // Appends a [filter] section with one word to the generated settings. With no --keyword, that
    // word filters the run. A --keyword on the command line replaces the settings' word rather
    // than adding to it, since every title kept must then hold the command-line word.
    std::ifstream in(config);
    std::string toml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto withKeywords = dir.Write("kw.toml", toml + "[filter]\nkeywords = [\"红包\"]\n").string();
    const std::pair<std::vector<std::string>, std::string> runs[] = {{{}, "红包"}, {{"--keyword", "签到"}, "签到"}};
    for (const auto& [extra, word] : runs) {
        SCOPED_TRACE(word);
        std::vector<std::string> args = {"watch", "1", "--cycles", "1", "--config", withKeywords};
        args.insert(args.end(), extra.begin(), extra.end());
        CliRun run = RunArgs(args);
        ASSERT_EQ(run.status, 0) << run.err;
        auto kept = JsonLines(run.out);
        ASSERT_FALSE(kept.empty());
        for (const auto& line : kept) EXPECT_NE(line["title"].get<std::string>().find(word), std::string::npos);
    }
}

// The first read of page 1 starts its 35 posts at id 1 and every later read at id 2, so post 36 is
// the only one new to the run. In post 36's title, part of the text is replaced by command
// substitutions, backquotes, quotes and a separator, each of which would create the pwned file if
// a shell ran it.
TEST(CliWatch, NewPrintsOnlyRowsNewToTheRunAndExecGetsThemInItsEnvironment) {
    LoopbackServer server;
    std::string base = server.base();
    TempDir dir;
    const std::string pwned = (dir.path() / "pwned").string();
    const std::string hostile = "$(touch " + pwned + ") `touch " + pwned + "` \"q\" 'q'; touch " + pwned;
    // Atomic because the handler runs on the server's threads.
    std::atomic<int> served = 0;
    server.Get("/forum-19-1.html", [&](const httplib::Request&, httplib::Response& response) {
        if (++served == 1) {
            response.set_content(test::ForumPage(Site::ZhuanKeBa, base, 35, 1), "text/html");
            return;
        }
        std::string page = test::ForumPage(Site::ZhuanKeBa, base, 35, 2);  // 36 is new
        std::string title = test::ExpectedPost(Site::ZhuanKeBa, base, 36).title.substr(7);
        page.replace(page.find(title), title.size(), hostile);
        response.set_content(page, "text/html");
    });
    const std::string log = (dir.path() / "log").string();
    // --new limits output to rows not seen earlier in this run. --exec runs a shell command that
    // gets the slot, title and link in LUMORA_SLOT, LUMORA_TITLE and LUMORA_LINK, and this command
    // appends them to log.
    CliRun run = RunArgs({"watch", "1", "--cycles", "2", "--interval", "0", "--new", "--exec",
                          "printf '%s|%s|%s\\n' \"$LUMORA_SLOT\" \"$LUMORA_TITLE\" \"$LUMORA_LINK\" >> '" + log + "'",
                          "--config", ConfigFor(dir, server)});
    ASSERT_EQ(run.status, 0) << run.err;
    auto lines = JsonLines(run.out);
    // Only post 36 prints: cycle 2, row 35, because the shifted page puts it last.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["cycle"], 2);
    EXPECT_EQ(lines[0]["row"], 35);
    EXPECT_EQ(lines[0]["link"], base + "/thread-36-1-1.html");

    std::ifstream in(log);
    std::string logged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The title reaches the command only as a variable's value and is logged byte for byte. The
    // pwned file never appears, so none of the shell syntax in the title was run.
    EXPECT_EQ(logged, "1|[话费] " + hostile + "|" + base + "/thread-36-1-1.html\n");
    EXPECT_FALSE(std::filesystem::exists(pwned));
}

// Nothing is expected to listen on port 1 of the loopback address, so slot 8's only read fails.
// With every read failed, the run exits with 1, prints no rows and writes exactly one stderr line
// naming the slot and the address.
TEST(CliWatch, ReadFailuresGoToStderrOneLineEachAndEveryReadFailedExitsWithOne) {
    TempDir dir;
    auto config =
        dir.Write("lumora.toml", "[sites]\n\"线报屋\" = \"http://127.0.0.1:1\"\n[app]\nhost_gap_ms = 0\n").string();
    CliRun run = RunArgs({"watch", "8", "--cycles", "1", "--config", config});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find("slot 8: http://127.0.0.1:1/sitemap.php: "), std::string::npos) << run.err;
}

// The site is up but the proxy refuses the connection. The error must say the read failed through
// the proxy, and the server must see no request at all, showing the request went only to the
// proxy.
TEST(CliWatch, ARefusingProxyShowsOnStderr) {
    LoopbackServer server;
    test::RefusedPort proxy;
    TempDir dir;
    auto config = dir.Write("lumora.toml", "[sites]\n\"线报屋\" = \"" + server.base() +
                                               "\"\n[app]\nhost_gap_ms = 0\nproxy = \"http://127.0.0.1:" +
                                               std::to_string(proxy.port()) + "\"\n")
                      .string();
    CliRun run = RunArgs({"watch", "8", "--cycles", "1", "--config", config});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("slot 8: " + server.base() + "/sitemap.php: through the proxy: "), std::string::npos)
        << run.err;
    EXPECT_EQ(server.TotalHits(), 0);
}

// For each signal, spawns the real program on a page whose 1000-byte body trickles out one byte
// every 20 ms, so a full transfer would take 20 s. The test waits up to 10 s for the body to
// start, then signals. The child must exit normally with status 0 within kStopBound.
TEST(CliSignals, SigintAndSigtermStopMidFetchWithin200ms) {
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        LoopbackServer server;
        std::atomic<bool> dripping = false;
        server.Get("/forum-19-1.html", [&](const httplib::Request&, httplib::Response& response) {
            response.set_content_provider(1000, "text/html", [&](std::size_t, std::size_t, httplib::DataSink& sink) {
                dripping = true;
                // Ends the body once the server is stopping, instead of sleeping on through the
                // rest of it.
                if (server.stopping()) return false;
                std::this_thread::sleep_for(20ms);
                return sink.write("<", 1);
            });
        });
        TempDir dir;
        std::string config = ConfigFor(dir, server);
        std::vector<std::string> args = {LUMORA_CLI_PATH, "watch", "1", "--config", config};
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        pid_t child = 0;
        ASSERT_EQ(posix_spawn(&child, LUMORA_CLI_PATH, nullptr, nullptr, argv.data(), environ), 0);
        for (auto deadline = std::chrono::steady_clock::now() + 10s;
             !dripping && std::chrono::steady_clock::now() < deadline;)
            std::this_thread::sleep_for(1ms);
        ASSERT_TRUE(dripping);

        auto before = std::chrono::steady_clock::now();
        kill(child, signal);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_LT(std::chrono::steady_clock::now() - before, kStopBound);
        // Rules out death by the signal itself: the program must catch it and return normally.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

// A board page of 35 posts, then from the second read on one more (id 36), new to the run.
void ServeOneNewPostFromTheSecondRead(LoopbackServer& server) {
    // The counter sits behind a shared_ptr because the handler is called after this function has
    // returned. The first read starts posts at id 1 and every later read at id 2.
    auto served = std::make_shared<std::atomic<int>>(0);
    std::string base = server.base();
    server.Get("/forum-19-1.html", [served, base](const httplib::Request&, httplib::Response& response) {
        response.set_content(test::ForumPage(Site::ZhuanKeBa, base, 35, ++*served == 1 ? 1 : 2), "text/html");
    });
}

// The exec command writes to stdout and to stderr, then exits with 3. Both lines must appear on
// the program's stderr after the slot and "exec:". The failure is reported with the post's link
// and exit status. Stdout still holds only the 70 JSON rows, and the run still exits with 0.
TEST(CliWatch, APushCommandsOutputAndFailureGoToStderrAndTheRowsStayJson) {
    LoopbackServer server;
    ServeOneNewPostFromTheSecondRead(server);
    TempDir dir;
    CliRun run = RunArgs({"watch", "1", "--cycles", "2", "--interval", "0", "--exec",
                          "echo \"pushed $LUMORA_SLOT\"; echo oops >&2; exit 3", "--config", ConfigFor(dir, server)});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(JsonLines(run.out).size(), 70u);
    for (const std::string& line :
         {std::string("lumora-cli: slot 1: exec: pushed 1\n"), std::string("lumora-cli: slot 1: exec: oops\n"),
          "lumora-cli: slot 1: " + server.base() + "/thread-36-1-1.html: push failed: exit status 3\n"})
        EXPECT_NE(run.err.find(line), std::string::npos) << line << run.err;
}

// The real program with stdout and stderr where the test wants them.
pid_t SpawnCli(std::vector<std::string> args, int outFd, const std::string& errFile) {
    // argv[0] is the program path, and the vector ends in nullptr as posix_spawn requires. A
    // negative outFd leaves stdout inherited, while stderr is always opened fresh on errFile. The
    // function returns -1 when the spawn fails.
    args.insert(args.begin(), LUMORA_CLI_PATH);
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outFd >= 0) posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = -1;
    if (posix_spawn(&child, LUMORA_CLI_PATH, &actions, nullptr, argv.data(), environ) != 0) child = -1;
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

// Gives an empty string when the file cannot be opened, which the polling loop below reads as not
// written yet.
std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The hook writes its shell's pid, which the test uses as the hook's process group, then runs two
// sleeps, one in the background. After both cycles the run is waiting on a shell with a child. The
// signal must end the run with status 0 within a second, with no process of that group left alive,
// and stderr must report the post as not pushed.
TEST(CliSignals, AStopSignalDuringThePushesEndsTheRunAndEveryPushGroupWithinASecond) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        LoopbackServer server;
        ServeOneNewPostFromTheSecondRead(server);
        TempDir dir;
        const auto pids = dir.path() / "pids";
        const auto errFile = (dir.path() / "err").string();
        // Both cycles done, the run waits for its push: a shell with a child.
        const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
        pid_t child =
            SpawnCli({"watch", "1", "--cycles", "2", "--interval", "0", "--exec",
                      "echo $$ >> '" + pids.string() + "'; sleep 30 & sleep 30", "--config", ConfigFor(dir, server)},
                     devNull, errFile);
        close(devNull);
        ASSERT_GT(child, 0);
        // Polls for up to 10 s until the hook has written its pid.
        for (auto deadline = std::chrono::steady_clock::now() + 10s;
             ReadAll(pids).empty() && std::chrono::steady_clock::now() < deadline;)
            std::this_thread::sleep_for(1ms);
        const pid_t group = std::atoi(ReadAll(pids).c_str());
        ASSERT_GT(group, 0);

        auto before = std::chrono::steady_clock::now();
        kill(child, signal);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        // SIGKILL takes a moment to land; the second is the bound.
        while (test::GroupHasLiveProcess(group) && std::chrono::steady_clock::now() - before < 1s)
            std::this_thread::sleep_for(1ms);
        EXPECT_FALSE(test::GroupHasLiveProcess(group)) << "hook group " << group << " left running";
        EXPECT_NE(ReadAll(errFile).find("/thread-36-1-1.html: not pushed: the program stopped while it ran"),
                  std::string::npos)
            << ReadAll(errFile);
    }
}

// Acts as a reader that takes one line and leaves. The child must then exit normally with status 0
// rather than being ended by a signal such as SIGPIPE.
TEST(CliSignals, AReaderThatGoesAwayEndsTheRunCleanly) {
    LoopbackServer server;
    std::string base = server.base();
    server.Get("/forum-19-1.html", [base](const httplib::Request&, httplib::Response& response) {
        response.set_content(test::ForumPage(Site::ZhuanKeBa, base, 35), "text/html");
    });
    TempDir dir;
    int fds[2];
    // Both ends are close-on-exec; the write end still reaches the child as its stdout through
    // dup2.
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    // As `lumora-cli watch 1 | head -1`.
    pid_t child = SpawnCli({"watch", "1", "--interval", "0", "--config", ConfigFor(dir, server)}, fds[1],
                           (dir.path() / "err").string());
    // Leaves the child as the only writer, so the read below sees end of file, rather than
    // blocking, if the child exits early.
    close(fds[1]);
    ASSERT_GT(child, 0);
    char byte = 0;
    while (read(fds[0], &byte, 1) == 1 && byte != '\n') {
    }
    // Fails if the pipe ended before a whole line came through.
    EXPECT_EQ(byte, '\n');
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace lumora

/*
 * Tests for opening the state store and locating its file. WrittenStore and
 * TheFileReadsAsAUserWouldSeeIt write through the store, close it, then query the file over a
 * separate read-only SQLite connection. The failure tests build bad files (plain text, a damaged
 * schema page, a foreign database, a newer schema version, a folder) and blocked folders. For
 * each, they expect no store, one message, and unchanged bytes. Other tests run two stores and a
 * HistoryReader on one file at once, kill a forked writer in mid-run to check what survives, and
 * check the precedence StateFile applies when choosing the path.
 */
#include "state/state_store.h"

#include <csignal>
#include <thread>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "state/history_reader.h"
#include "state/state_location.h"
#include "support/temp_files.h"
#include "state_support.h"

namespace lumora {
namespace {

using test::EnvGuard;
using test::FileBytes;
using test::Numbered;
using test::SqlRows;
using test::TempDir;

// A store with one cycle in it, closed (its log checkpointed into the file).
std::filesystem::path WrittenStore(const TempDir& dir, const std::string& name) {
    const auto file = dir.path() / name;
    auto opened = OpenStateStore(file);
    const std::vector<SeenPost> parsed{Numbered(101)};
    // The opened store goes out of scope when the helper returns, so it is closed before any
    // caller reads the file.
    opened.store->RecordBoardCycle({test::TestBoard(), parsed, {}}, test::TestEpoch());
    return file;
}

TEST(StoreOpen, TheFileReadsAsAUserWouldSeeIt) {
    TempDir dir;
    const auto file = dir.path() / "deep" / "folder" / "lumora.db";  // the folder is created
    {
        // Scoped so the store is closed before SqlRows opens its own read-only connection on the
        // file.
        auto opened = OpenStateStore(file);
        ASSERT_TRUE(opened.store) << opened.message;
        const std::vector<SeenPost> parsed{Numbered(101)};
        // GBK 京东红包活动, 分类, 作者
        const std::vector<KeptPost> kept{{"thread-101", "\xB7\xD6\xC0\xE0",
                                          "\xBE\xA9\xB6\xAB\xBA\xEC\xB0\xFC\xBB\xEE\xB6\xAF", "\xD7\xF7\xD5\xDF",
                                          "http://127.0.0.1/thread-101-1-1.html"}};
        // TestBoard(3) puts slot 3 on the board; it must come back as the slot column of both
        // boards and history.
        opened.store->RecordBoardCycle({test::TestBoard(3), parsed, kept}, test::TestEpoch());
    }
    // Schema version 1 is the value that the newer-schema case later exceeds with 2.
    EXPECT_EQ(SqlRows(file, "PRAGMA user_version"), std::vector<std::string>{"1"});
    EXPECT_EQ(SqlRows(file, "PRAGMA journal_mode"), std::vector<std::string>{"wal"});
    // The fields written as GBK bytes are expected back as UTF-8 text. floor_number is 101 from
    // the one Numbered(101) post, and deepest_page is 1 from its default page.
    EXPECT_EQ(SqlRows(file, "SELECT site, address, slot, first_watched, floor_number, deepest_page FROM boards"),
              std::vector<std::string>{"赚客吧|http://127.0.0.1/forum-8-1.html|3|1796083200|101|1"});
    EXPECT_EQ(SqlRows(file, "SELECT identity, number, first_seen FROM board_posts"),
              std::vector<std::string>{"thread-101|101|1796083200"});
    EXPECT_EQ(SqlRows(file, "SELECT slot, category, title, author, link, first_seen FROM history"),
              std::vector<std::string>{"3|分类|京东红包活动|作者|http://127.0.0.1/thread-101-1-1.html|1796083200"});
}

TEST(StoreOpen, AnUnusableFileIsOneMessageAndStaysUntouched) {
    TempDir dir;
    const auto ours = WrittenStore(dir, "ours.db");
    struct Row {
        const char* name;
        std::function<std::filesystem::path()> make;
        const char* reason;
    };
    const Row rows[] = {
        {"not a database", [&] { return dir.Write("text.db", std::string(4096, 'x')); }, "not an SQLite database"},
        {"damaged",
         [&] {
             std::string bytes = FileBytes(ours);
             // SQLite's file header is the first 100 bytes, and the rest of the first page holds
             // the schema. Overwriting bytes 100 to 4095 leaves a valid header over an unreadable
             // schema. The size check keeps a short file from being indexed past its end.
             for (std::size_t i = 100; i < 4096 && i < bytes.size(); ++i) bytes[i] = '\xEE';  // the schema page
             return dir.Write("damaged.db", bytes);
         },
         "damaged"},
        {"another program's database",
         [&] {
             const auto file = dir.path() / "notes.db";
             // A plain connection creates a valid SQLite file that has none of the store's tables.
             test::SqlExec(file, "CREATE TABLE notes(text TEXT); INSERT INTO notes VALUES ('mine');");
             return file;
         },
         "another program's SQLite database"},
        {"a newer schema",
         [&] {
             const auto file = WrittenStore(dir, "newer.db");
             // Raises the version above the 1 that the store writes, on an otherwise intact store
             // file.
             test::SqlExec(file, "PRAGMA user_version = 2");
             return file;
         },
         "newer Lumora (schema version 2"},
        {"a folder in its place",
         [&] {
             // FileBytes reads a folder as its listing, so the before-and-after comparison also
             // covers this case.
             std::filesystem::create_directory(dir.path() / "folder.db");
             return dir.path() / "folder.db";
         },
         "a folder is in its place"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto file = row.make();
        // Captured before both the store and the reader try the file, so a change by either one
        // fails the final comparison.
        const std::string before = FileBytes(file);
        StateOpen opened = OpenStateStore(file);
        EXPECT_FALSE(opened.store);
        // The message must carry the path prefix, the case's own reason, and the closing phrase.
        EXPECT_NE(opened.message.find("state file " + file.string() + ": "), std::string::npos) << opened.message;
        EXPECT_NE(opened.message.find(row.reason), std::string::npos) << opened.message;
        EXPECT_NE(opened.message.find("this run keeps nothing"), std::string::npos) << opened.message;
        std::string readerMessage;
        // HistoryReader must refuse the same file and name its path in its own message.
        EXPECT_FALSE(HistoryReader::Open(file, readerMessage));
        EXPECT_NE(readerMessage.find(file.string()), std::string::npos) << readerMessage;
        EXPECT_EQ(FileBytes(file), before);
    }
}

TEST(StoreOpen, AFolderThatCannotBeMadeIsOneMessage) {
    TempDir dir;
    // A plain file stands where the store's parent folder would have to be, so creating that
    // folder fails.
    const auto blocker = dir.Write("plain-file", "x");
    StateOpen opened = OpenStateStore(blocker / "lumora.db");
    EXPECT_FALSE(opened.store);
    EXPECT_NE(opened.message.find("cannot create its folder"), std::string::npos) << opened.message;
    EXPECT_EQ(FileBytes(blocker), "x");
}

TEST(StoreOpen, AReadOnlyFolderIsOneMessageAndTheFileStaysUntouched) {
    // Root ignores directory permission bits, so the open would not fail here.
    if (geteuid() == 0) GTEST_SKIP() << "root writes into a read-only folder";
    TempDir dir;
    const auto file = WrittenStore(dir, "lumora.db");
    const std::string before = FileBytes(file);
    // Read and execute only: the existing file stays readable, but nothing new can be created in
    // the folder.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    StateOpen opened = OpenStateStore(file);
    // Restored straight after the open, before any expectation runs, so TempDir can still remove
    // the folder.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
    EXPECT_FALSE(opened.store);
    EXPECT_NE(opened.message.find("this run keeps nothing"), std::string::npos) << opened.message;
    EXPECT_EQ(FileBytes(file), before);
}

TEST(StoreOpen, TwoConnectionsShareOneFile) {
    TempDir dir;
    const auto file = dir.path() / "lumora.db";
    // Two stores on one file, named for two separate programs sharing it.
    auto window = OpenStateStore(file);
    auto cli = OpenStateStore(file);
    ASSERT_TRUE(window.store && cli.store);
    constexpr int kCycles = 40;
    auto writeCycles = [&](StateStore& store, int slot) {
        for (int cycle = 1; cycle <= kCycles; ++cycle) {
            const std::vector<SeenPost> parsed{Numbered(cycle)};
            const std::vector<KeptPost> kept{{"thread-" + std::to_string(cycle), "", "post", "", "link"}};
            auto outcome = store.RecordBoardCycle({test::TestBoard(slot), parsed, kept}, test::TestEpoch());
            // An ASSERT inside the lambda only returns from the lambda, so the thread stops
            // writing but the test keeps running.
            ASSERT_FALSE(outcome.error) << *outcome.error;
        }
    };
    std::string readerMessage;
    auto reader = HistoryReader::Open(file, readerMessage);
    ASSERT_TRUE(reader) << readerMessage;
    {
        std::jthread first([&] { writeCycles(*window.store, 1); });
        std::jthread second([&] {
            // A different slot and address keep the second writer's board apart. Each of the two
            // boards gets 40 kept posts, giving 80 history rows in total.
            BoardRef other = test::TestBoard(2);
            other.address = "http://127.0.0.1/forum-9-1.html";
            for (int cycle = 1; cycle <= kCycles; ++cycle) {
                const std::vector<SeenPost> parsed{Numbered(cycle)};
                const std::vector<KeptPost> kept{{"thread-" + std::to_string(cycle), "", "post", "", "link"}};
                ASSERT_FALSE(cli.store->RecordBoardCycle({other, parsed, kept}, test::TestEpoch()).error);
            }
        });
        // The reader reads while both write.
        for (int i = 0; i < 20; ++i) EXPECT_LE(reader->Search({.limit = 1000}).size(), 2u * kCycles);
    }
    // The jthreads joined at the end of the block above, so all 80 rows are written by now.
    EXPECT_EQ(reader->Search({.limit = 1000}).size(), 2u * kCycles);
    EXPECT_TRUE(window.store->SetChoice("keywords", "from the window"));
    // A choice written through one connection must be readable through the other.
    EXPECT_EQ(cli.store->Choice("keywords"), "from the window");
}

TEST(StoreOpen, AKilledWriterLosesAtMostTheCycleInFlight) {
    TempDir dir;
    const auto file = dir.path() / "lumora.db";
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    // The child writes cycles until it is killed. It reports a cycle's number over the pipe only
    // after RecordBoardCycle has returned without error.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        auto opened = OpenStateStore(file);
        if (!opened.store) _exit(1);
        for (std::int32_t cycle = 1;; ++cycle) {
            std::vector<SeenPost> parsed;
            // Cycle c holds posts c*100 to c*100+59, so the ranges never overlap. For example,
            // cycle 3 holds 300 to 359.
            for (int post = 0; post < 60; ++post) parsed.push_back(Numbered(cycle * 100 + post));
            const std::vector<KeptPost> kept{{"thread-" + std::to_string(cycle * 100), "", "post", "", "link"}};
            if (opened.store->RecordBoardCycle({test::TestBoard(), parsed, kept}, test::TestEpoch()).error) _exit(2);
            if (write(pipeFds[1], &cycle, sizeof cycle) != sizeof cycle) _exit(3);
        }
    }
    close(pipeFds[1]);
    std::int32_t committed = 0;
    // Each read overwrites committed, and the loop stops at the first value of 50 or more. If the
    // child exits, the pipe closes and the loop ends early, which the checks below catch.
    while (committed < 50 && read(pipeFds[0], &committed, sizeof committed) == sizeof committed) {
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(pipeFds[0]);
    // A kill signal is the expected end. The child's own _exit codes 1 to 3 mark failures instead.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended on its own: " << status;
    ASSERT_GE(committed, 50);

    auto opened = OpenStateStore(file);
    ASSERT_TRUE(opened.store) << opened.message;
    // The reopen must succeed after the crash. Resetting closes the store before the raw queries
    // run.
    opened.store.reset();
    EXPECT_EQ(SqlRows(file, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    const auto kept = SqlRows(file, "SELECT count(*) FROM history");
    ASSERT_EQ(kept.size(), 1u);
    // There is one kept post per cycle. A cycle committed after the last report may also be
    // present, so the count can exceed committed.
    EXPECT_GE(std::stoi(kept[0]), committed);
    const auto posts =
        SqlRows(file, "SELECT count(*) FROM board_posts WHERE number < " + std::to_string((committed + 1) * 100));
    EXPECT_EQ(posts, std::vector<std::string>{std::to_string(committed * 60)});
}

TEST(StateLocation, CommandLineThenSettingThenXdg) {
    TempDir dir;
    EnvGuard home("HOME", (dir.path() / "home").string());
    {
        EnvGuard xdg("XDG_STATE_HOME", (dir.path() / "xdg").string());
        EXPECT_EQ(StateFile(std::string("/x/cli.db"), std::string("/x/set.db")), "/x/cli.db");
        // "none" on the command line gives no file, even when a setting names one.
        EXPECT_EQ(StateFile(std::string("none"), std::string("/x/set.db")), std::nullopt);
        EXPECT_EQ(StateFile(std::nullopt, std::string("/x/set.db")), "/x/set.db");
        // An empty setting gives no file rather than falling back to the XDG default.
        EXPECT_EQ(StateFile(std::nullopt, std::string()), std::nullopt);
        EXPECT_EQ(StateFile(std::nullopt, std::nullopt), dir.path() / "xdg" / "lumora" / "lumora.db");
    }
    // With XDG_STATE_HOME guarded to no value, the path falls back to HOME's .local/state.
    EnvGuard xdg("XDG_STATE_HOME", std::nullopt);
    EXPECT_EQ(StateFile(std::nullopt, std::nullopt), dir.path() / "home" / ".local" / "state" / "lumora" / "lumora.db");
}

}  // namespace
}  // namespace lumora

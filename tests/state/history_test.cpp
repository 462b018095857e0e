/*
 * Tests HistoryReader, which opens the store's database file and searches the kept posts that
 * StateStore recorded. StoreWithHistory writes each post through its own board cycle at a time set
 * relative to the test epoch. Searches then check GBK title matching for terms of one, two and
 * more characters, ASCII case folding, literal % and quotes, and filters by slot, time, limit,
 * site and address, with results newest first. Other tests cover the first-seen time of a re-kept
 * post, an absent file, choices kept across reopenings, and the retry rule of pending pushes.
 */
#include "state/history_reader.h"

#include <gtest/gtest.h>

#include "core/charset.h"
#include "state/state_store.h"
#include "support/temp_files.h"
#include "state_support.h"

namespace lumora {
namespace {

using test::TempDir;

// One post to record: its board slot, thread number, UTF-8 title, and how many hours before the
// test epoch it was seen.
struct Kept {
    int slot;
    std::int64_t number;
    const char* title;  // UTF-8
    int hoursAgo;
};

// Each post is recorded by its own cycle at its own time, its board's first
// cycle included, so every one is in the history.
std::filesystem::path StoreWithHistory(const TempDir& dir, std::span<const Kept> posts) {
    const auto file = dir.path() / "lumora.db";
    auto opened = OpenStateStore(file);
    for (const auto& post : posts) {
        const std::string key = "thread-" + std::to_string(post.number);
        // The identity is "thread-N" with number N, read on page 1.
        const std::vector<SeenPost> parsed{{{key, post.number}, 1}};
        // Titles are stored as GBK, so the UTF-8 literal is converted first.
        const std::vector<KeptPost> kept{{key, "", Utf8ToGbk(post.title), "", "http://127.0.0.1/" + key + ".html"}};
        opened.store->RecordBoardCycle({test::TestBoard(post.slot), parsed, kept},
                                       test::TestEpoch() - std::chrono::hours(post.hoursAgo));
    }
    return file;
}

TEST(History, SearchesTitlesNewestFirstWithSlotAndSinceFilters) {
    // Posts 1 to 6 are seen 50, 30, 20, 10, 5 and 1 hours ago, so newest first always lists them
    // as 6 down to 1.
    const Kept posts[] = {
        {1, 1, "京东红包活动 满100减20", 50}, {1, 2, "支付宝红包 每日领取", 30}, {2, 3, "京东PLUS会员 红包雨", 20},
        {2, 4, "话费充值 九五折", 10},        {3, 5, "Steam 喜加一 免费领", 5},  {3, 6, "京东 红包", 1},
    };
    TempDir dir;
    const auto file = StoreWithHistory(dir, posts);
    std::string message;
    auto reader = HistoryReader::Open(file, message);
    ASSERT_TRUE(reader) << message;

    struct Row {
        const char* name;
        HistoryQuery query;
        std::vector<std::int64_t> numbers;  // expected, newest first
    };
    // Posts seen in the last 24 hours are 3 to 6; of those, only 3 and 6 contain the searched
    // term.
    const SystemTime dayAgo = test::TestEpoch() - std::chrono::hours(24);
    const Row rows[] = {
        {"everything", {}, {6, 5, 4, 3, 2, 1}},
        {"two characters scan the titles", {Utf8ToGbk("红包")}, {6, 3, 2, 1}},
        {"one character", {Utf8ToGbk("京")}, {6, 3, 1}},
        {"three characters or more use the index", {Utf8ToGbk("京东红包")}, {1}},
        {"a longer Chinese substring", {Utf8ToGbk("红包活动")}, {1}},
        {"ASCII case is ignored through the index", {"steam"}, {5}},
        {"ASCII case is ignored in a short search", {"pl"}, {3}},
        {"wildcards are plain text", {"100%"}, {}},
        {"quotes are plain text", {"\"x\""}, {}},
        {"one slot", {Utf8ToGbk("红包"), 2}, {3}},
        {"since a time", {Utf8ToGbk("红包"), std::nullopt, dayAgo}, {6, 3}},
        {"a limit", {{}, std::nullopt, std::nullopt, 2}, {6, 5}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::int64_t> numbers;
        for (const auto& entry : reader->Search(row.query)) {
            // The thread number is read back from the link, starting 7 characters past "thread-".
            numbers.push_back(std::stoll(entry.link.substr(entry.link.find("thread-") + 7)));
            // Every entry reports the test board's GBK site name and address, whichever slot it
            // was recorded under.
            EXPECT_EQ(entry.site, Utf8ToGbk("赚客吧"));
            EXPECT_EQ(entry.address, test::TestBoard().address);
        }
        EXPECT_EQ(numbers, row.numbers);
    }
    // The space is part of the searched substring, so only post 6, whose title has it, matches;
    // post 1 has the same characters without the space.
    const auto newest = reader->Search({Utf8ToGbk("京东 红包")});
    ASSERT_EQ(newest.size(), 1u);
    EXPECT_EQ(newest[0].slot, 3);
    EXPECT_EQ(newest[0].firstSeen, test::TestEpoch() - std::chrono::hours(1));
}

TEST(History, ABoardIsPickedByItsSiteAndAddress) {
    // One post on each of three boards: two share an address under different
    // layouts, two share a layout at different addresses; all recorded as slot 0.
    const BoardRef boards[] = {{Site::FuLiBa, "http://127.0.0.1/forum-8-1.html", 0},
                               {Site::ZhuanKeBa, "http://127.0.0.1/forum-8-1.html", 0},
                               {Site::FuLiBa, "http://127.0.0.1/forum-9-1.html", 0}};
    TempDir dir;
    const auto file = dir.path() / "lumora.db";
    {
        auto opened = OpenStateStore(file);
        for (std::size_t i = 0; i < std::size(boards); ++i) {
            const std::string key = "thread-" + std::to_string(i + 1);
            const std::vector<SeenPost> parsed{{{key, static_cast<std::int64_t>(i + 1)}, 1}};
            const std::vector<KeptPost> kept{{key, "", "title", "", key}};
            // Boards are recorded an hour apart, so newest first lists them in reverse order.
            opened.store->RecordBoardCycle({boards[i], parsed, kept}, test::TestEpoch() + std::chrono::hours(i));
        }
    }
    std::string message;
    auto reader = HistoryReader::Open(file, message);
    ASSERT_TRUE(reader) << message;
    struct Row {
        const char* name;
        std::optional<Site> site;
        std::optional<Text> address;
        std::vector<std::string> links;  // newest first
    };
    const Row rows[] = {
        {"site and address", Site::FuLiBa, "http://127.0.0.1/forum-8-1.html", {"thread-1"}},
        {"the same address under another layout", Site::ZhuanKeBa, "http://127.0.0.1/forum-8-1.html", {"thread-2"}},
        {"an address alone", std::nullopt, "http://127.0.0.1/forum-8-1.html", {"thread-2", "thread-1"}},
        {"a site alone", Site::FuLiBa, std::nullopt, {"thread-3", "thread-1"}},
        {"an address never watched", Site::FuLiBa, "http://127.0.0.1/forum-7-1.html", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        HistoryQuery query;
        query.site = row.site;
        query.address = row.address;
        std::vector<std::string> links;
        for (const auto& entry : reader->Search(query)) {
            links.push_back(entry.link);
            EXPECT_EQ(entry.slot, 0);
        }
        EXPECT_EQ(links, row.links);
    }
}

// The post is parsed at the epoch but kept only an hour later, and again two hours later with an
// edited title.
TEST(History, AKeptPostIsRecordedOnceWithTheTimeItWasFirstSeen) {
    TempDir dir;
    const auto file = dir.path() / "lumora.db";
    auto opened = OpenStateStore(file);
    const std::vector<SeenPost> parsed{{{"thread-7", 7}, 1}};
    const std::vector<KeptPost> none;
    opened.store->RecordBoardCycle({test::TestBoard(), parsed, none}, test::TestEpoch());
    // Kept later (the keywords widened), and again, with an edited title.
    const std::vector<KeptPost> kept{{"thread-7", "", "first title", "", "link"}};
    const std::vector<KeptPost> edited{{"thread-7", "", "edited title", "", "link"}};
    opened.store->RecordBoardCycle({test::TestBoard(), parsed, kept}, test::TestEpoch() + std::chrono::hours(1));
    opened.store->RecordBoardCycle({test::TestBoard(), parsed, edited}, test::TestEpoch() + std::chrono::hours(2));

    std::string message;
    auto entries = HistoryReader::Open(file, message)->Search({});
    ASSERT_EQ(entries.size(), 1u);
    // The first kept title stays; the edited title does not replace it.
    EXPECT_EQ(entries[0].title, "first title");
    // firstSeen is the cycle that first parsed the post, not the cycle that first kept it.
    EXPECT_EQ(entries[0].firstSeen, test::TestEpoch());
}

TEST(History, ANewStoreOrNoFileIsAnEmptyHistory) {
    TempDir dir;
    std::string message;
    // A missing file opens as a reader with no entries, and is not created by reading.
    auto absent = HistoryReader::Open(dir.path() / "absent.db", message);
    ASSERT_TRUE(absent);
    EXPECT_TRUE(absent->Search({}).empty());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "absent.db"));  // reading creates nothing
    // The store is opened and released at once, leaving a new file with nothing recorded.
    OpenStateStore(dir.path() / "new.db");
    auto fresh = HistoryReader::Open(dir.path() / "new.db", message);
    ASSERT_TRUE(fresh) << message;
    EXPECT_TRUE(fresh->Search({"abc"}).empty());
}

TEST(Choices, AreKeptAcrossRunsInGbk) {
    TempDir dir;
    const auto file = dir.path() / "lumora.db";
    const Text keywords = Utf8ToGbk("红包\r\n京东\r\n");
    {
        auto opened = OpenStateStore(file);
        // A choice never set reads as nullopt.
        EXPECT_EQ(opened.store->Choice("keywords"), std::nullopt);
        const std::pair<std::string, Text> choices[] = {
            {"keywords", keywords}, {"interval.3", "30"}, {"running", "1 4"}};
        EXPECT_TRUE(opened.store->SetChoices(choices));
        // SetChoice overwrites the "running" value set in the batch.
        EXPECT_TRUE(opened.store->SetChoice("running", "2"));
    }
    auto opened = OpenStateStore(file);
    EXPECT_EQ(opened.store->Choice("keywords"), keywords);
    EXPECT_EQ(opened.store->Choice("interval.3"), "30");
    EXPECT_EQ(opened.store->Choice("running"), "2");
    // Read back through SqlRows, the keywords column compares equal to the UTF-8 form of the text.
    EXPECT_EQ(test::SqlRows(file, "SELECT value FROM choices WHERE key = 'keywords'"),
              std::vector<std::string>{"红包\r\n京东\r\n"});
}

// One failure keeps a push pending with attempts 1, even after a restart; a second failure removes
// it, as does MarkPushDone.
TEST(PendingPushes, AFailedPushIsRetriedOnceThenDropped) {
    TempDir dir;
    const auto file = dir.path() / "lumora.db";
    std::int64_t first = 0, second = 0;
    {
        auto opened = OpenStateStore(file);
        StateStore& store = *opened.store;
        const KeptPost red{"thread-1", "", Utf8ToGbk("红包"), "", "l1"};
        // AddPendingPush returns an optional id; value() throws if the push was not added.
        first = store.AddPendingPush(test::TestBoard(2), red, test::TestEpoch()).value();
        second = store.AddPendingPush(test::TestBoard(2), {"thread-2", "", "two", "", "l2"}, test::TestEpoch()).value();
        store.MarkPushFailed(first, test::TestEpoch());
    }
    auto opened = OpenStateStore(file);  // the next start
    StateStore& store = *opened.store;
    auto pending = store.PendingPushes();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].id, first);
    EXPECT_EQ(pending[0].attempts, 1);
    EXPECT_EQ(pending[0].title, Utf8ToGbk("红包"));
    EXPECT_EQ(pending[0].slot, 2);
    EXPECT_EQ(pending[0].queuedAt, test::TestEpoch());
    store.MarkPushFailed(first, test::TestEpoch());
    store.MarkPushDone(second);
    EXPECT_TRUE(store.PendingPushes().empty());
}

}  // namespace
}  // namespace lumora

/*
 * Tests StateStore::RecordBoardCycle, which records the posts parsed from one board in one cycle
 * and reports for each post whether it is new on that board. Each Case runs its Steps against one
 * database file in a temporary directory with a simulated clock. A step can reopen the store to
 * stand for a restart, or move the clock forward so that age limits prune older posts. New posts
 * are compared as sets of identity keys. The last two tests check that boards are kept apart, that
 * an identity seen twice in one cycle is one post, and that kept new posts queue pushes.
 */
#include "state/state_store.h"

#include <set>

#include <gtest/gtest.h>

#include "support/temp_files.h"
#include "state_support.h"

namespace lumora {
namespace {

using test::Numbered;
using test::Plain;
using test::TempDir;

// One board cycle: the posts parsed in page order and the identity keys expected to be reported
// new.
struct Step {
    std::vector<SeenPost> parsed;
    std::set<std::string> expectNew;     // identity keys
    std::vector<std::string> kept = {};  // identity keys the keywords kept; empty: none
    bool reopen = false;                 // close the store and open it again first (the program was closed)
    // Hours added to the clock before this step, on top of the 10 seconds every step adds.
    int hoursLater = 0;
};

struct Case {
    const char* name;
    std::vector<Step> steps;
    StoreLimits limits = {};
};

// Only maxAge and pruneEvery differ from the default StoreLimits.
StoreLimits AgeLimit(int hours) {
    StoreLimits limits;
    limits.maxAge = std::chrono::hours(hours);
    limits.pruneEvery = std::chrono::seconds(0);
    return limits;
}

StoreLimits CountLimit(std::int64_t posts) {
    StoreLimits limits;
    limits.maxPostsPerBoard = posts;
    limits.pruneEvery = std::chrono::seconds(0);
    return limits;
}

TEST(BoardCycle, NewMeansNewOnTheBoard) {
    // Worked example for the age case with a 2-hour limit: 101 is seen silently, then 102 is new
    // an hour later, then 103 is new after three more hours. By then 101 and 102 are older than 2
    // hours and pruned. After a reopen, 101 and 102 are shown again and are not new, because the
    // floor has risen past their numbers.
    const Case cases[] = {
        {"the first cycle is silent", {{{Numbered(103), Numbered(102), Numbered(101)}, {}}}},
        {"a failed first fetch does not start the board",
         {{{}, {}}, {{Numbered(102), Numbered(101)}, {}}, {{Numbered(103), Numbered(102)}, {"thread-103"}}}},
        {"a post between cycles is new",
         {{{Numbered(102), Numbered(101)}, {}}, {{Numbered(103), Numbered(102), Numbered(101)}, {"thread-103"}}}},
        {"a post while the program was closed is new after the restart",
         {{{Numbered(102), Numbered(101)}, {}},
          {{Numbered(104), Numbered(102), Numbered(101)}, {"thread-104"}, {}, true, 5}}},
        {"a thread bumped to page 1 by a reply is not new",
         {{{Numbered(110), Numbered(109)}, {}}, {{Numbered(50), Numbered(110), Numbered(109)}, {}}}},
        {"keywords narrowed and widened make nothing new",
         {{{Numbered(102), Numbered(101)}, {}, {"thread-102", "thread-101"}},
          {{Numbered(103), Numbered(102), Numbered(101)}, {"thread-103"}, {"thread-101"}},
          {{Numbered(103), Numbered(102), Numbered(101)}, {}, {"thread-103", "thread-102", "thread-101"}}}},
        {"numbered posts first read on deeper pages are not new",
         {{{Numbered(110), Numbered(109)}, {}},
          {{Numbered(110), Numbered(109), Numbered(80, 2), Numbered(79, 2)}, {}},
          {{Numbered(111), Numbered(110), Numbered(109), Numbered(80, 2)}, {"thread-111"}}}},
        {"number-less posts first read on deeper pages are not new",
         {{{Plain("b"), Plain("a")}, {}},
          {{Plain("b"), Plain("a"), Plain("old-1", 2), Plain("old-2", 2)}, {}},
          {{Plain("c"), Plain("b"), Plain("a", 2), Plain("older", 3)}, {"c"}},
          {{Plain("d", 2), Plain("c"), Plain("b")}, {"d"}}}},
        {"an edited title is the same post",
         {{{Numbered(102), Numbered(101)}, {}, {"thread-102"}}, {{Numbered(102), Numbered(101)}, {}, {"thread-102"}}}},
        {"pruning by age raises the floor, so a pruned post never turns new",
         {{{Numbered(101)}, {}},
          {{Numbered(102), Numbered(101)}, {"thread-102"}, {}, false, 1},
          {{Numbered(103)}, {"thread-103"}, {}, false, 3},
          {{Numbered(103), Numbered(102), Numbered(101)}, {}, {}, true, 1}},
         AgeLimit(2)},
        {"pruning by count raises the floor too",
         {{{Numbered(101)}, {}},
          {{Numbered(102)}, {"thread-102"}, {}, false, 2},
          {{Numbered(104), Numbered(103)}, {"thread-104", "thread-103"}, {}, false, 2},
          {{Numbered(102)}, {}, {}, false, 2}},
         CountLimit(2)},
        {"a pruned number-less post shown again counts as new once more",
         {{{Plain("a")}, {}}, {{Plain("b")}, {"b"}, {}, false, 3}, {{Plain("a"), Plain("b")}, {"a"}, {}, false, 1}},
         AgeLimit(2)},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const auto file = dir.path() / "lumora.db";
        // A null store means opening failed, and message says why.
        auto opened = OpenStateStore(file, row.limits);
        ASSERT_TRUE(opened.store) << opened.message;
        SystemTime now = test::TestEpoch();
        int stepNumber = 0;
        for (const auto& step : row.steps) {
            SCOPED_TRACE("step " + std::to_string(++stepNumber));
            // Each step adds 10 seconds even when hoursLater is 0, so no two cycles share a time.
            now += std::chrono::hours(step.hoursLater) + std::chrono::seconds(10);
            if (step.reopen) {
                // The old store is released first, so it has closed the file before the same file
                // is opened again.
                opened.store.reset();
                opened = OpenStateStore(file, row.limits);
                ASSERT_TRUE(opened.store) << opened.message;
            }
            // Titles include the step number, so a kept post seen again carries a different title
            // each step, as an edited post would.
            std::vector<KeptPost> kept;
            for (const auto& key : step.kept)
                kept.push_back({key, "\xBB\xEE\xB6\xAF", "title of " + key + " at step " + std::to_string(stepNumber),
                                "\xD7\xF7\xD5\xDF", "http://127.0.0.1/" + key + ".html"});  // GBK 活动, 作者
            CycleOutcome outcome = opened.store->RecordBoardCycle({test::TestBoard(), step.parsed, kept}, now);
            ASSERT_FALSE(outcome.error) << *outcome.error;
            // isNew runs parallel to parsed, one flag per parsed post including duplicates.
            ASSERT_EQ(outcome.isNew.size(), step.parsed.size());
            std::set<std::string> isNew;
            for (std::size_t i = 0; i < step.parsed.size(); ++i)
                if (outcome.isNew[i]) isNew.insert(step.parsed[i].identity.key);
            EXPECT_EQ(isNew, step.expectNew);
        }
    }
}

TEST(BoardCycle, BoardsAreApartAndOneIdentityTwiceIsOnePost) {
    TempDir dir;
    auto opened = OpenStateStore(dir.path() / "lumora.db");
    ASSERT_TRUE(opened.store) << opened.message;
    StateStore& store = *opened.store;
    const BoardRef first = test::TestBoard(1);
    // This board differs from the first in site, address and slot.
    const BoardRef other{Site::FuLiBa, "http://127.0.0.1/forum-2-1.html", 6};
    const std::vector<SeenPost> start{Numbered(10)};
    EXPECT_TRUE(store.RecordBoardCycle({first, start, {}}, test::TestEpoch()).firstCycle);
    EXPECT_TRUE(store.RecordBoardCycle({other, start, {}}, test::TestEpoch()).firstCycle);

    // The same thread on the next page (a reply moved it while paging) is reported once.
    const std::vector<SeenPost> twice{Numbered(11), Numbered(11, 2), Numbered(10)};
    CycleOutcome outcome = store.RecordBoardCycle({first, twice, {}}, test::TestEpoch());
    EXPECT_FALSE(outcome.firstCycle);
    EXPECT_EQ(outcome.isNew, (std::vector<bool>{true, false, false}));
    // Thread 11 seen on the first board says nothing about the second.
    EXPECT_EQ(store.RecordBoardCycle({other, twice, {}}, test::TestEpoch()).isNew,
              (std::vector<bool>{true, false, false}));
}

// Kept posts that are new in a cycle queue a push in that same cycle; a kept post that is already
// known queues nothing.
TEST(BoardCycle, NewKeptPostsQueuePushesInTheSameCycle) {
    TempDir dir;
    auto opened = OpenStateStore(dir.path() / "lumora.db");
    ASSERT_TRUE(opened.store) << opened.message;
    StateStore& store = *opened.store;
    const std::vector<SeenPost> first{Numbered(101)};
    const std::vector<KeptPost> keptFirst{{"thread-101", "", "old", "", "http://127.0.0.1/thread-101.html"}};
    // Every cycle here passes true as its fourth value, after the kept posts.
    store.RecordBoardCycle({test::TestBoard(), first, keptFirst, true}, test::TestEpoch());
    EXPECT_TRUE(store.PendingPushes().empty());  // the silent first cycle pushes nothing

    const std::vector<SeenPost> second{Numbered(103), Numbered(102), Numbered(101)};
    const std::vector<KeptPost> keptSecond{{"thread-103", "", "kept and new", "", "http://127.0.0.1/thread-103.html"},
                                           {"thread-101", "", "old", "", "http://127.0.0.1/thread-101.html"}};
    store.RecordBoardCycle({test::TestBoard(), second, keptSecond, true}, test::TestEpoch());
    auto pushes = store.PendingPushes();
    ASSERT_EQ(pushes.size(), 1u);
    EXPECT_EQ(pushes[0].title, "kept and new");
    // The push carries the board's slot, 1 for test::TestBoard().
    EXPECT_EQ(pushes[0].slot, 1);
}

}  // namespace
}  // namespace lumora

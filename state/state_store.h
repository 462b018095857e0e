#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "state/state_types.h"

namespace lumora {

namespace detail {
class Database;
struct StoreStatements;
}  // namespace detail

/// What the store keeps per board before the oldest seen posts are pruned.
struct StoreLimits {
    std::chrono::seconds maxAge = std::chrono::hours(24 * 90);  // since a post was last seen
    std::int64_t maxPostsPerBoard = 50'000;                     // seen posts, and history entries
    std::chrono::seconds pruneEvery = std::chrono::hours(1);    // per board, checked in its cycles
};

/// One monitor cycle of one board, as the store records it.
struct BoardCycle {
    BoardRef board;
    std::span<const SeenPost> parsed;  // every post parsed on every page fetched
    std::span<const KeptPost> kept;    // the posts the keywords kept; each names a parsed identity
    bool queuePushes = false;          // also queue a push for every kept post that is new
};

/// Which parsed posts are new on their board.
struct CycleOutcome {
    std::vector<bool> isNew;            // parallel to BoardCycle::parsed
    std::vector<std::int64_t> pushIds;  // parallel to BoardCycle::kept: the push queued for it, 0 for none
    bool firstCycle = false;            // the board's first recorded cycle: nothing is new
    std::optional<std::string> error;   // UTF-8; set when nothing was recorded: newness unknown, isNew all false
};

/// The store's owner: one SQLite connection guarded by one mutex. Every public
/// function may be called from any thread and is one transaction; they wait
/// for each other, and for another process's write up to a busy timeout of a
/// few seconds, so the window's thread should leave cycle writes to workers.
///
/// New means new on the board. Every parsed post is kept by identity. A post
/// is new when its board has recorded a cycle before, its identity was never
/// seen on the board, and
/// - where the identity has a number: the number is above the board's floor,
///   the highest number of the board's first cycle (raised by pruning);
/// - where it has none: it sits on a page no deeper than the board was read
///   before this cycle (pages read for the first time hold old posts).
/// A board's first cycle with any parsed post is silent. Keywords do not
/// matter, nor titles: an edited title keeps its identity.
///
/// Pruning, per board at most once per pruneEvery: seen posts not seen for
/// maxAge, then the least recently seen beyond maxPostsPerBoard, go; the floor
/// is raised to the highest number pruned, so a numbered post never turns new
/// again. A number-less post is forgotten when pruned: should its board show
/// it again on a page no deeper than the board was read before, it counts as
/// new once more. Posts still on the board are seen every cycle and never age
/// out. History keeps the newest maxPostsPerBoard kept posts per board.
class StateStore {
public:
    /// Use OpenStateStore.
    StateStore(std::unique_ptr<detail::Database> db, StoreLimits limits);
    ~StateStore();
    StateStore(const StateStore&) = delete;
    StateStore& operator=(const StateStore&) = delete;

    /// Records one cycle of one board in one transaction: the parsed posts by
    /// identity, the kept posts into the history (once per identity, with the
    /// time the post was first seen), and tells which parsed posts are new.
    /// Any thread, usually the board's worker.
    CycleOutcome RecordBoardCycle(const BoardCycle& cycle, SystemTime now);

    /// Restored choices of the window: keywords in force, offered keywords,
    /// each slot's interval text, the running monitors. Keys are ASCII
    /// ("keywords", "interval.3", …); values GBK. Any thread.
    std::optional<Text> Choice(std::string_view key);
    /// Sets several choices in one transaction; false when it failed. Any thread.
    bool SetChoices(std::span<const std::pair<std::string, Text>> choices);
    bool SetChoice(const std::string& key, const Text& value);

    /// Queues a push for a kept post; its id, or nullopt on failure. Any thread.
    std::optional<std::int64_t> AddPendingPush(const BoardRef& board, const KeptPost& post, SystemTime now);
    /// Pushes still owed, oldest first: those never tried and those that failed
    /// fewer than kPushAttempts times. Any thread.
    std::vector<PendingPush> PendingPushes();
    static constexpr int kPushAttempts = 2;  // a failed push is retried once, at the next start
    /// A push delivered: forgotten. Any thread.
    void MarkPushDone(std::int64_t id);
    /// A push that failed: one more attempt counted. Any thread.
    void MarkPushFailed(std::int64_t id, SystemTime now);

private:
    struct BoardState;
    BoardState EnsureBoard(const BoardRef& board, std::int64_t now, bool create);
    void Prune(BoardState& board, std::int64_t now);

    std::mutex m_mutex;
    std::unique_ptr<detail::Database> m_db;
    std::unique_ptr<detail::StoreStatements> m_statements;
    StoreLimits m_limits;
};

/// An opened store, or the one message saying why there is none.
struct StateOpen {
    std::unique_ptr<StateStore> store;
    std::string message;  // UTF-8, empty when the store opened
};

/// Opens or creates the store at file (creating its folder). A file that
/// cannot be used (a folder in its place, an unwritable folder, a file that is
/// not a database, another program's database, a newer schema) gives a
/// message and no store; the caller runs on without keeping anything. The
/// user's file is never deleted or rewritten. Any thread.
StateOpen OpenStateStore(const std::filesystem::path& file, StoreLimits limits = {});

}  // namespace lumora

/*
 * Records one cycle of a board in a single transaction. It finds or creates the board's row and
 * stores the posts it has not seen. It marks which of them are new, adds the kept posts to the
 * history, queues pushes for kept posts that are new, and prunes at intervals. The board's first
 * cycle marks nothing new. On an SQLite failure the outcome carries the error and no verdicts.
 */
#include <algorithm>

#include "state/sqlite_db.h"
#include "state/state_store.h"
#include "state/store_statements.h"

// The cycle's side of StateStore: which parsed posts are new, the history,
// pruning. The rules are stated in state_store.h.

namespace lumora {

using detail::StoredText;

namespace {

// last_seen is refreshed only when this old, so a board shown every ten
// seconds costs a write per post per hour, not per cycle.
constexpr std::int64_t kTouchAfterSeconds = 3600;

}  // namespace

// A board's row as read or just inserted. An id of 0 means there is no row. floor is the highest
// post number taken as old, deepestPage is the deepest list page any earlier cycle parsed, and
// created marks a row this call inserted.
struct StateStore::BoardState {
    std::int64_t id = 0;
    std::optional<std::int64_t> floor;
    std::int64_t deepestPage = 0;
    std::int64_t prunedAt = 0;
    bool created = false;
};

// Looks the board up by site name and stored address. When it is absent and create is set, it
// inserts the board with no floor and depth 0, takes the new id from the insert's result row, and
// counts pruning from now.
StateStore::BoardState StateStore::EnsureBoard(const BoardRef& board, std::int64_t now, bool create) {
    auto& select = m_statements->boardSelect;
    const std::string address = StoredText(board.address);
    select.Bind(1, SiteName(board.site)).Bind(2, address);
    BoardState state;
    if (select.Step()) {
        state.id = select.Int(0);
        state.floor = select.OptionalInt(1);
        state.deepestPage = select.Int(2);
        state.prunedAt = select.Int(3);
        select.Reset();
        return state;
    }
    select.Reset();
    if (!create) return state;
    auto& insert = m_statements->boardInsert;
    insert.Bind(1, SiteName(board.site))
        .Bind(2, address)
        .Bind(3, std::int64_t{board.slot})
        .Bind(4, now)
        .Bind(5, std::optional<std::int64_t>())
        .Bind(6, std::int64_t{0})
        .Bind(7, now);
    insert.Step();
    state.id = insert.Int(0);
    state.prunedAt = now;
    state.created = true;
    insert.Reset();
    return state;
}

// Deletes posts past the age limit, then those beyond the per-board cap, and trims the history to
// the cap. Before each deletion its floor query's highest number may raise the floor, so pruning
// here can never lower it.
void StateStore::Prune(BoardState& board, std::int64_t now) {
    auto raiseFloor = [&](detail::Statement& highest) {
        if (highest.Step()) {
            // Example: floor 120 and a pruned highest of 150 give 150; no floor gives 150; a
            // pruned highest of 90 leaves 120.
            if (auto pruned = highest.OptionalInt(0)) board.floor = std::max(board.floor.value_or(*pruned), *pruned);
        }
        highest.Reset();
    };
    const std::int64_t oldest = now - m_limits.maxAge.count();
    raiseFloor(m_statements->ageFloor.Bind(1, board.id).Bind(2, oldest));
    m_statements->ageDelete.Bind(1, board.id).Bind(2, oldest).Run();
    raiseFloor(m_statements->capFloor.Bind(1, board.id).Bind(2, m_limits.maxPostsPerBoard));
    m_statements->capDelete.Bind(1, board.id).Bind(2, m_limits.maxPostsPerBoard).Run();
    m_statements->historyCap.Bind(1, board.id).Bind(2, m_limits.maxPostsPerBoard).Run();
    board.prunedAt = now;
}

CycleOutcome StateStore::RecordBoardCycle(const BoardCycle& cycle, SystemTime time) {
    CycleOutcome outcome;
    outcome.isNew.assign(cycle.parsed.size(), false);
    const std::int64_t now = detail::UtcSeconds(time);
    std::lock_guard lock(m_mutex);
    try {
        detail::Transaction transaction(*m_db);
        // A cycle that parsed nothing (a failed fetch) does not start a board:
        // its first real cycle must still be the silent one.
        BoardState board = EnsureBoard(cycle.board, now, !cycle.parsed.empty());
        // An id of 0 is an empty cycle of a board never stored, so nothing is recorded.
        if (board.id == 0) return outcome;
        outcome.firstCycle = board.created;

        std::int64_t deepest = board.deepestPage;
        std::optional<std::int64_t> highest;
        std::vector<std::string> newKeys;
        auto& select = m_statements->postSelect;
        for (std::size_t i = 0; i < cycle.parsed.size(); ++i) {
            const SeenPost& post = cycle.parsed[i];
            const std::string key = StoredText(post.identity.key);
            const auto number = post.identity.number;
            if (number) highest = std::max(highest.value_or(*number), *number);
            deepest = std::max<std::int64_t>(deepest, post.page);
            select.Bind(1, board.id).Bind(2, key);
            if (select.Step()) {
                const std::int64_t lastSeen = select.Int(0);
                select.Reset();
                // A post seen again only refreshes last_seen: last seen at 1000 and now 4000
                // writes nothing, while now 4600 writes.
                if (now - lastSeen >= kTouchAfterSeconds)
                    m_statements->postTouch.Bind(1, now).Bind(2, board.id).Bind(3, key).Run();
                continue;
            }
            select.Reset();
            m_statements->postInsert.Bind(1, board.id).Bind(2, key).Bind(3, number).Bind(4, now).Bind(5, now).Run();
            // On the board's first cycle every post is stored but none is reported new.
            if (board.created) continue;
            // Example: with floor 500, a post numbered 501 is new and 480 is not. With no number
            // or no floor, a post on page 2 is new only if an earlier cycle reached page 2 or
            // deeper.
            const bool isNew = number && board.floor ? *number > *board.floor : post.page <= board.deepestPage;
            // The same identity twice in one cycle is one post: the second is already seen.
            outcome.isNew[i] = isNew;
            if (isNew) newKeys.push_back(post.identity.key);
        }

        for (const KeptPost& kept : cycle.kept) {
            const std::string key = StoredText(kept.identityKey);
            m_statements->historyInsert.Bind(1, board.id)
                .Bind(2, key)
                .Bind(3, std::int64_t{cycle.board.slot})
                .Bind(4, StoredText(kept.category))
                .Bind(5, StoredText(kept.title))
                .Bind(6, StoredText(kept.author))
                .Bind(7, StoredText(kept.link))
                .Bind(8, now)
                .Run();
        }
        // pushIds lines up with cycle.kept and holds 0 where nothing was pushed. Only kept posts
        // whose identity this cycle found new are pushed.
        if (cycle.queuePushes) {
            outcome.pushIds.assign(cycle.kept.size(), 0);
            for (std::size_t i = 0; i < cycle.kept.size(); ++i) {
                const KeptPost& kept = cycle.kept[i];
                if (std::find(newKeys.begin(), newKeys.end(), kept.identityKey) == newKeys.end()) continue;
                auto& insert = m_statements->pushInsert;
                insert.Bind(1, SiteName(cycle.board.site))
                    .Bind(2, StoredText(cycle.board.address))
                    .Bind(3, std::int64_t{cycle.board.slot})
                    .Bind(4, StoredText(kept.category))
                    .Bind(5, StoredText(kept.title))
                    .Bind(6, StoredText(kept.author))
                    .Bind(7, StoredText(kept.link))
                    .Bind(8, now);
                if (insert.Step()) outcome.pushIds[i] = insert.Int(0);
                insert.Reset();
            }
        }

        // The floor is the highest number of the first cycle that had numbers.
        if (!board.floor) board.floor = highest;
        // Later cycles judge posts that have no number by this deepest page.
        board.deepestPage = deepest;
        // Pruning runs once pruneEvery seconds have passed since the last pruning; a new board
        // counts from its creation.
        if (now - board.prunedAt >= m_limits.pruneEvery.count()) Prune(board, now);
        m_statements->boardUpdate.Bind(1, std::int64_t{cycle.board.slot})
            .Bind(2, board.floor)
            .Bind(3, board.deepestPage)
            .Bind(4, board.prunedAt)
            .Bind(5, board.id)
            .Run();
        transaction.Commit();
    } catch (const detail::SqliteError& failure) {
        // Verdicts made before the failure are dropped, so a failed cycle reports nothing new and
        // no pushes.
        outcome.isNew.assign(cycle.parsed.size(), false);
        outcome.pushIds.clear();
        outcome.firstCycle = false;
        outcome.error = std::string("state file: ") + failure.what();
    }
    return outcome;
}

}  // namespace lumora

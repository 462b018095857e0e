/*
 * Implements StateStore over one SQLite connection. StoreStatements prepares every statement once,
 * and each shown member takes m_mutex (SetChoice through SetChoices), then binds, steps and resets
 * those statements. SQLite failures do not escape these members; they turn into nullopt, false, a
 * shorter list, or nothing. OpenStateStore builds a store only after the file has passed the
 * schema checks, in the order they need: connection setup, refusal of foreign or newer files,
 * write-ahead logging, then migration.
 */
#include "state/state_store.h"

#include <system_error>

#include <sqlite3.h>

#include "state/schema.h"
#include "state/store_statements.h"

namespace lumora {

namespace detail {

// historyInsert takes first_seen from the post's board_posts row when there is one, else from ?8,
// and DO NOTHING keeps only the first entry per identity. The cap statements skip the newest ?2
// rows with LIMIT -1 OFFSET ?2: with a limit of 50,000 and 50,003 rows, the three least recently
// seen are selected. capFloor and capDelete use the same order, with ties broken by identity, so
// the floor comes from exactly the rows that are deleted.
StoreStatements::StoreStatements(Database& db)
    : boardSelect(db.Prepare("SELECT id, floor_number, deepest_page, pruned_at FROM boards "
                             "WHERE site = ? AND address = ?")),
      boardInsert(db.Prepare("INSERT INTO boards(site, address, slot, first_watched, floor_number, deepest_page, "
                             "pruned_at) VALUES (?, ?, ?, ?, ?, ?, ?) RETURNING id")),
      boardUpdate(db.Prepare("UPDATE boards SET slot = ?, floor_number = ?, deepest_page = ?, pruned_at = ? "
                             "WHERE id = ?")),
      postSelect(db.Prepare("SELECT last_seen FROM board_posts WHERE board = ? AND identity = ?")),
      postInsert(db.Prepare("INSERT INTO board_posts(board, identity, number, first_seen, last_seen) "
                            "VALUES (?, ?, ?, ?, ?)")),
      postTouch(db.Prepare("UPDATE board_posts SET last_seen = ? WHERE board = ? AND identity = ?")),
      historyInsert(db.Prepare("INSERT INTO history(board, identity, slot, category, title, author, link, first_seen) "
                               "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, "
                               "coalesce((SELECT first_seen FROM board_posts WHERE board = ?1 AND identity = ?2), ?8)) "
                               "ON CONFLICT(board, identity) DO NOTHING")),
      ageFloor(db.Prepare("SELECT max(number) FROM board_posts WHERE board = ? AND last_seen < ?")),
      ageDelete(db.Prepare("DELETE FROM board_posts WHERE board = ? AND last_seen < ?")),
      capFloor(db.Prepare("SELECT max(number) FROM (SELECT number FROM board_posts WHERE board = ?1 "
                          "ORDER BY last_seen DESC, identity DESC LIMIT -1 OFFSET ?2)")),
      capDelete(db.Prepare("DELETE FROM board_posts WHERE board = ?1 AND identity IN (SELECT identity FROM "
                           "board_posts WHERE board = ?1 ORDER BY last_seen DESC, identity DESC LIMIT -1 OFFSET ?2)")),
      historyCap(db.Prepare("DELETE FROM history WHERE id IN (SELECT id FROM history WHERE board = ?1 "
                            "ORDER BY first_seen DESC, id DESC LIMIT -1 OFFSET ?2)")),
      choiceSelect(db.Prepare("SELECT value FROM choices WHERE key = ?")),
      choiceUpsert(db.Prepare("INSERT INTO choices(key, value) VALUES (?, ?) "
                              "ON CONFLICT(key) DO UPDATE SET value = excluded.value")),
      pushInsert(db.Prepare("INSERT INTO pending_pushes(site, address, slot, category, title, author, link, "
                            "queued_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?) RETURNING id")),
      pushList(db.Prepare("SELECT id, slot, site, address, category, title, author, link, queued_at, attempts "
                          "FROM pending_pushes WHERE attempts < ? ORDER BY id")),
      pushDone(db.Prepare("DELETE FROM pending_pushes WHERE id = ?")),
      pushFailed(db.Prepare("UPDATE pending_pushes SET attempts = attempts + 1, last_attempt = ? WHERE id = ?")) {}

}  // namespace detail

using detail::Database;
using detail::LoadedText;
using detail::SqliteError;
using detail::StoredText;
using detail::Transaction;

// m_db is declared before m_statements, so the connection exists when the statements are prepared
// from it; a failed prepare throws SqliteError out of this constructor.
StateStore::StateStore(std::unique_ptr<Database> db, StoreLimits limits)
    : m_db(std::move(db)), m_statements(std::make_unique<detail::StoreStatements>(*m_db)), m_limits(limits) {}

// The statements go before the connection they belong to.
StateStore::~StateStore() { m_statements.reset(); }

std::optional<Text> StateStore::Choice(std::string_view key) {
    std::lock_guard lock(m_mutex);
    try {
        auto& select = m_statements->choiceSelect;
        select.Bind(1, key);
        std::optional<Text> value;
        // A missing key and a failed read both give nullopt; callers cannot tell them apart.
        if (select.Step()) value = LoadedText(select.String(0));
        // Also clears the key binding before the next call.
        select.Reset();
        return value;
    } catch (const SqliteError&) {
        return std::nullopt;
    }
}

bool StateStore::SetChoices(std::span<const std::pair<std::string, Text>> choices) {
    std::lock_guard lock(m_mutex);
    try {
        // All upserts commit together; if any throws, the Transaction destructor rolls back those
        // already run. An empty span commits an empty transaction and returns true.
        Transaction transaction(*m_db);
        for (const auto& [key, value] : choices)
            m_statements->choiceUpsert.Bind(1, key).Bind(2, StoredText(value)).Run();
        transaction.Commit();
        return true;
    } catch (const SqliteError&) {
        return false;
    }
}

bool StateStore::SetChoice(const std::string& key, const Text& value) {
    // A one-element array converts to the span, so a single choice takes the same transactional
    // path.
    const std::pair<std::string, Text> one[] = {{key, value}};
    return SetChoices(one);
}

std::optional<std::int64_t> StateStore::AddPendingPush(const BoardRef& board, const KeptPost& post, SystemTime now) {
    std::lock_guard lock(m_mutex);
    try {
        auto& insert = m_statements->pushInsert;
        insert.Bind(1, SiteName(board.site))
            .Bind(2, StoredText(board.address))
            .Bind(3, std::int64_t{board.slot})
            .Bind(4, StoredText(post.category))
            .Bind(5, StoredText(post.title))
            .Bind(6, StoredText(post.author))
            .Bind(7, StoredText(post.link))
            .Bind(8, detail::UtcSeconds(now));
        std::optional<std::int64_t> id;
        // RETURNING id yields the new row's id as the single result row; Reset then ends the run
        // before the next use.
        if (insert.Step()) id = insert.Int(0);
        insert.Reset();
        return id;
    } catch (const SqliteError&) {
        return std::nullopt;
    }
}

std::vector<PendingPush> StateStore::PendingPushes() {
    std::lock_guard lock(m_mutex);
    std::vector<PendingPush> pushes;
    try {
        auto& list = m_statements->pushList;
        // Rows that reached kPushAttempts stay in the table but are no longer listed; with 2, a
        // push is listed until it has failed twice.
        list.Bind(1, std::int64_t{kPushAttempts});
        while (list.Step()) {
            pushes.push_back({list.Int(0), static_cast<int>(list.Int(1)), LoadedText(list.String(2)),
                              LoadedText(list.String(3)), LoadedText(list.String(4)), LoadedText(list.String(5)),
                              LoadedText(list.String(6)), LoadedText(list.String(7)),
                              detail::FromUtcSeconds(list.Int(8)), static_cast<int>(list.Int(9))});
        }
        list.Reset();
    } catch (const SqliteError&) {
    }
    // After a failed step this holds the rows read before it, possibly none.
    return pushes;
}

void StateStore::MarkPushDone(std::int64_t id) {
    std::lock_guard lock(m_mutex);
    try {
        // A failure is dropped and the row stays, so the push can be listed again.
        m_statements->pushDone.Bind(1, id).Run();
    } catch (const SqliteError&) {
    }
}

void StateStore::MarkPushFailed(std::int64_t id, SystemTime now) {
    std::lock_guard lock(m_mutex);
    try {
        // A failure is dropped and leaves attempts unchanged.
        m_statements->pushFailed.Bind(1, detail::UtcSeconds(now)).Bind(2, id).Run();
    } catch (const SqliteError&) {
    }
}

StateOpen OpenStateStore(const std::filesystem::path& file, StoreLimits limits) {
    auto problem = [&](const std::string& why) {
        return StateOpen{nullptr, "state file " + file.string() + ": " + why + "; this run keeps nothing"};
    };
    std::error_code error;
    // A folder at the path gets its own message before any open is tried.
    if (std::filesystem::is_directory(file, error)) return problem("a folder is in its place");
    // A bare file name has no parent path and needs no folder created.
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), error);
        if (error) return problem("cannot create its folder: " + error.message());
    }
    try {
        auto db = std::make_unique<Database>(file.string(), Database::Mode::ReadWriteCreate);
        // The busy timeout is set before any read, so another process's lock is waited for even
        // during ForeignOrNewer.
        detail::SetUpConnection(*db, true);
        std::optional<std::string> refusal;
        try {
            // ForeignOrNewer runs before UseWriteAheadLog, which writes the header, so a refused
            // file stays unchanged.
            refusal = detail::ForeignOrNewer(*db);
        } catch (const SqliteError& notOurs) {
            // Only the low byte is compared because extended codes are on; any other error goes on
            // to the outer handler.
            if ((notOurs.code() & 0xFF) == SQLITE_NOTADB) return problem("it is not an SQLite database");
            throw;
        }
        if (refusal) return problem(*refusal);
        detail::UseWriteAheadLog(*db);
        detail::Migrate(*db);
        // Built inside the try, so a statement that fails to prepare also ends as a message.
        return StateOpen{std::make_unique<StateStore>(std::move(db), limits), {}};
    } catch (const SqliteError& failure) {
        // Corruption found at any step, from the header check to migration, is reported as damage,
        // and the file is not deleted.
        if ((failure.code() & 0xFF) == SQLITE_CORRUPT)
            return problem("it is damaged (" + std::string(failure.what()) + ")");
        return problem(failure.what());
    }
}

}  // namespace lumora

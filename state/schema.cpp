#include "state/schema.h"

#include <sqlite3.h>

namespace lumora::detail {
namespace {

// Passed to sqlite3_busy_timeout: a lock held elsewhere is retried for up to five seconds before a
// call fails with SQLITE_BUSY.
constexpr int kBusyTimeoutMs = 5000;

// sql is run by Database::Exec, which accepts a script, so one step may hold many statements
// separated by semicolons.
struct MigrationStep {
    int toVersion;
    const char* sql;
};

// Each step takes the file from toVersion - 1 to toVersion. A later version
// appends its step; a released step is never edited.
constexpr MigrationStep kSteps[] = {
    {1, R"sql(
CREATE TABLE boards(
    id INTEGER PRIMARY KEY,
    site TEXT NOT NULL,                 -- the site's name
    address TEXT NOT NULL,              -- the board's list address
    slot INTEGER NOT NULL,              -- the monitor slot that last watched it
    first_watched INTEGER NOT NULL,     -- UTC seconds
    floor_number INTEGER,               -- numbered posts at or below are never new
    deepest_page INTEGER NOT NULL,      -- deepest list page ever read, 1-based
    pruned_at INTEGER NOT NULL,         -- UTC seconds of the last pruning pass
    UNIQUE(site, address));
CREATE TABLE board_posts(
    board INTEGER NOT NULL REFERENCES boards(id),
    identity TEXT NOT NULL,             -- the post's identity key from its link
    number INTEGER,                     -- grows with newer posts; NULL when the link has none
    first_seen INTEGER NOT NULL,        -- UTC seconds
    last_seen INTEGER NOT NULL,         -- UTC seconds, refreshed at most hourly
    PRIMARY KEY(board, identity)) WITHOUT ROWID;
CREATE INDEX board_posts_by_last_seen ON board_posts(board, last_seen);
CREATE TABLE history(
    id INTEGER PRIMARY KEY,
    board INTEGER NOT NULL REFERENCES boards(id),
    identity TEXT NOT NULL,
    slot INTEGER NOT NULL,
    category TEXT NOT NULL,
    title TEXT NOT NULL,
    author TEXT NOT NULL,
    link TEXT NOT NULL,
    first_seen INTEGER NOT NULL,        -- UTC seconds
    UNIQUE(board, identity));
CREATE INDEX history_by_first_seen ON history(first_seen);
CREATE INDEX history_by_board ON history(board, first_seen);
CREATE VIRTUAL TABLE history_titles USING fts5(title, content='history', content_rowid='id', tokenize='trigram');
CREATE TRIGGER history_titles_insert AFTER INSERT ON history BEGIN
    INSERT INTO history_titles(rowid, title) VALUES (new.id, new.title);
END;
CREATE TRIGGER history_titles_delete AFTER DELETE ON history BEGIN
    INSERT INTO history_titles(history_titles, rowid, title) VALUES ('delete', old.id, old.title);
END;
CREATE TRIGGER history_titles_update AFTER UPDATE OF title ON history BEGIN
    INSERT INTO history_titles(history_titles, rowid, title) VALUES ('delete', old.id, old.title);
    INSERT INTO history_titles(rowid, title) VALUES (new.id, new.title);
END;
CREATE TABLE choices(
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL) WITHOUT ROWID;
CREATE TABLE pending_pushes(
    id INTEGER PRIMARY KEY,
    site TEXT NOT NULL,
    address TEXT NOT NULL,
    slot INTEGER NOT NULL,
    category TEXT NOT NULL,
    title TEXT NOT NULL,
    author TEXT NOT NULL,
    link TEXT NOT NULL,
    queued_at INTEGER NOT NULL,         -- UTC seconds
    attempts INTEGER NOT NULL DEFAULT 0,
    last_attempt INTEGER);              -- UTC seconds, NULL before the first
)sql"},
};

}  // namespace

std::optional<std::string> ForeignOrNewer(Database& db) {
    // Reading the header throws SQLITE_NOTADB for a file that is no database.
    const std::int64_t applicationId = db.QueryInt("PRAGMA application_id");
    const std::int64_t version = db.QueryInt("PRAGMA user_version");
    const std::int64_t objects = db.QueryInt("SELECT count(*) FROM sqlite_schema");
    // An empty file just created by ReadWriteCreate has all three at zero and is left for Migrate
    // to fill. A file with objects but a zero id, such as tables made by another tool, falls
    // through and is refused below.
    if (applicationId == 0 && version == 0 && objects == 0) return std::nullopt;
    if (applicationId != kApplicationId) return "it is another program's SQLite database";
    if (version > kSchemaVersion)
        return "it was written by a newer Lumora (schema version " + std::to_string(version) + ", this one knows " +
               std::to_string(kSchemaVersion) + ")";
    // Migrate writes the id and the version in the same transaction, so our id with version 0 did
    // not come from a committed Migrate, and the file is refused.
    if (version < 1) return "it holds no Lumora schema version";
    return std::nullopt;
}

void Migrate(Database& db) {
    // BEGIN IMMEDIATE takes the write lock before the version is read, so two processes migrating
    // at once run one after the other. If anything throws, the uncommitted transaction is rolled
    // back by its destructor, and a half-applied step never persists.
    Transaction transaction(db);
    // Read again under the write lock: another process may have created it meanwhile.
    const std::int64_t version = db.QueryInt("PRAGMA user_version");
    // A process that waited on the lock finds the work already done and returns; the empty
    // transaction rolls back.
    if (version >= kSchemaVersion) return;
    // Only steps beyond the file's version run. At version 0 with kSchemaVersion 1, step 1 runs; a
    // file already at 1 returned above.
    for (const auto& step : kSteps)
        if (version < step.toVersion) db.Exec(step.sql);
    db.Exec("PRAGMA application_id = " + std::to_string(kApplicationId));
    db.Exec("PRAGMA user_version = " + std::to_string(kSchemaVersion));
    transaction.Commit();
}

void SetUpConnection(Database& db, bool writer) {
    sqlite3_busy_timeout(db.handle(), kBusyTimeoutMs);
    // A reader connection then fails any statement that would change the file.
    if (!writer) db.Exec("PRAGMA query_only = 1");
}

void UseWriteAheadLog(Database& db) {
    Statement mode = db.Prepare("PRAGMA journal_mode = WAL");
    // journal_mode answers with one row naming the mode now in force; anything other than "wal"
    // means the file kept another mode.
    if (!mode.Step() || mode.String(0) != "wal")
        throw SqliteError(SQLITE_CANTOPEN, "the file cannot use write-ahead logging");
    mode.Reset();
    db.Exec("PRAGMA synchronous = NORMAL");
}

}  // namespace lumora::detail

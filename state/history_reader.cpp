/*
 * Opens the store's file for reading and answers history searches. Open turns a missing or
 * never-written file into a reader with no database, and a file it cannot use into a message.
 * Search builds its SQL from the filters that are set, prepares each distinct SQL text once and
 * keeps it in m_statements for reuse. A title search of three or more characters goes through the
 * trigram table; a shorter one uses LIKE.
 */
#include "state/history_reader.h"

#include <system_error>

#include <sqlite3.h>

#include "state/schema.h"
#include "state/sqlite_db.h"
#include "state/store_statements.h"

namespace lumora {

using detail::Database;

namespace {

// The trigram index finds substrings of three characters or more.
constexpr std::size_t kTrigram = 3;

// Counts characters by skipping UTF-8 continuation bytes (10xxxxxx): "ab" plus one two-byte
// character counts 3.
std::size_t Utf8Characters(const std::string& utf8) {
    std::size_t count = 0;
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

// One FTS5 string: the whole search as a phrase, its quotes doubled.
std::string FtsPhrase(const std::string& utf8) {
    // Example: a"b becomes "a""b", searched as one phrase so FTS5 operators in the text are taken
    // literally.
    std::string phrase = "\"";
    for (char c : utf8) {
        if (c == '"') phrase += '"';
        phrase += c;
    }
    return phrase + "\"";
}

// A LIKE pattern for the substring, its wildcards escaped.
std::string LikePattern(const std::string& utf8) {
    std::string pattern = "%";
    for (char c : utf8) {
        // The backslash is the escape named in the SQL's ESCAPE clause: 50% becomes %50\%%.
        if (c == '%' || c == '_' || c == '\\') pattern += '\\';
        pattern += c;
    }
    return pattern + "%";
}

}  // namespace

std::unique_ptr<HistoryReader> HistoryReader::Open(const std::filesystem::path& file, std::string& message) {
    std::error_code error;
    // A missing file, or one whose existence cannot be checked, gives a reader with no database
    // and no message.
    if (!std::filesystem::exists(file, error)) return std::make_unique<HistoryReader>(nullptr);
    auto problem = [&](const std::string& why) {
        message = "state file " + file.string() + ": " + why;
        return nullptr;
    };
    if (std::filesystem::is_directory(file, error)) return problem("a folder is in its place");
    try {
        std::unique_ptr<Database> db;
        try {
            // Read-write opens the WAL index the writer shares; read-only is
            // for a file on a medium that cannot be written.
            db = std::make_unique<Database>(file.string(), Database::Mode::ReadWrite);
        } catch (const detail::SqliteError&) {
            // Any SQLite failure opening read-write falls back to read-only.
            db = std::make_unique<Database>(file.string(), Database::Mode::ReadOnly);
        }
        detail::SetUpConnection(*db, false);
        try {
            if (auto refusal = detail::ForeignOrNewer(*db)) return problem(*refusal);
        } catch (const detail::SqliteError& notOurs) {
            // The low byte of an extended result code is its primary code.
            if ((notOurs.code() & 0xFF) == SQLITE_NOTADB) return problem("it is not an SQLite database");
            throw;
        }
        // An empty file: a store that was never written.
        if (db->QueryInt("PRAGMA user_version") == 0) return std::make_unique<HistoryReader>(nullptr);
        return std::make_unique<HistoryReader>(std::move(db));
    } catch (const detail::SqliteError& failure) {
        return problem(failure.what());
    }
}

HistoryReader::HistoryReader(std::unique_ptr<Database> db) : m_db(std::move(db)) {}

// The statements go before the connection they belong to.
HistoryReader::~HistoryReader() { m_statements.clear(); }

std::vector<HistoryEntry> HistoryReader::Search(const HistoryQuery& query) {
    std::vector<HistoryEntry> entries;
    // A limit of zero or less gives no entries without touching the file.
    if (!m_db || query.limit <= 0) return entries;
    const std::string search = detail::StoredText(query.search);
    const bool indexed = Utf8Characters(search) >= kTrigram;

    std::string sql =
        "SELECT h.slot, b.site, b.address, h.category, h.title, h.author, h.link, h.first_seen "
        "FROM history h JOIN boards b ON b.id = h.board WHERE 1";
    // Parameters are numbered by role, so ?1 carries either the FTS phrase or the LIKE pattern.
    // Each filter binds only when its clause is present, and the limit ?4 is always bound.
    if (indexed) sql += " AND h.id IN (SELECT rowid FROM history_titles WHERE history_titles MATCH ?1)";
    if (!search.empty() && !indexed) sql += " AND h.title LIKE ?1 ESCAPE '\\'";
    if (query.slot) sql += " AND h.slot = ?2";
    if (query.since) sql += " AND h.first_seen >= ?3";
    if (query.site) sql += " AND b.site = ?5";
    if (query.address) sql += " AND b.address = ?6";
    sql += " ORDER BY h.first_seen DESC, h.id DESC LIMIT ?4";

    try {
        auto found = m_statements.find(sql);
        // The SQL text is the cache key, so each combination of filters is prepared only once.
        if (found == m_statements.end()) found = m_statements.emplace(sql, m_db->Prepare(sql)).first;
        detail::Statement& statement = found->second;
        if (!search.empty()) statement.Bind(1, indexed ? FtsPhrase(search) : LikePattern(search));
        if (query.slot) statement.Bind(2, std::int64_t{*query.slot});
        if (query.since) statement.Bind(3, detail::UtcSeconds(*query.since));
        statement.Bind(4, std::int64_t{query.limit});
        if (query.site) statement.Bind(5, SiteName(*query.site));
        if (query.address) statement.Bind(6, detail::StoredText(*query.address));
        while (statement.Step()) {
            entries.push_back({static_cast<int>(statement.Int(0)), detail::LoadedText(statement.String(1)),
                               detail::LoadedText(statement.String(2)), detail::LoadedText(statement.String(3)),
                               detail::LoadedText(statement.String(4)), detail::LoadedText(statement.String(5)),
                               detail::LoadedText(statement.String(6)), detail::FromUtcSeconds(statement.Int(7))});
        }
        // The reset lets the cached statement be bound and run again by the next search.
        statement.Reset();
    } catch (const detail::SqliteError& failure) {
        // SQLite failures leave as std::runtime_error, so callers need not know the detail types.
        throw std::runtime_error(failure.what());
    }
    return entries;
}

}  // namespace lumora

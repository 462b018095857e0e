/*
 * Thin owning wrappers over the SQLite C API. Database owns a connection, Statement owns one
 * prepared statement on it, and Transaction brackets work between BEGIN IMMEDIATE and COMMIT or
 * ROLLBACK. Every failed call becomes a SqliteError. Because extended result codes are switched on
 * at open, that error carries the extended code, and callers compare code() & 0xFF against the
 * primary codes.
 */
#include "state/sqlite_db.h"

#include <sqlite3.h>

namespace lumora::detail {
namespace {

// Prefers the connection's own message, which is more specific; with no connection, only the
// generic text for code is available.
[[noreturn]] void Throw(sqlite3* db, int code) {
    throw SqliteError(code, db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
}

void Check(sqlite3* db, int code) {
    if (code != SQLITE_OK) Throw(db, code);
}

}  // namespace

Statement::Statement(sqlite3* db, std::string_view sql) : m_db(db) {
    // SQLITE_PREPARE_PERSISTENT tells SQLite the statement will be kept and reused many times.
    // Passing the size means sql needs no terminating NUL.
    Check(db, sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &m_stmt,
                                 nullptr));
}

Statement::~Statement() { sqlite3_finalize(m_stmt); }

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(m_stmt);
        m_db = other.m_db;
        m_stmt = other.m_stmt;
        other.m_stmt = nullptr;
    }
    return *this;
}

Statement& Statement::Bind(int index, std::int64_t value) {
    Check(m_db, sqlite3_bind_int64(m_stmt, index, value));
    return *this;
}

Statement& Statement::Bind(int index, std::string_view utf8) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so utf8 need not outlive the binding.
    Check(m_db, sqlite3_bind_text(m_stmt, index, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT));
    return *this;
}

Statement& Statement::Bind(int index, std::optional<std::int64_t> value) {
    // nullopt binds SQL NULL, which the nullable integer columns need.
    if (value) return Bind(index, *value);
    Check(m_db, sqlite3_bind_null(m_stmt, index));
    return *this;
}

bool Statement::Step() {
    int code = sqlite3_step(m_stmt);
    if (code == SQLITE_ROW) return true;
    if (code == SQLITE_DONE) return false;
    // Reset before throwing so the statement can be bound and stepped again on its next use; Throw
    // is noreturn, so no value is returned.
    sqlite3_reset(m_stmt);
    Throw(m_db, code);
}

void Statement::Run() {
    while (Step()) {
    }
    // Ends by resetting and clearing the bindings, so a reused statement starts fresh without the
    // caller calling Reset.
    Reset();
}

void Statement::Reset() {
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

std::int64_t Statement::Int(int column) const { return sqlite3_column_int64(m_stmt, column); }

std::optional<std::int64_t> Statement::OptionalInt(int column) const {
    if (sqlite3_column_type(m_stmt, column) == SQLITE_NULL) return std::nullopt;
    return sqlite3_column_int64(m_stmt, column);
}

std::string Statement::String(int column) const {
    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    // column_text is read before column_bytes so the byte count matches the text form, and
    // embedded NULs survive. A NULL column gives an empty string.
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column))) : std::string();
}

Database::Database(const std::string& file, Mode mode) {
    // NOMUTEX drops SQLite's own per-connection locking, so the owner must serialize use, as
    // StateStore does with its mutex.
    int flags = SQLITE_OPEN_NOMUTEX;
    if (mode == Mode::ReadWriteCreate) flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (mode == Mode::ReadWrite) flags |= SQLITE_OPEN_READWRITE;
    if (mode == Mode::ReadOnly) flags |= SQLITE_OPEN_READONLY;
    int code = sqlite3_open_v2(file.c_str(), &m_db, flags, nullptr);
    if (code != SQLITE_OK) {
        // sqlite3_open_v2 can return a handle even on failure; its message is copied before the
        // handle is closed.
        std::string message = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(code);
        sqlite3_close(m_db);
        throw SqliteError(code, message);
    }
    // From here on SqliteError codes are extended codes, hence the masking with 0xFF by callers.
    sqlite3_extended_result_codes(m_db, 1);
}

Database::~Database() { sqlite3_close_v2(m_db); }

void Database::Exec(std::string_view sql) {
    // Copied because sqlite3_exec needs a NUL-terminated string, which a string_view does not
    // promise.
    std::string text(sql);
    Check(m_db, sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, nullptr));
}

std::int64_t Database::QueryInt(std::string_view sql) {
    Statement statement = Prepare(sql);
    if (!statement.Step()) throw SqliteError(SQLITE_ERROR, "no row from: " + std::string(sql));
    return statement.Int(0);
}

Transaction::Transaction(Database& db) : m_db(db) { m_db.Exec("BEGIN IMMEDIATE"); }

Transaction::~Transaction() {
    // Any error from ROLLBACK is ignored, keeping the destructor from throwing.
    if (m_open) sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::Commit() {
    // If COMMIT throws, m_open stays true and the destructor rolls back.
    m_db.Exec("COMMIT");
    m_open = false;
}

}  // namespace lumora::detail

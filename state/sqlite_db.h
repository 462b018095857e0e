#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace lumora::detail {

/// A failed SQLite call: the library's result code and message.
class SqliteError : public std::runtime_error {
public:
    SqliteError(int code, const std::string& what) : std::runtime_error(what), m_code(code) {}
    int code() const { return m_code; }

private:
    int m_code;
};

/// One prepared statement, reused: every Bind starts from a reset statement
/// once the previous run has been stepped to its end or reset.
class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, std::string_view sql);
    ~Statement();
    Statement(Statement&& other) noexcept : m_db(other.m_db), m_stmt(other.m_stmt) { other.m_stmt = nullptr; }
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    /// Parameters count from 1, as in SQL.
    Statement& Bind(int index, std::int64_t value);
    Statement& Bind(int index, std::string_view utf8);
    Statement& Bind(int index, std::optional<std::int64_t> value);
    /// True while a row is available; false once done.
    bool Step();
    /// Steps a statement that returns no rows.
    void Run();
    /// Ready for new bindings; bindings are cleared.
    void Reset();

    std::int64_t Int(int column) const;
    std::optional<std::int64_t> OptionalInt(int column) const;
    std::string String(int column) const;  // UTF-8 as stored

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};

/// One connection, owned. Not thread-safe: its owner serializes use.
class Database {
public:
    enum class Mode { ReadWriteCreate, ReadWrite, ReadOnly };

    Database(const std::string& file, Mode mode);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void Exec(std::string_view sql);
    Statement Prepare(std::string_view sql) { return Statement(m_db, sql); }
    /// The first column of the first row of sql, which must give one.
    std::int64_t QueryInt(std::string_view sql);
    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

/// Commits on Commit(), rolls back when left without it. BEGIN IMMEDIATE takes
/// the write lock up front, so two writers wait on the busy timeout instead of
/// failing on a lock upgrade.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit();

private:
    Database& m_db;
    bool m_open = true;
};

}  // namespace lumora::detail

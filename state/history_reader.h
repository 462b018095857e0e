#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "state/sqlite_db.h"
#include "state/state_types.h"

namespace lumora {

/// What to list from the history.
struct HistoryQuery {
    Text search = {};                      // GBK; a substring of the title, ASCII case ignored; empty: any
    std::optional<int> slot = {};          // only this slot's entries
    std::optional<SystemTime> since = {};  // only entries first seen at or after
    int limit = 100;
    std::optional<Site> site = {};     // only boards of this site (or layout)
    std::optional<Text> address = {};  // only the board at this list address, GBK
};

/// A read connection of its own on the store, for the history window and the
/// command line: it never blocks the store's writer, nor is blocked by it.
/// Not thread-safe: one reader per thread.
class HistoryReader {
public:
    /// Opens file for reading. A file that does not exist yet is an empty
    /// history; one that cannot be read gives a message (UTF-8) and no reader.
    static std::unique_ptr<HistoryReader> Open(const std::filesystem::path& file, std::string& message);

    explicit HistoryReader(std::unique_ptr<detail::Database> db);
    ~HistoryReader();
    HistoryReader(const HistoryReader&) = delete;
    HistoryReader& operator=(const HistoryReader&) = delete;

    /// Entries matching query, newest first. A search of three characters or
    /// more goes through the title index; a shorter one scans the titles.
    /// Throws std::runtime_error when the file cannot be read.
    std::vector<HistoryEntry> Search(const HistoryQuery& query);

private:
    std::unique_ptr<detail::Database> m_db;                 // null: the file does not exist yet
    std::map<std::string, detail::Statement> m_statements;  // one per shape of query, prepared once
};

}  // namespace lumora

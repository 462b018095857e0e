#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "state/state_store.h"

namespace lumora::test {

/// 2026-12-01 00:00:00 UTC, the tests' "now".
inline SystemTime TestEpoch() { return SystemTime(std::chrono::seconds(1796083200)); }

inline SeenPost Numbered(std::int64_t number, int page = 1) {
    return {{"thread-" + std::to_string(number), number}, page};
}
inline SeenPost Plain(const std::string& key, int page = 1) { return {{key, std::nullopt}, page}; }

inline BoardRef TestBoard(int slot = 1) { return {Site::ZhuanKeBa, "http://127.0.0.1/forum-8-1.html", slot}; }

/// The file's bytes; a folder reads as its listing, so a change to it shows too.
inline std::string FileBytes(const std::filesystem::path& file) {
    if (std::filesystem::is_directory(file)) {
        std::string listing = "folder:";
        for (const auto& entry : std::filesystem::directory_iterator(file)) listing += entry.path().string() + ";";
        return listing;
    }
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// The file as the sqlite3 tool shows it: rows of one query, columns joined by "|".
inline std::vector<std::string> SqlRows(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    std::vector<std::string> rows;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                std::string row;
                for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                    if (i) row += '|';
                    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
                    row += text ? text : "NULL";
                }
                rows.push_back(row);
            }
        } else {
            rows.push_back(std::string("error: ") + sqlite3_errmsg(db));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
}

/// Runs sql on the file through a plain connection of its own, as another program would.
inline void SqlExec(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

}  // namespace lumora::test

#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "core/charset.h"
#include "state/sqlite_db.h"
#include "state/state_types.h"

namespace lumora::detail {

/// Every statement the store's owner runs, prepared once when it opens.
struct StoreStatements {
    explicit StoreStatements(Database& db);

    Statement boardSelect, boardInsert, boardUpdate;
    Statement postSelect, postInsert, postTouch;
    Statement historyInsert;
    Statement ageFloor, ageDelete, capFloor, capDelete, historyCap;
    Statement choiceSelect, choiceUpsert;
    Statement pushInsert, pushList, pushDone, pushFailed;
};

inline std::int64_t UtcSeconds(SystemTime time) {
    return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

inline SystemTime FromUtcSeconds(std::int64_t seconds) { return SystemTime(std::chrono::seconds(seconds)); }

/// The store's edge: GBK inside the program, UTF-8 in the file. Identity keys
/// are mostly ASCII, which both share.
inline std::string StoredText(const Text& gbk) {
    for (unsigned char c : gbk)
        if (c >= 0x80) return GbkToUtf8(gbk);
    return gbk;
}

inline Text LoadedText(const std::string& utf8) {
    for (unsigned char c : utf8)
        if (c >= 0x80) return Utf8ToGbk(utf8);
    return utf8;
}

}  // namespace lumora::detail

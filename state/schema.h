#pragma once

#include <optional>
#include <string>

#include "state/sqlite_db.h"

namespace lumora::detail {

/// The schema this program writes; `PRAGMA user_version` of every file it made.
inline constexpr int kSchemaVersion = 1;
/// `PRAGMA application_id` of our files ("LMRA"): tells an SQLite file of
/// another program from ours before anything is written to it.
inline constexpr int kApplicationId = 0x4C4D5241;

/// Why db cannot be used as our store, reading only: another program's file,
/// or one of a newer schema than this program knows. nullopt for ours or an
/// empty file. Throws SqliteError for a file that is not a database.
std::optional<std::string> ForeignOrNewer(Database& db);

/// Brings an empty file or an older schema up to kSchemaVersion, one step per
/// version, in one transaction; another process doing the same at the same
/// time is waited for and its work not repeated.
void Migrate(Database& db);

/// The busy timeout every connection of ours waits on a lock held by another
/// connection or process; a reader is also made query-only.
void SetUpConnection(Database& db, bool writer);

/// Write-ahead logging with NORMAL sync: readers never block the writer, and a
/// killed process loses no committed transaction (only a power cut may lose
/// the last ones). Writes the file's header, so only after ForeignOrNewer.
/// Throws SqliteError when the file cannot take it.
void UseWriteAheadLog(Database& db);

}  // namespace lumora::detail

/*
 * Helpers shared by the scrape tests: GBK rows turned into UTF-8 strings so expectations can be
 * written as plain literals, and settings that point every site at one test server with a platform
 * account filled in.
 */
#pragma once

#include <string>
#include <vector>

#include "core/charset.h"
#include "core/settings.h"
#include "scrape/scrape_to_list.h"
#include "support/site_settings.h"

namespace lumora::test {

using Utf8Rows = std::vector<std::vector<std::string>>;

// Keeps the shape of the rows: each source row becomes one row with the same number of cells, and
// each cell is converted on its own.
inline Utf8Rows ToUtf8(const SourceRows& rows) {
    Utf8Rows out;
    for (const auto& row : rows) {
        auto& cells = out.emplace_back();
        for (const Text& cell : row) cells.push_back(GbkToUtf8(cell));
    }
    return out;
}

inline constexpr const char* kUid = "qq123456789";
inline constexpr const char* kToken = "0123456789abcdef0123456789abcdef";

/// Every site of the settings at one base address, with a platform account.
inline Settings SettingsAt(const std::string& base) {
    Settings settings = PointedAt(base);
    settings.smsUid = kUid;
    settings.smsToken = kToken;
    return settings;
}

}  // namespace lumora::test

#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/settings.h"
#include "core/text.h"
#include "monitor/board_site.h"
#include "monitor/slot_table.h"

namespace lumora {

/// Every monitor has a number: 1 to 9 are the fixed slots, kSlotCount + 1
/// onwards the user's boards in the settings' order.
inline int MonitorCount(const Settings& settings) { return kSlotCount + static_cast<int>(settings.boards.size()); }

/// What one monitor watches and how it reads it.
struct MonitorTarget {
    int number = 0;
    int slot = 0;                          // 1 to 9; 0 for a user board
    const UserBoard* userBoard = nullptr;  // nullptr for a slot
    const BoardSite* board = nullptr;      // its layout
    std::string_view base;                 // "{base}" of its patterns, front of relative links
    const SitePatterns* patterns = nullptr;
    std::string name;  // UTF-8: a board's own name, "监控N" for a slot
    Text defaultAddress;

    bool IsUserBoard() const { return userBoard != nullptr; }
};

/// The monitor of that number; nothing outside 1 to MonitorCount(settings).
/// Refers into settings, which must outlive it.
std::optional<MonitorTarget> TargetOf(const Settings& settings, int number);

/// The monitor a command line names: a slot's number ("1" to "9") or a user
/// board's name (UTF-8); nothing when neither.
std::optional<int> MonitorNumberOf(const Settings& settings, std::string_view nameOrSlot);

}  // namespace lumora

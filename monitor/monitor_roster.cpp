/*
 * Maps monitor numbers to what they watch: numbers FindSlot knows are fixed slots that use the
 * settings' shared patterns, and numbers after kSlotCount index settings.boards in order.
 */
#include "monitor/monitor_roster.h"

#include "monitor/slot_controls.h"

namespace lumora {

std::optional<MonitorTarget> TargetOf(const Settings& settings, int number) {
    MonitorTarget target;
    target.number = number;
    if (const SlotDescriptor* slot = FindSlot(number)) {
        target.slot = number;
        target.board = FindBoardSite(slot->site);
        target.base = settings.Base(slot->site);
        target.patterns = &settings.patterns;
        target.name = "\xE7\x9B\x91\xE6\x8E\xA7" + std::to_string(number);  // 监控N
        target.defaultAddress = DefaultAddress(*slot, settings);
        return target;
    }
    // With nine slots and two boards, 10 and 11 map to boards[0] and boards[1]; 12 gives nothing.
    if (number <= kSlotCount || number > MonitorCount(settings)) return std::nullopt;
    const UserBoard& user = settings.boards[static_cast<std::size_t>(number - kSlotCount - 1)];
    target.userBoard = &user;
    target.board = FindBoardSite(user.layout);
    if (!target.board) return std::nullopt;  // the settings admit board sites only
    target.base = user.base;
    target.patterns = &user.patterns;
    target.name = user.name;
    target.defaultAddress = user.address;
    return target;
}

std::optional<int> MonitorNumberOf(const Settings& settings, std::string_view nameOrSlot) {
    // Only a single digit counts as a slot, so "10" is looked up as a board name, and a board
    // named "3" is never found because the digit test comes first.
    if (nameOrSlot.size() == 1 && nameOrSlot[0] >= '1' && nameOrSlot[0] <= '9') return nameOrSlot[0] - '0';
    for (std::size_t i = 0; i < settings.boards.size(); ++i)
        if (settings.boards[i].name == nameOrSlot) return kSlotCount + 1 + static_cast<int>(i);
    return std::nullopt;
}

}  // namespace lumora

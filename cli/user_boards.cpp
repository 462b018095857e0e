/*
 * Looks up the settings' user boards, either to list their names in messages or to find the board
 * that a stored record refers to.
 */
#include "cli/user_boards.h"

#include "core/charset.h"

namespace lumora {

std::string BoardNamesForMessage(const Settings& settings) {
    std::string names;
    // Names are kept in settings order, joined by ", ".
    for (const UserBoard& board : settings.boards) names += (names.empty() ? "" : ", ") + board.name;
    return names.empty() ? "none in the settings" : names;
}

const UserBoard* BoardStoredAs(const Settings& settings, const Text& site, const Text& address) {
    const std::string siteName = GbkToUtf8(site);
    for (const UserBoard& board : settings.boards)
        if (board.address == address && SiteName(board.layout) == siteName) return &board;
    return nullptr;
}

}  // namespace lumora

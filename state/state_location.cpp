/*
 * Chooses the store's path. A command-line value wins even when it says to keep nothing; then the
 * setting is used, then the XDG state folder, then a folder under HOME. With none of these, the
 * run keeps nothing. For example, with no option or setting and HOME=/home/u, the path is
 * /home/u/.local/state/lumora/lumora.db.
 */
#include "state/state_location.h"

#include <cstdlib>

namespace lumora {

std::optional<std::filesystem::path> StateFile(const std::optional<std::string>& commandLine,
                                               const std::optional<std::string>& setting) {
    if (commandLine) {
        if (*commandLine == "none" || commandLine->empty()) return std::nullopt;
        return std::filesystem::path(*commandLine);
    }
    if (setting) {
        if (setting->empty()) return std::nullopt;
        return std::filesystem::path(*setting);
    }
    std::filesystem::path folder;
    // An unset, empty or relative XDG_STATE_HOME falls back to HOME.
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && *xdg && std::filesystem::path(xdg).is_absolute())
        folder = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        folder = std::filesystem::path(home) / ".local" / "state";
    else
        return std::nullopt;
    return folder / "lumora" / "lumora.db";
}

}  // namespace lumora

#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace lumora {

/// Where the store lives: `--state FILE` (or `none`), else the settings'
/// `[app] state` ("" keeps nothing), else $XDG_STATE_HOME/lumora/lumora.db
/// (or ~/.local/state/lumora/lumora.db). nullopt: this run keeps nothing.
std::optional<std::filesystem::path> StateFile(const std::optional<std::string>& commandLine,
                                               const std::optional<std::string>& setting);

}  // namespace lumora

#pragma once

#include <string>

#include "core/settings.h"
#include "core/text.h"

namespace lumora {

/// The settings' board names (UTF-8) for a message: "A, B", or "none in the settings".
std::string BoardNamesForMessage(const Settings& settings);

/// The settings' board that the store knows by this layout site (its name,
/// GBK, as the store gives it back) and list address; nullptr when the
/// settings name none: the board was renamed, moved or dropped since.
const UserBoard* BoardStoredAs(const Settings& settings, const Text& site, const Text& address);

}  // namespace lumora

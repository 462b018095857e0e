#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace lumora {

/// --interval's value: seconds as a decimal number ("0.5", "10") or a whole or
/// decimal count with a unit ("30s", "5m", "1h"); "0" is no pause. nullopt for
/// anything else (a sign, hex, a comma, words) and for more than 24 days,
/// the longest pause the monitors keep.
std::optional<std::chrono::milliseconds> ParseInterval(std::string_view text);

}  // namespace lumora

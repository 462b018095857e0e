#pragma once

#include <chrono>
#include <string_view>

namespace lumora {

/// Retry-After values beyond this are read as this: far longer than any pause
/// we honour, and small enough that no unit conversion overflows.
inline constexpr std::chrono::seconds kRetryAfterLongest{24 * 60 * 60};

/// A Retry-After header value as a wait from now: delta-seconds or an HTTP
/// date, saturated to [0, kRetryAfterLongest]. Zero when the value is empty,
/// malformed, negative or a date in the past.
std::chrono::seconds RetryAfterWait(std::string_view value, std::chrono::system_clock::time_point now);

}  // namespace lumora

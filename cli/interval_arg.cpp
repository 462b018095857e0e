/*
 * Parses an --interval value by stripping an optional s, m or h suffix, with no suffix meaning
 * seconds, checking that only digits and points remain, then scaling the fixed-format number to
 * milliseconds.
 */
#include "cli/interval_arg.h"

#include <charconv>
#include <climits>
#include <cmath>

namespace lumora {

std::optional<std::chrono::milliseconds> ParseInterval(std::string_view text) {
    double scale = 1000.0;
    if (!text.empty()) {
        switch (text.back()) {
        case 's':
            scale = 1000.0;
            text.remove_suffix(1);
            break;
        case 'm':
            scale = 60.0 * 1000.0;
            text.remove_suffix(1);
            break;
        case 'h':
            scale = 3600.0 * 1000.0;
            text.remove_suffix(1);
            break;
        default:
            break;
        }
    }
    // from_chars alone would take "inf", "nan" and exponents: digits and one point only.
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string_view::npos) return std::nullopt;
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    // Rounded to the nearest millisecond: "0.5" gives 500 and "1.5m" gives 90000. Results above
    // INT_MAX milliseconds, about 24.8 days, are refused.
    double milliseconds = std::round(value * scale);
    if (milliseconds > INT_MAX) return std::nullopt;
    return std::chrono::milliseconds(static_cast<long long>(milliseconds));
}

}  // namespace lumora

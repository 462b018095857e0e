// Retry-After as the monitors read it: any header value, however large or
// malformed, gives a pause within [interval, the one-hour cap].
#include "web/retry_after.h"

#include <gtest/gtest.h>

#include <ctime>
#include <random>
#include <string>

#include "monitor/cycle_pause.h"

namespace lumora {
namespace {

using namespace std::chrono_literals;

// Formats a time point as an HTTP date in GMT. to_time_t drops fractions of a second, so the date
// is whole seconds, which is why comparisons allow a difference of 1.
std::string HttpDate(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &utc);
    return text;
}

TEST(RetryAfter, EdgeValuesSaturateOrAreIgnored) {
    const auto now = std::chrono::system_clock::now();
    struct Row {
        const char* name;
        std::string value;
        std::chrono::seconds wait;
    };
    // Delta-seconds must be plain digits. "1e16" is read as garbage and gives 0, not the cap. A
    // digit string too large for any integer saturates at kRetryAfterLongest, and dates in the
    // past give 0.
    const Row rows[] = {
        {"empty", "", 0s},
        {"zero", "0", 0s},
        {"seconds", "120", 120s},
        {"blanks around", " 30\t", 30s},
        {"negative", "-5", 0s},
        {"exponent is not delta-seconds", "1e16", 0s},
        {"ten quadrillion", "10000000000000000", kRetryAfterLongest},
        {"a hundred digits", std::string(100, '9'), kRetryAfterLongest},
        {"a date two minutes ahead", HttpDate(now + 120s), 120s},
        {"a date in the past", HttpDate(now - 3600s), 0s},
        {"garbage", "soon", 0s},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A date is read to the second; the clock may tick between.
        EXPECT_NEAR(static_cast<double>(RetryAfterWait(row.value, now).count()), static_cast<double>(row.wait.count()),
                    1.0);
    }
    // The cap holds however large the value: an hour, not a 20 s wrap-around.
    EXPECT_EQ(BackOff(10s, 0, 429, RetryAfterWait("10000000000000000", now)).pause, 3600s);
}

// Fuzzes 10000 header values of five shapes. Each wait must lie within [0, kRetryAfterLongest].
// The resulting pause must be at least the interval and at most max(interval, one hour), so an
// interval already above the cap is kept unchanged.
TEST(RetryAfter, AnyValueGivesAPauseWithinTheIntervalAndTheCap) {
    std::mt19937 random(20261212);
    const auto now = std::chrono::system_clock::now();
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int i = 0; i < 10000; ++i) {
        std::string value;
        switch (pick(0, 4)) {
        case 0:  // digit strings of any length
            for (int n = pick(1, 40); n > 0; --n) value += static_cast<char>('0' + pick(0, 9));
            break;
        case 1:
            value = "-" + std::to_string(pick(0, 1 << 30));
            break;
        case 2:
            value = std::to_string(pick(1, 9)) + "e" + std::to_string(pick(0, 30));
            break;
        case 3:
            value = HttpDate(now + std::chrono::seconds(pick(-100000000, 100000000)));
            break;
        default:
            // Random bytes from 1 to 255, so values never hold a NUL.
            for (int n = pick(0, 12); n > 0; --n) value += static_cast<char>(pick(1, 255));
        }
        const std::chrono::seconds wait = RetryAfterWait(value, now);
        ASSERT_GE(wait, 0s) << value;
        ASSERT_LE(wait, kRetryAfterLongest) << value;
        // Intervals range up to two hours, so about half of them exceed the one-hour cap.
        const std::chrono::milliseconds interval(pick(0, 2 * 3600 * 1000));
        // Attempt counts from -1 to 100 make sure odd counts cannot push the pause out of range.
        const NextPause next = BackOff(interval, pick(-1, 100), 429, wait);
        ASSERT_GE(next.pause, interval) << value;
        ASSERT_LE(next.pause, std::max<std::chrono::milliseconds>(interval, 3600s)) << value;
    }
}

}  // namespace
}  // namespace lumora

/*
 * Computes and performs the waits between a slot's cycles. InterruptiblePause sleeps until a
 * duration passes or a stop arrives. PauseForInterval turns an interval box's text into
 * milliseconds. BackOff chooses the next pause and back-off level after a cycle, given whether the
 * server refused it.
 */
#include "monitor/cycle_pause.h"

#include <climits>
#include <cmath>

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "core/text_ops.h"

namespace lumora {

namespace {

constexpr std::chrono::milliseconds kBackoffFloor{5000};
constexpr std::chrono::milliseconds kBackoffCeiling{10 * 60 * 1000};
constexpr std::chrono::milliseconds kRetryAfterCeiling{60 * 60 * 1000};

}  // namespace

bool InterruptiblePause(std::chrono::milliseconds duration, std::stop_token stop) {
    // A zero or negative duration never sleeps; it only reports whether a stop is already
    // requested.
    if (duration <= std::chrono::milliseconds::zero()) return !stop.stop_requested();
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    // The predicate is always false, so only the timeout or the stop ends the wait, and spurious
    // wake-ups do not.
    wake.wait_for(lock, stop, duration, [] { return false; });
    return !stop.stop_requested();
}

std::chrono::milliseconds PauseForInterval(const Text& intervalText) {
    double milliseconds = std::trunc(static_cast<double>(ToNumber(intervalText)) * 1000.0);
    if (milliseconds <= 0) return std::chrono::milliseconds::zero();
    // Clamped to INT_MAX milliseconds, about 24.8 days.
    if (milliseconds > INT_MAX) milliseconds = INT_MAX;  // a signed 32-bit count, at most
    return std::chrono::milliseconds(static_cast<long long>(milliseconds));
}

NextPause BackOff(std::chrono::milliseconds interval, int level, int refusedStatus, std::chrono::seconds retryAfter) {
    interval = std::max(interval, std::chrono::milliseconds::zero());
    if (refusedStatus == 0) return {interval, 0};
    // A negative level restarts at 1, and INT_MAX stays where it is instead of overflowing.
    level = level < 0 ? 1 : level < INT_MAX ? level + 1 : level;
    // Both figures are capped before any multiplication, so no header value or
    // interval can overflow them; a refusal never shortens the interval.
    const auto base = std::min(std::max(interval, kBackoffFloor), kBackoffCeiling);
    // Example: interval 2000 ms at level 0 becomes level 1, base 5000 ms, pause 10000 ms; the next
    // refusal gives 20000 ms. Capping the shift at 16 keeps 600000 × 65536 within range.
    auto pause = std::min<std::chrono::milliseconds>(base * (1LL << std::min(level, 16)), kBackoffCeiling);
    const auto retrySeconds = std::clamp<std::chrono::seconds>(
        retryAfter, std::chrono::seconds::zero(), std::chrono::duration_cast<std::chrono::seconds>(kRetryAfterCeiling));
    // A Retry-After of 120 s lifts a shorter pause to 120000 ms.
    pause = std::max<std::chrono::milliseconds>(pause, retrySeconds);
    return {std::max(pause, interval), level};
}

}  // namespace lumora

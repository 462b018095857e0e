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
    if (duration <= std::chrono::milliseconds::zero()) return !stop.stop_requested();
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    wake.wait_for(lock, stop, duration, [] { return false; });
    return !stop.stop_requested();
}

std::chrono::milliseconds PauseForInterval(const Text& intervalText) {
    double milliseconds = std::trunc(static_cast<double>(ToNumber(intervalText)) * 1000.0);
    if (milliseconds <= 0) return std::chrono::milliseconds::zero();
    if (milliseconds > INT_MAX) milliseconds = INT_MAX;  // a signed 32-bit count, at most
    return std::chrono::milliseconds(static_cast<long long>(milliseconds));
}

NextPause BackOff(std::chrono::milliseconds interval, int level, int refusedStatus, std::chrono::seconds retryAfter) {
    if (refusedStatus == 0) return {interval, 0};
    ++level;
    auto base = std::max(interval, kBackoffFloor);
    auto doubled = base * (1LL << std::min(level, 16));
    auto pause = std::min<std::chrono::milliseconds>(doubled, kBackoffCeiling);
    pause = std::max<std::chrono::milliseconds>(pause, std::min<std::chrono::milliseconds>(retryAfter, kRetryAfterCeiling));
    return {pause, level};
}

}  // namespace lumora

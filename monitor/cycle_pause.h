#pragma once

#include <chrono>
#include <functional>
#include <stop_token>

#include "core/text.h"

namespace lumora {

/// Waits up to duration or until stop; returns false when stopped. Injectable
/// so that tests see the pauses without waiting through them.
using PauseFunction = std::function<bool(std::chrono::milliseconds duration, std::stop_token stop)>;

/// The interruptible wait the program uses.
bool InterruptiblePause(std::chrono::milliseconds duration, std::stop_token stop);

/// The pause of an interval box's text: whole seconds by the to-number rule,
/// times 1000, truncated; negative gives 0.
std::chrono::milliseconds PauseForInterval(const Text& intervalText);

/// The pause before a slot's next cycle and the back-off level it leaves.
struct NextPause {
    std::chrono::milliseconds pause{0};
    int level = 0;
};

/// A refusing server gets fewer requests, not a burst: after a refusal
/// (refusedStatus not 0) the pause doubles per level from at least 5 s up to
/// 10 min, and a Retry-After of up to an hour is honoured; a cycle without a
/// refusal returns to the interval and level 0. The pause lies within
/// [interval, max(interval, 1 h)] for any Retry-After, however large.
NextPause BackOff(std::chrono::milliseconds interval, int level, int refusedStatus, std::chrono::seconds retryAfter);

}  // namespace lumora

#pragma once

#include <chrono>
#include <stop_token>
#include <string>

namespace lumora {

/// The least time between two requests to one host, process-wide, for every
/// monitor and source together; 0 (the default until a program sets it from
/// its settings) lets requests go at once. Any thread, any time.
void SetHostGap(std::chrono::milliseconds gap);
std::chrono::milliseconds HostGap();

/// Waits until a request to address's host may go: at least the gap after the
/// one before it, plus a random jitter of up to a fifth of the gap, so that
/// slots started together drift apart. Requests are let through in the order
/// they asked. Returns the time waited; returns early once stop is requested.
/// An address whose host cannot be read goes at once.
std::chrono::milliseconds WaitForHost(const std::string& address, std::stop_token stop);

}  // namespace lumora

/*
 * Spaces requests to one host by a process-wide gap. Each caller reserves its host's next slot
 * under a mutex, pushing the host's next time one jittered gap past that slot. It then sleeps
 * until its slot or until stop is requested. A gap of zero or less, or a host that cannot be read,
 * lets the request go at once.
 */
#include "web/host_gate.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <mutex>
#include <random>
#include <unordered_map>

#include <curl/curl.h>

namespace lumora {

namespace {

using Clock = std::chrono::steady_clock;

// The gap in milliseconds; SetHostGap stores negative values as 0.
std::atomic<long long> g_gapMs{0};

// The time each host's next request may go at; hosts whose time has passed
// are forgotten now and then, so the table stays as small as the hosts in use.
struct Gate {
    std::mutex mutex;
    std::unordered_map<std::string, Clock::time_point> next;
};

Gate& TheGate() {
    static Gate gate;
    return gate;
}

// The host is lowercased so that differently cased spellings share one slot; it is empty when
// libcurl cannot parse the address.
std::string HostOf(const std::string& address) {
    CURLU* url = curl_url();
    if (!url) return {};
    std::string host;
    char* part = nullptr;
    if (curl_url_set(url, CURLUPART_URL, address.c_str(), 0) == CURLUE_OK &&
        curl_url_get(url, CURLUPART_HOST, &part, 0) == CURLUE_OK && part) {
        host = part;
        std::transform(host.begin(), host.end(), host.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    }
    curl_free(part);
    curl_url_cleanup(url);
    return host;
}

// Adds 0 to 20 percent: a 1000 ms gap gives between 1000 and 1200 ms.
Clock::duration Jittered(std::chrono::milliseconds gap) {
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_real_distribution<double> share(0.0, 0.2);
    return gap + std::chrono::duration_cast<Clock::duration>(
                     std::chrono::duration<double, std::milli>(static_cast<double>(gap.count()) * share(random)));
}

}  // namespace

void SetHostGap(std::chrono::milliseconds gap) { g_gapMs.store(std::max<long long>(gap.count(), 0)); }

std::chrono::milliseconds HostGap() { return std::chrono::milliseconds(g_gapMs.load()); }

std::chrono::milliseconds WaitForHost(const std::string& address, std::stop_token stop) {
    const std::chrono::milliseconds gap = HostGap();
    if (gap <= std::chrono::milliseconds::zero()) return std::chrono::milliseconds::zero();
    const std::string host = HostOf(address);
    if (host.empty()) return std::chrono::milliseconds::zero();

    const Clock::time_point now = Clock::now();
    Clock::time_point at;
    {
        Gate& gate = TheGate();
        std::lock_guard lock(gate.mutex);
        // Pruning starts only past 64 entries; an entry whose time has passed reserves nothing
        // anyway, because at then becomes now.
        if (gate.next.size() > 64) std::erase_if(gate.next, [&](const auto& entry) { return entry.second <= now; });
        Clock::time_point& next = gate.next[host];
        // Example: next is now + 300 ms, so this request goes at now + 300 ms and the following
        // one at least one gap later.
        at = std::max(now, next);
        next = at + Jittered(gap);
    }
    if (at > now) {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        // The predicate never holds, so the wait ends only at the slot's time or on a stop
        // request; the slot stays reserved either way.
        wake.wait_until(lock, stop, at, [] { return false; });
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - now);
}

}  // namespace lumora

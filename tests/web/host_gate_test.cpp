// The per-host gate: requests to one host, from every thread together, are
// spaced by the gap; a stop ends the wait at once.
#include "web/host_gate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

#include "support/loopback_server.h"
#include "web/http_read_page.h"

namespace lumora {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The gap is process-wide: every test leaves it off, as the other tests expect.
struct GapGuard {
    explicit GapGuard(std::chrono::milliseconds gap) { SetHostGap(gap); }
    ~GapGuard() { SetHostGap(0ms); }
};

TEST(HostGate, FiveReadersOfOneHostArriveAtLeastTheGapApart) {
    test::LoopbackServer server;
    std::mutex mutex;
    std::vector<Clock::time_point> arrivals;
    server.Get("/forum.html", [&](const httplib::Request&, httplib::Response& response) {
        {
            std::lock_guard lock(mutex);
            arrivals.push_back(Clock::now());
        }
        response.set_content("ok", "text/html");
    });
    constexpr auto kGap = 60ms;
    GapGuard guard(kGap);
    {
        std::vector<std::jthread> slots;
        for (int slot = 0; slot < 5; ++slot)
            slots.emplace_back([&] {
                for (int read = 0; read < 2; ++read)
                    EXPECT_TRUE(HttpReadPageResult(server.base() + "/forum.html").ok());
            });
    }
    ASSERT_EQ(arrivals.size(), 10u);
    std::sort(arrivals.begin(), arrivals.end());
    for (std::size_t i = 1; i < arrivals.size(); ++i) {
        SCOPED_TRACE(i);
        // Tolerance for the connect after the gate lets a request go.
        EXPECT_GE(arrivals[i] - arrivals[i - 1], kGap - 15ms);
    }
}

TEST(HostGate, AStopEndsTheWaitForTheHost) {
    test::LoopbackServer server;
    server.Serve("/forum.html", "ok");
    GapGuard guard(10s);
    ASSERT_TRUE(HttpReadPageResult(server.base() + "/forum.html").ok());
    std::stop_source stop;
    const auto start = Clock::now();
    std::jthread stopper([&] { stop.request_stop(); });
    const TransferResult waited = HttpReadPageResult(server.base() + "/forum.html", stop.get_token());
    EXPECT_EQ(waited.failure, TransferFailure::Aborted);
    EXPECT_LT(Clock::now() - start, 5s);  // not the gap
    EXPECT_EQ(server.Hits("/forum.html"), 1);
    // Another host is not held up by this one's gap.
    EXPECT_EQ(WaitForHost("http://localhost.invalid/x", {}), 0ms);
}

}  // namespace
}  // namespace lumora

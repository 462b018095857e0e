// The reads' memory budget: huge bodies take turns, a read waiting for
// memory is not timed out as stalled, and some read always moves on.
#include "web/body_budget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "support/loopback_server.h"
#include "web/http_read_page.h"

namespace lumora {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kMiB = std::size_t{1} << 20;

// The budget is process-wide: every test leaves the default, as the others expect.
struct BudgetGuard {
    explicit BudgetGuard(std::size_t bytes) { SetBodyBudget(bytes); }
    ~BudgetGuard() { SetBodyBudget(kBodyBudgetDefaultBytes); }
};

void ServeBig(test::LoopbackServer& server, std::size_t bytes) {
    server.Serve("/big", std::string(bytes, 'x'), "text/html");
}

TEST(BodyBudget, AReadWaitsForAPageBeingWorkedOnWithoutStalling) {
    test::LoopbackServer server;
    ServeBig(server, 3 * kMiB);
    BudgetGuard guard(1 * kMiB);
    TransferLimits limits;
    limits.stallTimeout = 200ms;

    TransferResult first = HttpReadPageResult(server.base() + "/big", {}, limits);
    ASSERT_TRUE(first.ok()) << first.message;
    ASSERT_EQ(first.body.size(), 3 * kMiB);
    EXPECT_EQ(BodyBytesHeld(), 2 * kMiB);  // all but the allowance: alone, it may go past the budget

    // The first page is still being worked on for a while: the second read
    // waits for it, longer than the stall timeout, and then completes.
    std::jthread release([&first] {
        std::this_thread::sleep_for(600ms);
        first.bodyHold.reset();
    });
    const auto start = Clock::now();
    TransferResult second = HttpReadPageResult(server.base() + "/big", {}, limits);
    const auto waited = Clock::now() - start;
    EXPECT_TRUE(second.ok()) << second.message;
    EXPECT_EQ(second.body.size(), 3 * kMiB);
    EXPECT_GE(waited, 400ms);
    release.join();
    second.bodyHold.reset();
    EXPECT_EQ(BodyBytesHeld(), 0u);
}

TEST(BodyBudget, ConcurrentHugeReadsHoldAtMostOnePageBeyondTheBudget) {
    test::LoopbackServer server;
    constexpr std::size_t kPage = 3 * kMiB;
    ServeBig(server, kPage);
    constexpr std::size_t kBudget = 4 * kMiB;
    BudgetGuard guard(kBudget);

    std::atomic<bool> done{false};
    std::atomic<std::size_t> most{0};
    std::jthread sampler([&] {
        while (!done.load()) {
            const std::size_t now = BodyBytesHeld();
            if (now > most.load()) most.store(now);
            std::this_thread::sleep_for(1ms);
        }
    });
    std::atomic<int> complete{0};
    {
        std::vector<std::jthread> readers;
        for (int i = 0; i < 6; ++i)
            readers.emplace_back([&] {
                TransferResult read = HttpReadPageResult(server.base() + "/big");
                if (read.ok() && read.body.size() == kPage) ++complete;
                std::this_thread::sleep_for(100ms);  // works on the page, holding it
            });
    }
    done.store(true);
    EXPECT_EQ(complete.load(), 6);
    EXPECT_LE(most.load(), kBudget + kPage);
    EXPECT_EQ(BodyBytesHeld(), 0u);
}

}  // namespace
}  // namespace lumora

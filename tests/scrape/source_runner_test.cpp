/*
 * Checks the threading of SourceRunner. Run returns at once while a worker fetches the source's
 * page. Queued runs go one at a time and deliver their rows in click order. An empty result is
 * still delivered. Destroying the runner returns promptly, without delivering anything or starting
 * the queued runs. Deliveries records each handler call under a mutex, together with the calling
 * thread, so the test thread can wait for batches. SourceRunners is checked to read the form's
 * boxes at each Start and to refuse a page it does not run.
 */
#include "scrape/source_runner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "controls/edit_box.h"
#include "scrape_support.h"
#include "support/handler_gate.h"
#include "support/loopback_server.h"
#include "support/temp_files.h"

namespace lumora {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test::HandlerGate;
using test::LoopbackServer;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Sanitizers slow every step, so the bound for "returns promptly" is wider under them.
constexpr auto kPrompt = 1000ms;
#else
constexpr auto kPrompt = 200ms;
#endif

// Dereferences without a check; every page passed here names a known source.
const SourceDescriptor& Source(std::string_view page) { return *FindSource(page); }

// Collects deliveries from the runner's thread for the test's thread.
class Deliveries {
public:
    RowsHandler Handler() {
        // Runs on the runner's thread: the batch and the thread id are stored under the lock, and
        // waiters are woken after it is released.
        return [this](SourceRows rows) {
            {
                std::lock_guard lock(m_mutex);
                m_batches.push_back(std::move(rows));
                m_threads.push_back(std::this_thread::get_id());
            }
            m_changed.notify_all();
        };
    }
    bool WaitFor(std::size_t count, std::chrono::milliseconds deadline = 15s) {
        std::unique_lock lock(m_mutex);
        // Returns false if fewer than count batches arrived before the deadline.
        return m_changed.wait_for(lock, deadline, [&] { return m_batches.size() >= count; });
    }
    // Returns a copy taken under the lock, so the caller can read it while more batches arrive.
    std::vector<SourceRows> Batches() const {
        std::lock_guard lock(m_mutex);
        return m_batches;
    }
    std::vector<std::thread::id> Threads() const {
        std::lock_guard lock(m_mutex);
        return m_threads;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<SourceRows> m_batches;
    std::vector<std::thread::id> m_threads;
};

TEST(SourceRunnerThreads, ASlowSiteDoesNotHoldTheCallerAndItsRowsArrive) {
    LoopbackServer server;
    HandlerGate gate;  // never opened: the site answers after 3 s
    const std::string page = test::ReadDataFile("scrape_xianbaoba_forumdisplay.html");
    // Waiter(3s) holds the handler for 3 s unless the gate opens; here it never does, so every
    // answer comes after the full wait.
    server.Get("/forum.php", [&page, wait = gate.Waiter(3s)](const httplib::Request&, httplib::Response& response) {
        wait();
        response.set_content(page, "text/html; charset=gbk");
    });
    Deliveries deliveries;
    SourceRunner runner(Source("线报吧"));

    const auto clicked = Clock::now();
    runner.Run(test::SettingsAt(server.base()), {}, deliveries.Handler());
    // Run must return before the request finishes, and Pending still counts the run in flight.
    EXPECT_LT(Clock::now() - clicked, kPrompt);
    EXPECT_EQ(runner.Pending(), 1);
    // Waits until the request has reached the server, so the empty-batch check happens in the
    // middle of the request and not before it was sent.
    ASSERT_TRUE(gate.WaitForArrivals(1));
    EXPECT_TRUE(deliveries.Batches().empty());

    ASSERT_TRUE(deliveries.WaitFor(1));
    // The delivery waited out the 3 s handler, with 100 ms of slack.
    EXPECT_GE(Clock::now() - clicked, 2900ms);
    const auto batches = deliveries.Batches();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].size(), 5u);
    EXPECT_EQ(GbkToUtf8(batches[0][1][1]), "工行新用户领20元话费");
    // The handler ran on a worker, not on the caller's thread.
    EXPECT_NE(deliveries.Threads()[0], std::this_thread::get_id());
}

TEST(SourceRunnerThreads, AClickWhileRunningQueuesOneMoreRunAndRowsComeInClickOrder) {
    LoopbackServer server;
    HandlerGate gate;
    std::atomic<int> inFlight = 0, mostInFlight = 0;
    server.Get("/user.do", [&, wait = gate.Waiter()](const httplib::Request& request, httplib::Response& response) {
        // Keeps the largest number of handler calls at once, to show that the runs never
        // overlapped.
        mostInFlight = std::max(mostInFlight.load(), ++inFlight);
        const std::string index = request.get_param_value("index");
        // Only index 1 blocks, so the first run holds the worker until the gate opens while the
        // runs for pages 2 and 1 queue behind it.
        if (index == "1") wait();
        response.set_content("{\"data\":[{\"projectName\":\"page " + index + "\",\"website\":\"http://p" + index +
                                 ".example\",\"ydphone\":\"1\"}]}",
                             "application/json");
        --inFlight;
    });
    Deliveries deliveries;
    SourceRunner runner(Source("号码短租"));
    const Settings settings = test::SettingsAt(server.base());

    runner.Run(settings, {.page = "1", .item = "", .price = ""}, deliveries.Handler());
    ASSERT_TRUE(gate.WaitForArrivals(1));
    runner.Run(settings, {.page = "2", .item = "", .price = ""}, deliveries.Handler());
    runner.Run(settings, {.page = "1", .item = "", .price = ""}, deliveries.Handler());
    // One run is in flight and two are queued: each click while a run is going adds one more run.
    EXPECT_EQ(runner.Pending(), 3);
    gate.Open();

    ASSERT_TRUE(deliveries.WaitFor(3));
    ListView list(std::string(runner.source().list), ListColumns(runner.source()), runner.source().colour);
    // Batches are appended in delivery order, so the expected page 1, page 2, page 1 is the click
    // order.
    for (const SourceRows& rows : deliveries.Batches()) AppendRows(list, rows);
    EXPECT_EQ(test::ToUtf8(list.Rows()),
              (test::Utf8Rows{
                  {"page 1", "http://p1.example"}, {"page 2", "http://p2.example"}, {"page 1", "http://p1.example"}}));
    // A peak of 1 shows that each queued run started only after the previous one had finished.
    EXPECT_EQ(mostInFlight.load(), 1);
}

TEST(SourceRunnerThreads, ARunWithNoRowsIsStillDelivered) {
    LoopbackServer server;
    server.Serve("/", "<html></html>");
    Deliveries deliveries;
    SourceRunner runner(Source("寻宝阁"));
    runner.Run(test::SettingsAt(server.base()), {}, deliveries.Handler());
    ASSERT_TRUE(deliveries.WaitFor(1));
    EXPECT_TRUE(deliveries.Batches()[0].empty());
}

TEST(SourceRunnerThreads, DestroyingTheRunnerMidRequestReturnsPromptlyAndDeliversNothing) {
    LoopbackServer server;
    HandlerGate gate;  // declared after the server: opens before the server stops
    // The 30 s wait keeps the first request blocked far longer than the prompt bound, so a prompt
    // destruction cannot come from the request ending.
    server.Get("/search", [wait = gate.Waiter(30s)](const httplib::Request&, httplib::Response& response) {
        wait();
        response.set_content("", "text/html");
    });
    Deliveries deliveries;
    auto runner = std::make_unique<SourceRunner>(Source("京东物品"));
    const Settings settings = test::SettingsAt(server.base());
    runner->Run(settings, {}, deliveries.Handler());
    // The second Run queues behind the first, which gives the destruction a queued run to discard.
    runner->Run(settings, {}, deliveries.Handler());
    ASSERT_TRUE(gate.WaitForArrivals(1));

    const auto before = Clock::now();
    // Destroying the runner must neither wait out the blocked request nor deliver its result.
    runner.reset();
    EXPECT_LT(Clock::now() - before, kPrompt);
    EXPECT_TRUE(deliveries.Batches().empty());
    EXPECT_EQ(server.Hits("/search"), 1);  // the queued run never started
}

TEST(SourceRunnerThreads, ARunnerNeverUsedEndsAtOnce) {
    const auto before = Clock::now();
    { SourceRunner runner(Source("理财活动")); }
    EXPECT_LT(Clock::now() - before, kPrompt);
}

TEST(SourceRunnersThreads, StartReadsTheBoxesAtTheClickAndRunsThePagesSource) {
    LoopbackServer server;
    std::mutex mutex;
    std::vector<std::string> indexes;
    server.Get("/user.do", [&](const httplib::Request& request, httplib::Response& response) {
        {
            std::lock_guard lock(mutex);
            indexes.push_back(request.get_param_value("index"));
        }
        response.set_content(test::ReadDataFile("scrape_haoma_project_list.json"), "application/json");
    });
    Form form;
    // The box named 编辑框20 supplies the page number that 号码短租 sends as its index parameter.
    EditBox& pageBox = form.Add<EditBox>("编辑框20", "1");
    const Settings settings = test::SettingsAt(server.base());
    Deliveries deliveries;
    Deliveries stored;
    {
        SourceRunners runners;
        pageBox.SetText("3");
        ASSERT_TRUE(runners.Start("号码短租", form, settings, deliveries.Handler()));
        pageBox.SetText("4");  // the first run keeps what the box held at its click
        ASSERT_TRUE(runners.Start("号码短租", form, settings, deliveries.Handler()));
        ASSERT_TRUE(runners.Start("理财活动", form, settings, stored.Handler()));
        // Start refuses 赚客吧 and nothing is sent for it; the index list below holds only the two
        // 号码短租 requests.
        EXPECT_FALSE(runners.Start("赚客吧", form, settings, deliveries.Handler()));
        ASSERT_TRUE(deliveries.WaitFor(2));
        ASSERT_TRUE(stored.WaitFor(1));
    }
    std::lock_guard lock(mutex);
    EXPECT_EQ(indexes, (std::vector<std::string>{"3", "4"}));
    EXPECT_EQ(deliveries.Batches()[0].size(), 6u);  // one row per project, also the one without a website
    // The 13 rows of 理财活动 went to its own handler, apart from the 号码短租 batches.
    EXPECT_EQ(stored.Batches()[0].size(), 13u);
}

}  // namespace
}  // namespace lumora

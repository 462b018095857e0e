#pragma once

// The monitors over their own controls, wired as the command line wires them,
// with every cycle's report collected so that tests wait on reports instead
// of sleeping.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "controls/form.h"
#include "core/settings.h"
#include "monitor/keyword_list.h"
#include "monitor/monitors.h"
#include "support/site_settings.h"
#include "web/curl_transfer.h"

namespace lumora::test {

/// Transfer bounds short enough that a stalled test server cannot hold a test for long.
TransferLimits TestLimits();

/// The cycle reports of a run, in the order they came. Any thread.
class CycleLog {
public:
    void Add(const CycleReport& report);
    /// Waits until count reports have arrived; false on timeout.
    bool WaitFor(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    std::vector<CycleReport> reports() const;
    CycleReport At(std::size_t i) const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<CycleReport> m_reports;
};

/// Records the pauses the workers ask for and returns at once.
class PauseLog {
public:
    PauseFunction Function();
    std::vector<std::chrono::milliseconds> pauses() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::chrono::milliseconds> m_pauses;
};

/// The nine monitors over controls made in their own form.
struct MonitorHarness {
    /// options.onCycle is the log's; the reader, pause and cycle count are the caller's.
    MonitorHarness(Settings settings, Monitors::Options options);
    /// Ticks the slot's start radio and clicks it.
    void Start(int slot);

    Settings settings;
    KeywordList keywords;
    Form form;
    CycleLog log;
    std::unique_ptr<Monitors> monitors;  // last: stopped and joined first
};

/// Returns at once unless stopped: cycles follow one another without a wait.
bool NoPause(std::chrono::milliseconds, std::stop_token stop);

}  // namespace lumora::test

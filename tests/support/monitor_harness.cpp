/*
 * Gives the monitor tests short transfer limits, a thread-safe log of cycle reports to wait on, a
 * log of requested pauses, and a harness that builds Monitors over controls in its own form, with
 * each cycle report sent to its log.
 */
#include "support/monitor_harness.h"

#include "controls/toolkit.h"
#include "monitor/slot_controls.h"

namespace lumora::test {

TransferLimits TestLimits() {
    TransferLimits limits;
    limits.connectTimeout = std::chrono::seconds(2);
    limits.stallTimeout = std::chrono::seconds(3);
    limits.totalTimeout = std::chrono::seconds(5);
    return limits;
}

void CycleLog::Add(const CycleReport& report) {
    std::lock_guard lock(m_mutex);
    m_reports.push_back(report);
    m_changed.notify_all();
}

bool CycleLog::WaitFor(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    // True once at least count reports are held.
    return m_changed.wait_for(lock, timeout, [&] { return m_reports.size() >= count; });
}

std::vector<CycleReport> CycleLog::reports() const {
    std::lock_guard lock(m_mutex);
    return m_reports;
}

CycleReport CycleLog::At(std::size_t i) const {
    std::lock_guard lock(m_mutex);
    // at throws out_of_range for an index past the end.
    return m_reports.at(i);
}

PauseFunction PauseLog::Function() {
    return [this](std::chrono::milliseconds pause, std::stop_token) {
        std::lock_guard lock(m_mutex);
        m_pauses.push_back(pause);
        // Always true and ignores the stop token: each pause counts as fully elapsed.
        return true;
    };
}

std::vector<std::chrono::milliseconds> PauseLog::pauses() const {
    std::lock_guard lock(m_mutex);
    return m_pauses;
}

MonitorHarness::MonitorHarness(Settings settingsIn, Monitors::Options options) : settings(std::move(settingsIn)) {
    // Replaces any onCycle the caller set.
    options.onCycle = [this](const CycleReport& report) { log.Add(report); };
    monitors = std::make_unique<Monitors>(AddMonitorControls(form, settings), settings, keywords, std::move(options));
    monitors->SetUpMonitorGrids();
}

void MonitorHarness::Start(int slot) {
    // The radio is ticked first, as a click would, then StartMonitor runs.
    SetChecked(monitors->StartButtonOf(slot), true);
    monitors->StartMonitor(slot);
}

// False once a stop is requested, otherwise true, without waiting.
bool NoPause(std::chrono::milliseconds, std::stop_token stop) { return !stop.stop_requested(); }

}  // namespace lumora::test

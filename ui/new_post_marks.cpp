/*
 * Holds each monitor's new-post links as queued batches and hands them to the acknowledge callback
 * once the visible monitor's batches have come due. Add queues a batch due seenAfter from now,
 * SetVisibleSlot stops the timer and, for a slot coming into view, restarts every due time of that
 * slot. One single-shot timer, armed by Schedule, follows only the front batch of the visible
 * slot. AcknowledgeDue drains what is due and rearms. Slot 0 means nothing is in view, and its
 * queue stays empty.
 */
#include "ui/new_post_marks.h"

#include <algorithm>

namespace lumora {
namespace {

// A page nobody looks at must not gather links for ever; the monitors forget
// marks of links they no longer remember anyway.
constexpr std::size_t kMostPendingLinks = 5000;

}  // namespace

NewPostMarks::NewPostMarks(int monitors, std::chrono::milliseconds seenAfter, Acknowledge acknowledge, QObject* parent)
    : QObject(parent),
      m_seenAfter(seenAfter),
      m_acknowledge(std::move(acknowledge)),
      m_batches(static_cast<std::size_t>(std::max(monitors, 0)) + 1) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &NewPostMarks::AcknowledgeDue);
}

void NewPostMarks::Add(int slot, std::vector<Text> links) {
    if (!Valid(slot) || links.empty()) return;
    auto& batches = m_batches[static_cast<std::size_t>(slot)];
    batches.push_back({std::move(links), Clock::now() + m_seenAfter});
    std::size_t total = Pending(slot);
    // Drops the oldest whole batches until at most kMostPendingLinks remain, but keeps the newest
    // batch even if it alone is larger. Batches of 3000 and 2500 plus a new 1000 give 6500, so the
    // 3000 goes and 3500 stay.
    while (total > kMostPendingLinks && batches.size() > 1) {
        total -= batches.front().links.size();
        batches.pop_front();
    }
    // Other slots need no timer: their due times are set afresh when they come into view.
    if (slot == m_visible) Schedule();
}

void NewPostMarks::SetVisibleSlot(int slot) {
    if (!Valid(slot)) slot = 0;
    if (slot == m_visible) return;
    m_visible = slot;
    // Stopping first means that hiding a slot, or switching away, cancels its countdown; with no
    // slot in view the timer stays stopped.
    m_timer.stop();
    if (slot == 0) return;
    // Time in view starts again: a glance does not count as having seen them.
    const Clock::time_point due = Clock::now() + m_seenAfter;
    // All of a slot's batches share one due time, so they are acknowledged together in one
    // callback.
    for (Batch& batch : m_batches[static_cast<std::size_t>(slot)]) batch.due = due;
    Schedule();
}

std::size_t NewPostMarks::Pending(int slot) const {
    if (!Valid(slot)) return 0;
    std::size_t total = 0;
    for (const Batch& batch : m_batches[static_cast<std::size_t>(slot)]) total += batch.links.size();
    return total;
}

void NewPostMarks::Schedule() {
    const auto& batches = m_batches[static_cast<std::size_t>(m_visible)];
    if (m_visible == 0 || batches.empty()) {
        m_timer.stop();
        return;
    }
    // Batches are due in the order they came.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(batches.front().due - Clock::now());
    m_timer.start(std::max(left, std::chrono::milliseconds::zero()));
}

void NewPostMarks::AcknowledgeDue() {
    if (m_visible == 0) return;
    auto& batches = m_batches[static_cast<std::size_t>(m_visible)];
    std::vector<Text> links;
    const Clock::time_point now = Clock::now();
    // Every batch due by now goes into one vector, in arrival order.
    while (!batches.empty() && batches.front().due <= now) {
        auto& batch = batches.front().links;
        links.insert(links.end(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
        batches.pop_front();
    }
    const int slot = m_visible;
    // The timer is rearmed for what is left before calling out, so the callback sees settled state
    // even if it changes the visible slot or adds links; the slot it is given is the one drained.
    Schedule();
    if (!links.empty() && m_acknowledge) m_acknowledge(slot, links);
}

}  // namespace lumora

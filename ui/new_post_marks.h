#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <vector>

#include <QObject>
#include <QTimer>

#include "core/text.h"

namespace lumora {

/// When the new-post marks of the monitor grids go: a cycle's new posts are
/// acknowledged once their monitor's grid has been in front of the user,
/// without a break, for the whole delay since they arrived (or since the grid
/// last came into view). Monitors are numbered 1 to the count given (a
/// "slot" here is any monitor's number). Window's thread only.
class NewPostMarks : public QObject {
    Q_OBJECT
public:
    using Acknowledge = std::function<void(int slot, const std::vector<Text>& links)>;

    NewPostMarks(int monitors, std::chrono::milliseconds seenAfter, Acknowledge acknowledge, QObject* parent);

    /// The new posts of one cycle of slot.
    void Add(int slot, std::vector<Text> links);
    /// The slot whose page is in front of the user now; 0 for none.
    void SetVisibleSlot(int slot);
    int VisibleSlot() const { return m_visible; }
    /// Links of slot still waiting to be acknowledged here.
    std::size_t Pending(int slot) const;

private:
    using Clock = std::chrono::steady_clock;
    struct Batch {
        std::vector<Text> links;
        Clock::time_point due;  // meaningful only while the slot is visible
    };
    void Schedule();
    void AcknowledgeDue();
    bool Valid(int slot) const { return slot >= 1 && static_cast<std::size_t>(slot) < m_batches.size(); }

    std::chrono::milliseconds m_seenAfter;
    Acknowledge m_acknowledge;
    std::vector<std::deque<Batch>> m_batches;  // by monitor number, 0 unused
    int m_visible = 0;
    QTimer m_timer;
};

}  // namespace lumora

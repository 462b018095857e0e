#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <vector>

#include <QObject>
#include <QTimer>

#include "core/text.h"
#include "monitor/slot_table.h"

namespace lumora {

/// When the new-post marks of the monitor grids go: a cycle's new posts are
/// acknowledged once their slot's page has been in front of the user, without
/// a break, for the whole delay since they arrived (or since the page last
/// came into view). Window's thread only.
class NewPostMarks : public QObject {
    Q_OBJECT
public:
    using Acknowledge = std::function<void(int slot, const std::vector<Text>& links)>;

    NewPostMarks(std::chrono::milliseconds seenAfter, Acknowledge acknowledge, QObject* parent);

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

    std::chrono::milliseconds m_seenAfter;
    Acknowledge m_acknowledge;
    std::array<std::deque<Batch>, kSlotCount + 1> m_batches;  // by slot number
    int m_visible = 0;
    QTimer m_timer;
};

}  // namespace lumora

#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

#include "controls/edit_box.h"
#include "controls/grid.h"
#include "core/settings.h"
#include "monitor/board_cycle.h"
#include "monitor/board_site.h"
#include "monitor/cycle_pause.h"
#include "monitor/keyword_list.h"
#include "monitor/monitor_roster.h"
#include "monitor/page_reader.h"
#include "monitor/post_record.h"
#include "monitor/seen_links.h"
#include "monitor/slot_controls.h"
#include "monitor/slot_health.h"
#include "monitor/slot_table.h"
#include "state/state_store.h"

namespace lumora {

class StateStore;

/// What one finished cycle of a slot did; handed to observers on the worker's thread.
struct CycleReport {
    int number = 0;                // the monitor's number: the slot's, or kSlotCount + 1 onwards for a user board
    int slot = 0;                  // 1 to 9; 0 for a user board
    std::string board;             // a user board's name (UTF-8); empty for a slot
    int cycle = 0;                 // 1 for the slot's first cycle since its start
    std::vector<PostRecord> rows;  // the posts written, row 1 onwards (at most 49)
    int postsKept = 0;             // posts the cycle gathered, also those beyond row 49
    int pagesTried = 0;
    int pagesRead = 0;                  // transfers that completed with a 2xx (or unknown) status
    int pagesWithoutBlocks = 0;         // read with content, but no post block found
    std::string lastFailure;            // plain words of the last failed read, empty if none
    std::vector<std::string> failures;  // "ADDRESS: words" for every failed read, in order
    int refusedStatus = 0;              // 403, 429 or 503 that ended the paging, 0 if none
    /// The kept posts that are new, also those beyond row 49. With a store:
    /// never seen on the board before (its first recorded cycle is silent);
    /// without one: not shown before in this run (the slot's first cycle that
    /// read a page is the baseline).
    std::vector<PostRecord> newPosts;
    /// Parallel to newPosts: the push the store queued for the post, 0 for none.
    std::vector<std::int64_t> pushIds;
    SlotHealth health;  // the slot's health after this cycle
    std::chrono::system_clock::time_point finished;
};

/// The board monitors over the main window's controls: the nine slots and the
/// user's boards (see MonitorTarget for the numbers), their workers, the write
/// gate and the hand-over of each cycle's results. Every function taking a
/// number calls it a slot, whichever kind it is.
///
/// Start and stop run on the window's thread (or the command line's main
/// thread). Each running slot has one worker; a stop takes effect before
/// StopMonitor returns (no later grid write of that slot) and never waits for
/// the worker, which finishes or abandons its transfer on its own.
class Monitors {
public:
    struct Options {
        PageReader reader;
        PauseFunction pause = InterruptiblePause;
        /// Called after every cycle that was not stopped, on the worker's thread,
        /// never after the slot's StopMonitor has returned; it must not call back
        /// into the monitors' start, stop or acknowledge functions.
        std::function<void(const CycleReport&)> onCycle;
        /// A worker ends on its own after this many cycles; 0 runs until stopped.
        int maxCycles = 0;
        /// Where "new" is kept across runs; each worker records its cycles there
        /// (one transaction per cycle). nullptr keeps nothing: new is new to this run.
        StateStore* store = nullptr;
        /// With a store: every new kept post's push is queued there with its cycle.
        bool queuePushes = false;
    };

    /// Works over every monitor's controls, which the caller has made and which
    /// outlive the monitors; every monitor needs all four. Settings outlive it too.
    Monitors(const MonitorControls& controls, const Settings& settings, const KeywordList& keywords, Options options);
    /// Stops every worker and waits for all of them.
    ~Monitors();
    Monitors(const Monitors&) = delete;
    Monitors& operator=(const Monitors&) = delete;

    /// The monitors served: the nine slots and the user's boards.
    int Count() const { return static_cast<int>(m_slots.size()); }
    /// What monitor number watches; the number must be within 1 to Count().
    const MonitorTarget& TargetOf(int number) const;

    /// Gives every grid its columns; once, when the window is created.
    void SetUpMonitorGrids();
    /// The start radio's click: starts the slot's worker if the radio is ticked
    /// and no worker of the slot is running.
    void StartMonitor(int slot);
    /// The stop button's click: clears the run flag, unticks the radio, and
    /// ends the worker without waiting for it.
    void StopMonitor(int slot);
    void StopAll();
    /// A worker serves the slot and has neither been stopped nor ended on its own.
    bool IsRunning(int slot) const;

    /// As of the slot's last finished cycle. Any thread.
    SlotHealth HealthOf(int slot) const;
    /// New posts the user has not acknowledged yet; never more than the slot
    /// remembers links (SeenLinks' capacity), however long nobody looks. Any thread.
    std::size_t UnacknowledgedCount(int slot) const;
    /// The user has had the slot's page in front of them: every new mark goes.
    void AcknowledgeNewPosts(int slot);
    /// The user opened a row: its post is no longer new.
    void AcknowledgeRow(int slot, int row);
    /// These posts have been in front of the user long enough; later marks stay.
    void AcknowledgeLinks(int slot, const std::vector<Text>& links);

    Grid& GridOf(int slot) const;
    EditBox& AddressBoxOf(int slot) const;
    EditBox& IntervalBoxOf(int slot) const;
    RadioButton& StartButtonOf(int slot) const;

private:
    struct Slot;
    /// nullptr for a number outside 1 to Count().
    Slot* SlotOf(int number) const;
    void RunMonitor(int number, std::stop_token stop);
    /// Records the cycle in the store; per kept post whether it is new and the
    /// push queued for it. The outcome's error when the store failed.
    struct StoreVerdict {
        std::vector<bool> isNew;
        std::vector<std::int64_t> pushIds;
        std::optional<std::string> error;
    };
    StoreVerdict RecordCycle(int slotNumber, const Text& address, const BoardSite& board,
                             const BoardCycleResult& result) const;
    /// The indices of the new posts: by the verdict when given, else the shown
    /// posts not shown before in this run. Remembers them as unacknowledged.
    static std::vector<std::size_t> NotePosts(Slot& slot, const std::vector<PostRecord>& posts, int shown,
                                              bool readAnything, const std::vector<bool>* isNew);
    /// Writes the shown posts to rows 1 onwards and empties rows an earlier,
    /// longer cycle left; returns the rows to mark, or -1 when stopped.
    static int WriteRows(Slot& slot, const std::vector<PostRecord>& posts, int shown, bool readAnything,
                         std::stop_token stop);
    /// Marks the rows whose link is still unacknowledged; under the slot's gate.
    static void RefreshMarks(Slot& slot, int rows);
    void ReapFinished();

    const Settings& m_settings;
    const KeywordList& m_keywords;
    Options m_options;
    std::vector<std::unique_ptr<Slot>> m_slots;  // monitor N at N - 1
    struct Retired {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    std::mutex m_retiredMutex;
    std::list<Retired> m_retired;  // stopped workers, joined once they have returned
};

}  // namespace lumora

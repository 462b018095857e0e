/*
 * Runs one worker thread per started monitor that reads its board in cycles, writes the posts into
 * the slot's grid, tracks which links are new and unacknowledged, and hands a CycleReport to
 * onCycle. Each Slot pairs the window's controls with a writeGate that every grid write and report
 * of a cycle takes while rechecking the stop token; StopMonitor requests the stop under that same
 * gate, so no write follows it. Stopped threads move to m_retired and are joined by ReapFinished
 * once their finished flag is set, or by the destructor. stateMutex guards the seen links,
 * unacknowledged marks and health shared with the window's thread.
 */
#include "monitor/monitors.h"

#include <algorithm>
#include <unordered_set>

#include "controls/toolkit.h"
#include "core/thread_priority.h"

namespace lumora {

// The controls are references into the caller's MonitorControls; the target is fixed when the slot
// is made.
struct Monitors::Slot {
    Slot(MonitorTarget t, EditBox& address, EditBox& interval, RadioButton& start, Grid& g)
        : target(std::move(t)), addressBox(address), intervalBox(interval), startButton(start), grid(g) {}

    const MonitorTarget target;
    EditBox& addressBox;
    EditBox& intervalBox;
    RadioButton& startButton;
    Grid& grid;
    // Held across "is it stopped? then write" so that a stop can never fall
    // between the check and the write.
    std::mutex writeGate;
    std::jthread worker;
    // Set by the worker's lambda after RunMonitor returns; shared so a retired entry can still
    // read it after the slot gets a new worker.
    std::shared_ptr<std::atomic<bool>> workerFinished;
    // What the slot knows across cycles and starts, for the whole run; shared
    // with the window's thread. Lock order: writeGate, then stateMutex.
    mutable std::mutex stateMutex;
    SeenLinks seen;
    std::unordered_set<Text> unacknowledged;  // new links the user has not had in front of them
    // Only consulted without a verdict: until a cycle reads a page, no post is reported as new.
    bool baselineDone = false;
    SlotHealth health;
};

Monitors::Monitors(const MonitorControls& controls, const Settings& settings, const KeywordList& keywords,
                   Options options)
    : m_settings(settings), m_keywords(keywords), m_options(std::move(options)) {
    // Monitors beyond the controls given are not served; a number TargetOf rejects ends the loop,
    // so m_slots stays dense with monitor N at N - 1.
    const int count = std::min<int>(static_cast<int>(controls.size()), MonitorCount(settings));
    for (int number = 1; number <= count; ++number) {
        const SlotControls& own = controls[static_cast<std::size_t>(number - 1)];
        std::optional<MonitorTarget> target = lumora::TargetOf(settings, number);
        if (!target) break;
        m_slots.push_back(
            std::make_unique<Slot>(std::move(*target), *own.address, *own.interval, *own.start, *own.grid));
    }
}

Monitors::~Monitors() {
    StopAll();
    // Swapped out under the lock and destroyed outside it, so joins that wait for a transfer to
    // abort do not hold m_retiredMutex.
    std::list<Retired> retired;
    {
        std::lock_guard lock(m_retiredMutex);
        retired.swap(m_retired);
    }
    retired.clear();  // joins; every transfer aborts on its stop token
}

void Monitors::SetUpMonitorGrids() {
    for (const auto& slot : m_slots) SetUpMonitorGrid(slot->grid);
}

void Monitors::StartMonitor(int number) {
    Slot* found = SlotOf(number);
    if (!found) return;
    Slot& slot = *found;
    // A click that leaves the radio unticked starts nothing.
    if (!IsChecked(slot.startButton)) return;
    ReapFinished();
    std::lock_guard gate(slot.writeGate);
    // One worker per grid: a second tick while running changes nothing.
    if (slot.worker.joinable() && !slot.worker.get_stop_token().stop_requested() && !slot.workerFinished->load())
        return;
    slot.worker = {};  // one that ended on its own: joined at once
    auto finished = std::make_shared<std::atomic<bool>>(false);
    slot.workerFinished = finished;
    // The flag is stored only after RunMonitor returns, so ReapFinished joins threads that have
    // nothing left but to return.
    slot.worker = std::jthread([this, number, finished](std::stop_token stop) {
        RunMonitor(number, stop);
        finished->store(true);
    });
}

void Monitors::StopMonitor(int number) {
    Slot* found = SlotOf(number);
    if (!found) return;
    Slot& slot = *found;
    Retired stopped;
    {
        std::lock_guard gate(slot.writeGate);
        // Requesting the stop under the gate means any write the worker attempts afterwards sees
        // stop_requested and returns; the thread is moved out unjoined, so this never waits for
        // it.
        slot.worker.request_stop();
        stopped.thread = std::move(slot.worker);
        stopped.finished = std::move(slot.workerFinished);
    }
    SetChecked(slot.startButton, false);
    // A slot that was never started has no joinable thread and nothing to retire.
    if (stopped.thread.joinable()) {
        std::lock_guard lock(m_retiredMutex);
        m_retired.push_back(std::move(stopped));
    }
    ReapFinished();
}

void Monitors::StopAll() {
    for (int number = 1; number <= Count(); ++number) StopMonitor(number);
}

bool Monitors::IsRunning(int number) const {
    Slot* found = SlotOf(number);
    if (!found) return false;
    Slot& slot = *found;
    std::lock_guard gate(slot.writeGate);
    return slot.worker.joinable() && !slot.worker.get_stop_token().stop_requested() && slot.workerFinished &&
           !slot.workerFinished->load();
}

Monitors::Slot* Monitors::SlotOf(int number) const {
    // A number outside 1 to Count() gives nullptr, so the public functions ignore it; the
    // accessors below use at() and throw std::out_of_range instead.
    return number >= 1 && number <= Count() ? m_slots[static_cast<std::size_t>(number - 1)].get() : nullptr;
}

const MonitorTarget& Monitors::TargetOf(int number) const {
    return m_slots.at(static_cast<std::size_t>(number - 1))->target;
}

Grid& Monitors::GridOf(int number) const { return m_slots.at(static_cast<std::size_t>(number - 1))->grid; }
EditBox& Monitors::AddressBoxOf(int number) const {
    return m_slots.at(static_cast<std::size_t>(number - 1))->addressBox;
}
EditBox& Monitors::IntervalBoxOf(int number) const {
    return m_slots.at(static_cast<std::size_t>(number - 1))->intervalBox;
}
RadioButton& Monitors::StartButtonOf(int number) const {
    return m_slots.at(static_cast<std::size_t>(number - 1))->startButton;
}

void Monitors::ReapFinished() {
    // Stopped workers that have returned are joined here (instantly); those
    // still abandoning a transfer stay until a later call or the end.
    std::list<Retired> done;
    {
        std::lock_guard lock(m_retiredMutex);
        for (auto it = m_retired.begin(); it != m_retired.end();) {
            // next is taken before the splice because afterwards it belongs to done and
            // incrementing it would walk that list. Spliced entries are joined when done leaves
            // scope, after the lock is released.
            auto next = std::next(it);
            if (it->finished->load()) done.splice(done.end(), m_retired, it);
            it = next;
        }
    }
}

void Monitors::RunMonitor(int number, std::stop_token stop) {
    Slot* found = SlotOf(number);
    if (!found) return;
    // Many workers parsing at once must not make the window wait its turn.
    LowerCurrentThreadPriority();
    Slot& slot = *found;
    const BoardSite& board = *slot.target.board;
    const std::string base(slot.target.base);

    // Carried across cycles; BackOff returns the level the next cycle starts from.
    int backoffLevel = 0;
    for (int cycle = 1; !stop.stop_requested(); ++cycle) {
        // Read every cycle, so an edited address takes effect on the next cycle without a restart.
        const Text address = ReadText(slot.addressBox);
        const BoardCycleResult result = RunBoardCycle({.board = board,
                                                       .base = base,
                                                       .startAddress = address,
                                                       .keywords = m_keywords,
                                                       .exclude = m_settings.exclude,
                                                       .patterns = *slot.target.patterns,
                                                       .reader = m_options.reader,
                                                       .stop = stop});
        if (result.stopped) return;
        const std::vector<PostRecord>& posts = result.posts;
        const bool readAnything = result.pagesRead > 0;
        // Posts go to rows 1 onwards, so at most kGridRows - 1 are shown; the rest are still
        // counted and can be new.
        const int shown = std::min<int>(static_cast<int>(posts.size()), kGridRows - 1);

        CycleReport report;
        report.number = number;
        report.slot = slot.target.slot;
        if (slot.target.IsUserBoard()) report.board = slot.target.name;
        report.cycle = cycle;
        report.pagesTried = result.pagesTried;
        report.pagesRead = result.pagesRead;
        report.pagesWithoutBlocks = result.pagesWithoutBlocks;
        report.lastFailure = result.lastFailure;
        report.failures = result.failures;
        report.refusedStatus = result.refusedStatus;
        StoreVerdict verdict;
        if (m_options.store) verdict = RecordCycle(slot.target.slot, address, board, result);
        // A cycle the store could not record falls back to this run's own rule.
        const bool judged = m_options.store && !verdict.error;
        // With a verdict, new posts beyond the shown rows are reported too; pushIds stays parallel
        // to newPosts, holding 0 without a verdict.
        for (std::size_t i : NotePosts(slot, posts, shown, readAnything, judged ? &verdict.isNew : nullptr)) {
            report.newPosts.push_back(posts[i]);
            report.pushIds.push_back(judged ? verdict.pushIds[i] : 0);
        }

        // marked is -1 after a stop mid-write, shown when rows were written, or kGridRows - 1 when
        // nothing was read so every kept row's mark is refreshed.
        const int marked = WriteRows(slot, posts, shown, readAnything, stop);
        if (marked < 0) return;
        {
            std::lock_guard gate(slot.writeGate);
            if (stop.stop_requested()) return;
            RefreshMarks(slot, marked);
        }

        // The interval box is also read per cycle; the refused status and Retry-After wait from
        // this cycle feed BackOff.
        const NextPause next = BackOff(PauseForInterval(ReadText(slot.intervalBox)), backoffLevel, result.refusedStatus,
                                       result.retryAfter);
        backoffLevel = next.level;

        report.postsKept = result.postsKept;
        report.rows.assign(posts.begin(), posts.begin() + shown);
        report.finished = std::chrono::system_clock::now();
        {
            std::lock_guard state(slot.stateMutex);
            SlotHealth& health = slot.health;
            ++health.cycles;
            if (readAnything) health.lastSuccess = report.finished;
            health.pagesRead = report.pagesRead;
            health.postsKept = report.postsKept;
            health.lastFailure = report.lastFailure;
            health.lastFailureKind = result.lastFailureKind;
            health.lastFailureStatus = result.lastFailureStatus;
            health.markupChanged = report.pagesWithoutBlocks > 0;
            health.backingOff = report.refusedStatus != 0;
            health.nextPause = next.pause;
            // Empty when the store recorded the cycle or no store is used.
            health.stateError = verdict.error.value_or("");
            health.hostWait = result.hostWait;
            report.health = health;
        }
        // Under the gate: once StopMonitor has returned, no report of the slot follows.
        {
            std::lock_guard gate(slot.writeGate);
            if (stop.stop_requested()) return;
            if (m_options.onCycle) m_options.onCycle(report);
        }
        // Ending here sets the finished flag but leaves the radio ticked, so IsRunning turns false
        // and the next StartMonitor starts a fresh worker.
        if (m_options.maxCycles > 0 && cycle >= m_options.maxCycles) return;

        // A pause that returns false ends the worker.
        if (!m_options.pause(next.pause, stop)) return;
    }
}

Monitors::StoreVerdict Monitors::RecordCycle(int slotNumber, const Text& address, const BoardSite& board,
                                             const BoardCycleResult& result) const {
    const std::vector<PostRecord>& posts = result.posts;
    StoreVerdict verdict;
    verdict.isNew.assign(posts.size(), false);
    verdict.pushIds.assign(posts.size(), 0);
    if (result.parsed.empty() && posts.empty()) return verdict;  // nothing read: nothing to learn
    // One kept entry per identity, so a post shown twice in one cycle (bumped
    // while the cycle paged) is one history row and at most one push.
    std::vector<KeptPost> kept;
    std::vector<std::size_t> keptFrom;
    std::unordered_set<Text> keys;
    for (std::size_t i = 0; i < posts.size(); ++i) {
        const PostRecord& post = posts[i];
        Text key = IdentityOf(board, post.link).key;
        if (!keys.insert(key).second) continue;
        // keptFrom[j] is the index in posts of kept[j], used to carry the store's per-kept answers
        // back to posts.
        kept.push_back({std::move(key), post.category, post.title, post.author, post.link});
        keptFrom.push_back(i);
    }
    const CycleOutcome outcome = m_options.store->RecordBoardCycle({.board = {board.site, address, slotNumber},
                                                                    .parsed = result.parsed,
                                                                    .kept = kept,
                                                                    .queuePushes = m_options.queuePushes},
                                                                   std::chrono::system_clock::now());
    if (outcome.error) {
        verdict.error = outcome.error;
        return verdict;
    }
    std::unordered_set<Text> newKeys;
    // The store answers isNew per parsed entry; a key counts as new if any parsed entry with it is
    // new. Example: parsed [a, b] with isNew [false, true] and kept [b, a] marks only kept b, at
    // posts index keptFrom[0].
    for (std::size_t i = 0; i < result.parsed.size() && i < outcome.isNew.size(); ++i)
        if (outcome.isNew[i]) newKeys.insert(result.parsed[i].identity.key);
    for (std::size_t j = 0; j < kept.size(); ++j) {
        if (!newKeys.count(kept[j].identityKey)) continue;
        verdict.isNew[keptFrom[j]] = true;
        // The store's pushIds are indexed like kept, not parsed; a shorter list leaves the push id
        // 0.
        if (j < outcome.pushIds.size()) verdict.pushIds[keptFrom[j]] = outcome.pushIds[j];
    }
    return verdict;
}

std::vector<std::size_t> Monitors::NotePosts(Slot& slot, const std::vector<PostRecord>& posts, int shown,
                                             bool readAnything, const std::vector<bool>* isNew) {
    // Without a verdict, the first cycle that reads anything only learns what is there.
    std::vector<std::size_t> fresh;
    std::lock_guard state(slot.stateMutex);
    // With a verdict every kept post is judged; without one only the shown rows, since unshown
    // posts are never learnt then.
    const std::size_t count = isNew ? posts.size() : static_cast<std::size_t>(shown);
    for (std::size_t i = 0; i < count; ++i) {
        const PostRecord& post = posts[i];
        // The shown links are learnt either way, so that a cycle the store
        // cannot record has this run's memory to fall back on.
        const bool unseen = (i < static_cast<std::size_t>(shown) || (*isNew)[i]) && slot.seen.Insert(post.link);
        // With a verdict it alone decides; otherwise a link new to seen counts only after the
        // baseline.
        if (isNew ? (*isNew)[i] : unseen && slot.baselineDone) {
            fresh.push_back(i);
            slot.unacknowledged.insert(post.link);
        }
    }
    // A link the slot has forgotten would count as new again anyway;
    // dropping its mark keeps the marks within the seen links' bound
    // however long nobody looks.
    if (slot.unacknowledged.size() > slot.seen.size())
        std::erase_if(slot.unacknowledged, [&](const Text& link) { return !slot.seen.Contains(link); });
    // Set after the loop, so the baseline cycle itself reports nothing new.
    if (readAnything) slot.baselineDone = true;
    return fresh;
}

int Monitors::WriteRows(Slot& slot, const std::vector<PostRecord>& posts, int shown, bool readAnything,
                        std::stop_token stop) {
    // Rows 1..49, each under the gate so that no row lands after a stop.
    for (int i = 0; i < shown; ++i) {
        const PostRecord& post = posts[static_cast<std::size_t>(i)];
        std::lock_guard gate(slot.writeGate);
        if (stop.stop_requested()) return -1;
        slot.grid.SetRow(i + 1, 1, {post.category, post.title, post.author, post.link});
    }
    // Rows an earlier, longer cycle left would show posts this cycle did not
    // find; empty them, unless nothing was read at all.
    if (!readAnything) return kGridRows - 1;
    // Sized kLinkColumn so that, written from column 1, it blanks every column up to the link.
    static const std::vector<Text> kEmptyRow(kLinkColumn);
    for (int row = shown + 1; row < kGridRows; ++row) {
        std::lock_guard gate(slot.writeGate);
        if (stop.stop_requested()) return -1;
        // Rows already empty are skipped, sparing a grid write each.
        if (slot.grid.Cell(row, 1).empty() && slot.grid.Cell(row, 2).empty() && slot.grid.Cell(row, 3).empty() &&
            slot.grid.Cell(row, kLinkColumn).empty())
            continue;
        slot.grid.SetRow(row, 1, kEmptyRow);
    }
    return shown;
}

void Monitors::RefreshMarks(Slot& slot, int rows) {
    std::lock_guard state(slot.stateMutex);
    // Marks follow the grid's current link cells; a row without a link is unmarked.
    for (int row = 1; row <= rows && row < kGridRows; ++row) {
        Text link = slot.grid.Cell(row, kLinkColumn);
        slot.grid.SetRowMarked(row, !link.empty() && slot.unacknowledged.count(link) != 0);
    }
}

SlotHealth Monitors::HealthOf(int number) const {
    Slot* found = SlotOf(number);
    if (!found) return {};
    Slot& slot = *found;
    std::lock_guard state(slot.stateMutex);
    return slot.health;
}

std::size_t Monitors::UnacknowledgedCount(int number) const {
    Slot* found = SlotOf(number);
    if (!found) return 0;
    Slot& slot = *found;
    std::lock_guard state(slot.stateMutex);
    return slot.unacknowledged.size();
}

void Monitors::AcknowledgeNewPosts(int number) {
    Slot* found = SlotOf(number);
    if (!found) return;
    Slot& slot = *found;
    // Gate before stateMutex keeps the lock order, and the gate stops a worker's rows or marks
    // from landing in the middle of this.
    std::lock_guard gate(slot.writeGate);
    {
        std::lock_guard state(slot.stateMutex);
        slot.unacknowledged.clear();
    }
    RefreshMarks(slot, kGridRows - 1);
}

void Monitors::AcknowledgeRow(int number, int row) {
    Slot* found = SlotOf(number);
    if (!found) return;
    Slot& slot = *found;
    std::lock_guard gate(slot.writeGate);
    {
        std::lock_guard state(slot.stateMutex);
        // The link read from the grid now, so a row rewritten since the click acknowledges the
        // post that is in it at this moment.
        slot.unacknowledged.erase(slot.grid.Cell(row, kLinkColumn));
    }
    RefreshMarks(slot, kGridRows - 1);
}

void Monitors::AcknowledgeLinks(int number, const std::vector<Text>& links) {
    Slot* found = SlotOf(number);
    if (!found) return;
    Slot& slot = *found;
    std::lock_guard gate(slot.writeGate);
    {
        std::lock_guard state(slot.stateMutex);
        for (const Text& link : links) slot.unacknowledged.erase(link);
    }
    RefreshMarks(slot, kGridRows - 1);
}

}  // namespace lumora

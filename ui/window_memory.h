#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "controls/change_signal.h"
#include "core/text.h"

namespace lumora {

class KeywordStore;
class Monitors;
class StateStore;

/// The window's choices kept in the store: the keywords in force and on offer,
/// each monitor's interval box, which monitors run. Slots are kept by number,
/// the user's boards by name; a board gone from the settings is forgotten. Restored when the window is
/// made; saved as they change, by a writer thread of its own, so neither a
/// keystroke in an interval box nor a busy store ever holds up the window.
/// Made, used and destroyed on the window's thread.
class WindowMemory {
public:
    /// store nullptr: nothing is kept or restored. The store outlives this.
    explicit WindowMemory(StateStore* store);
    /// Writes what is still waiting, then ends the writer.
    ~WindowMemory();
    WindowMemory(const WindowMemory&) = delete;
    WindowMemory& operator=(const WindowMemory&) = delete;

    /// Fills the keyword texts and interval boxes as they were left; gives the
    /// numbers of the monitors that were running, which the caller restarts if
    /// it wants to.
    std::vector<int> Restore(KeywordStore& keywords, Monitors& monitors);
    /// From now on every change of these is saved.
    void Watch(KeywordStore& keywords, Monitors& monitors);
    /// Stops saving: the stops of a quitting window are not the user's choice.
    void Detach();

private:
    void Save(std::string key, Text value);
    void SaveRunning();
    void Write(std::stop_token stop);

    StateStore* m_store;
    Monitors* m_monitors = nullptr;
    KeywordStore* m_keywords = nullptr;
    std::vector<std::pair<ChangeSignal*, int>> m_subscriptions;
    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::map<std::string, Text> m_pending;  // the latest value per key
    std::jthread m_writer;
};

}  // namespace lumora

#include "ui/window_memory.h"

#include <sstream>
#include <unordered_map>

#include <QByteArray>

#include "monitor/monitors.h"
#include "state/state_store.h"
#include "ui/keyword_store.h"

namespace lumora {
namespace {

constexpr const char* kKeywordsKey = "keywords";
constexpr const char* kOfferedKey = "offered";
constexpr const char* kRunningKey = "running";               // slot numbers, separated by spaces
constexpr const char* kRunningBoardsKey = "running.boards";  // board keys, separated by spaces

// A user board is kept by its name, which outlasts a change of the settings'
// order. Percent-encoded: keys stay ASCII and values need no GBK form, so any
// name comes back as it was.
std::string BoardKey(const std::string& name) {
    return QByteArray::fromStdString(name).toPercentEncoding().toStdString();
}

std::string IntervalKey(const MonitorTarget& target) {
    if (target.IsUserBoard()) return "interval.board." + BoardKey(target.name);
    return "interval." + std::to_string(target.number);
}

}  // namespace

WindowMemory::WindowMemory(StateStore* store) : m_store(store) {
    if (m_store) m_writer = std::jthread([this](std::stop_token stop) { Write(stop); });
}

WindowMemory::~WindowMemory() {
    Detach();
    if (m_writer.joinable()) {
        m_writer.request_stop();
        m_writer.join();
    }
}

std::vector<int> WindowMemory::Restore(KeywordStore& keywords, Monitors& monitors) {
    std::vector<int> running;
    if (!m_store) return running;
    auto inForce = m_store->Choice(kKeywordsKey);
    auto offered = m_store->Choice(kOfferedKey);
    if (inForce || offered) keywords.Restore(offered.value_or(Text{}), inForce.value_or(Text{}));
    std::unordered_map<std::string, int> boards;  // by key
    for (int number = 1; number <= monitors.Count(); ++number) {
        const MonitorTarget& target = monitors.TargetOf(number);
        if (target.IsUserBoard()) boards.emplace(BoardKey(target.name), number);
        if (auto interval = m_store->Choice(IntervalKey(target))) monitors.IntervalBoxOf(number).SetText(*interval);
    }
    if (auto numbers = m_store->Choice(kRunningKey)) {
        std::istringstream in(*numbers);
        for (int slot = 0; in >> slot;)
            if (slot >= 1 && slot <= kSlotCount) running.push_back(slot);
    }
    // A board no longer in the settings is passed over.
    if (auto names = m_store->Choice(kRunningBoardsKey)) {
        std::istringstream in(*names);
        for (std::string key; in >> key;)
            if (auto found = boards.find(key); found != boards.end()) running.push_back(found->second);
    }
    return running;
}

void WindowMemory::Watch(KeywordStore& keywords, Monitors& monitors) {
    if (!m_store) return;
    m_keywords = &keywords;
    m_monitors = &monitors;
    keywords.SetOnAccept([this] {
        Save(kKeywordsKey, m_keywords->KeywordText());
        Save(kOfferedKey, m_keywords->AvailableKeywords());
    });
    for (int number = 1; number <= monitors.Count(); ++number) {
        EditBox& interval = monitors.IntervalBoxOf(number);
        m_subscriptions.emplace_back(&interval.changed(), interval.changed().Subscribe([this, number](const Change&) {
            Save(IntervalKey(m_monitors->TargetOf(number)), m_monitors->IntervalBoxOf(number).ReadText());
        }));
        // The start radio is ticked exactly while its monitor is meant to run.
        RadioButton& start = monitors.StartButtonOf(number);
        m_subscriptions.emplace_back(&start.changed(),
                                     start.changed().Subscribe([this](const Change&) { SaveRunning(); }));
    }
}

void WindowMemory::SaveRunning() {
    Text slotNumbers;
    Text boards;
    for (int number = 1; number <= m_monitors->Count(); ++number) {
        if (!m_monitors->StartButtonOf(number).IsChecked()) continue;
        const MonitorTarget& target = m_monitors->TargetOf(number);
        Text& list = target.IsUserBoard() ? boards : slotNumbers;
        if (!list.empty()) list += ' ';
        list += target.IsUserBoard() ? BoardKey(target.name) : std::to_string(number);
    }
    Save(kRunningKey, slotNumbers);
    Save(kRunningBoardsKey, boards);
}

void WindowMemory::Detach() {
    for (auto& [signal, id] : m_subscriptions) signal->Unsubscribe(id);
    m_subscriptions.clear();
    if (m_keywords) m_keywords->SetOnAccept({});
    m_keywords = nullptr;
}

void WindowMemory::Save(std::string key, Text value) {
    {
        std::lock_guard lock(m_mutex);
        m_pending[std::move(key)] = std::move(value);
    }
    m_wake.notify_one();
}

void WindowMemory::Write(std::stop_token stop) {
    for (;;) {
        std::vector<std::pair<std::string, Text>> batch;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, stop, [this] { return !m_pending.empty(); });
            batch.assign(std::make_move_iterator(m_pending.begin()), std::make_move_iterator(m_pending.end()));
            m_pending.clear();
        }
        // A failed write has nowhere better to go: the store reports its own
        // trouble when it is opened, and the next change writes again.
        if (!batch.empty()) m_store->SetChoices(batch);
        if (stop.stop_requested()) {
            std::lock_guard lock(m_mutex);
            if (m_pending.empty()) return;
        }
    }
}

}  // namespace lumora

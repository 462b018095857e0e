#include "ui/window_memory.h"

#include <sstream>

#include "monitor/monitors.h"
#include "state/state_store.h"
#include "ui/keyword_store.h"

namespace lumora {
namespace {

constexpr const char* kKeywordsKey = "keywords";
constexpr const char* kOfferedKey = "offered";
constexpr const char* kRunningKey = "running";  // slot numbers, separated by spaces

std::string IntervalKey(int slot) { return "interval." + std::to_string(slot); }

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
    for (int slot = 1; slot <= kSlotCount; ++slot)
        if (auto interval = m_store->Choice(IntervalKey(slot))) monitors.IntervalBoxOf(slot).SetText(*interval);
    if (auto slots = m_store->Choice(kRunningKey)) {
        std::istringstream in(*slots);
        for (int slot = 0; in >> slot;)
            if (slot >= 1 && slot <= kSlotCount) running.push_back(slot);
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
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        EditBox& interval = monitors.IntervalBoxOf(slot);
        m_subscriptions.emplace_back(&interval.changed(), interval.changed().Subscribe([this, slot](const Change&) {
            Save(IntervalKey(slot), m_monitors->IntervalBoxOf(slot).ReadText());
        }));
        // The start radio is ticked exactly while its monitor is meant to run.
        RadioButton& start = monitors.StartButtonOf(slot);
        m_subscriptions.emplace_back(&start.changed(), start.changed().Subscribe([this](const Change&) {
            Text running;
            for (int number = 1; number <= kSlotCount; ++number) {
                if (!m_monitors->StartButtonOf(number).IsChecked()) continue;
                if (!running.empty()) running += ' ';
                running += std::to_string(number);
            }
            Save(kRunningKey, running);
        }));
    }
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

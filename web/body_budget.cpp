#include "web/body_budget.h"

#include <algorithm>
#include <mutex>
#include <set>

namespace lumora {
namespace {

struct Budget {
    std::mutex mutex;
    std::size_t limit = kBodyBudgetDefaultBytes;
    std::size_t held = 0;
    std::uint64_t nextTicket = 1;
    std::set<std::uint64_t> running;  // tickets of reads under way, oldest first
};

Budget& TheBudget() {
    static Budget budget;
    return budget;
}

}  // namespace

void SetBodyBudget(std::size_t bytes) {
    Budget& budget = TheBudget();
    std::lock_guard lock(budget.mutex);
    budget.limit = bytes;
}

std::size_t BodyBytesHeld() {
    Budget& budget = TheBudget();
    std::lock_guard lock(budget.mutex);
    return budget.held;
}

BodyHold::BodyHold() {
    Budget& budget = TheBudget();
    std::lock_guard lock(budget.mutex);
    m_ticket = budget.nextTicket++;
    budget.running.insert(m_ticket);
}

BodyHold::~BodyHold() {
    Budget& budget = TheBudget();
    std::lock_guard lock(budget.mutex);
    budget.held -= m_held;
    budget.running.erase(m_ticket);
}

bool BodyHold::Grow(std::size_t size) {
    const std::size_t wanted = size > kBodyAllowanceBytes ? size - kBodyAllowanceBytes : 0;
    if (wanted <= m_held) return true;
    Budget& budget = TheBudget();
    std::lock_guard lock(budget.mutex);
    // The oldest running read may go past the budget once the others hold no
    // more than it: they grew within it, and pages being worked on are always
    // given back, so some read always moves, and at most one page beyond the
    // budget is held.
    const bool oldest = !budget.running.empty() && *budget.running.begin() == m_ticket;
    const std::size_t others = budget.held - m_held;
    if (oldest ? others > budget.limit : others + wanted > budget.limit) return false;
    budget.held += wanted - m_held;
    m_held = wanted;
    return true;
}

void BodyHold::Finish() {
    if (!m_running) return;
    Budget& budget = TheBudget();
    std::lock_guard lock(budget.mutex);
    budget.running.erase(m_ticket);
    m_running = false;
}

}  // namespace lumora

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace lumora {

/// What the bodies of all reads together may hold beyond a small allowance
/// each, process-wide, so that several monitors reading huge pages at once
/// take turns instead of holding every page in memory together. A read that
/// finds the budget spent pauses until bytes come back; the oldest read
/// running may go past the budget by its own page, so reads always move on
/// and at most one page more than the budget is held. Bytes
/// come back when the body's hold is dropped, which the caller keeps for as
/// long as it works on the page.
inline constexpr std::size_t kBodyAllowanceBytes = std::size_t{1} << 20;
inline constexpr std::size_t kBodyBudgetDefaultBytes = std::size_t{64} << 20;

/// The budget, shared by every read; the default unless a test changes it.
/// Any thread, any time; reads under way keep what they hold.
void SetBodyBudget(std::size_t bytes);

/// A read's share of the budget: what it holds, given back when the last
/// copy of it goes. Made by the transfer; any thread.
class BodyHold {
public:
    BodyHold();
    ~BodyHold();
    BodyHold(const BodyHold&) = delete;
    BodyHold& operator=(const BodyHold&) = delete;

    /// Makes room for a body of size bytes in all; false when this read must
    /// wait for others to give bytes back.
    bool Grow(std::size_t size);
    /// The read is over: it no longer counts as running, but keeps its bytes.
    void Finish();
    std::size_t held() const { return m_held; }

private:
    std::uint64_t m_ticket;
    std::size_t m_held = 0;
    bool m_running = true;
};

/// Bytes the holds hold right now, all reads together; for tests and benchmarks.
std::size_t BodyBytesHeld();

}  // namespace lumora

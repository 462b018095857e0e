/*
 * Runs Boost searches under a step budget. BoundedSearch hands the matcher CountingIterator
 * wrappers around the raw pointers, and every read or move through them subtracts from the
 * caller's SearchBudget, throwing OutOfSteps once the count goes negative or a watched stop is
 * seen. StepsFor sizes a budget from the text length. Once a budget is marked exhausted, every
 * later BoundedSearch on it returns false without searching, so one budget shared by several
 * searches caps their total work.
 */
#include "core/bounded_search.h"

#include <exception>
#include <iterator>

namespace lumora::detail {

namespace {

constexpr long long kStepsPerByte = 64;
constexpr long long kBaseSteps = 1 << 20;
// How often, in steps, the stop is looked at: well under a millisecond.
constexpr long long kStopCheckMask = (1 << 16) - 1;

struct OutOfSteps {};

// A pointer that charges every read and move to a budget. Boost's matcher
// gets to every byte through its iterators, so the steps bound its work
// whatever the pattern, and throwing ends a search at once (the matcher
// unwinds its own state on exceptions).
class CountingIterator {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    CountingIterator() = default;
    CountingIterator(const char* at, SearchBudget* budget) : m_at(at), m_budget(budget) {}

    const char* base() const { return m_at; }

    reference operator*() const {
        Charge(1);
        return *m_at;
    }
    reference operator[](difference_type n) const {
        Charge(1);
        return m_at[n];
    }
    CountingIterator& operator++() {
        Charge(1);
        ++m_at;
        return *this;
    }
    CountingIterator operator++(int) {
        CountingIterator old = *this;
        ++*this;
        return old;
    }
    CountingIterator& operator--() {
        Charge(1);
        --m_at;
        return *this;
    }
    CountingIterator operator--(int) {
        CountingIterator old = *this;
        --*this;
        return old;
    }
    CountingIterator& operator+=(difference_type n) {
        // A jump is charged its distance in either direction, so moving back 5 costs the same 5
        // steps as moving forward 5.
        Charge(n < 0 ? -n : n);
        m_at += n;
        return *this;
    }
    CountingIterator& operator-=(difference_type n) { return *this += -n; }
    friend CountingIterator operator+(CountingIterator it, difference_type n) { return it += n; }
    friend CountingIterator operator+(difference_type n, CountingIterator it) { return it += n; }
    friend CountingIterator operator-(CountingIterator it, difference_type n) { return it -= n; }
    // Distance and comparisons read no byte and move nothing, so they charge no steps.
    friend difference_type operator-(const CountingIterator& a, const CountingIterator& b) { return a.m_at - b.m_at; }
    friend bool operator==(const CountingIterator& a, const CountingIterator& b) { return a.m_at == b.m_at; }
    friend auto operator<=>(const CountingIterator& a, const CountingIterator& b) { return a.m_at <=> b.m_at; }

private:
    void Charge(long long steps) const {
        m_budget->steps -= steps;
        // The stop is looked at only when the remaining count lands on a multiple of 65536. A
        // multi-step charge from += can pass over such a value, and the stop is then seen at the
        // next landing.
        if (m_budget->steps < 0 || ((m_budget->steps & kStopCheckMask) == 0 && m_budget->stop.stop_requested())) {
            throw OutOfSteps{};
        }
    }

    const char* m_at = nullptr;
    SearchBudget* m_budget = nullptr;
};

}  // namespace

// For a 1000-byte text this gives 64 * 1000 + 1048576 = 1112576 steps. The base keeps tiny texts
// from starving patterns with a fixed startup cost.
long long StepsFor(std::size_t size) { return kStepsPerByte * static_cast<long long>(size) + kBaseSteps; }

bool BoundedSearch(const boost::regex& regex, const char* first, const char* last, SearchBudget& budget,
                   const char*& matchBegin, const char*& matchEnd) {
    // An exhausted budget stays exhausted, which is what ends FindAll's loop after a runaway.
    if (budget.exhausted) return false;
    if (budget.stop.stop_requested()) {
        budget.exhausted = true;
        return false;
    }
    boost::match_results<CountingIterator> match;
    try {
        if (!boost::regex_search(CountingIterator(first, &budget), CountingIterator(last, &budget), match, regex,
                                 boost::match_default)) {
            return false;
        }
    } catch (const OutOfSteps&) {
        budget.exhausted = true;
        return false;
    } catch (const std::exception&) {
        return false;
    }
    // base() turns the iterators back into pointers into the caller's text.
    matchBegin = match[0].first.base();
    matchEnd = match[0].second.base();
    return true;
}

}  // namespace lumora::detail

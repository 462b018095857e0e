#pragma once

#include <cstddef>
#include <stop_token>

#include <boost/regex.hpp>

namespace lumora::detail {

/// What one run of searches may still spend, in steps of Boost's matcher (a
/// character read or a position moved), and the stop it watches.
struct SearchBudget {
    long long steps = 0;
    std::stop_token stop;
    bool exhausted = false;  // steps ran out or the stop came; later searches find nothing
};

/// Steps allowed for searching text of size bytes: enough for any pattern
/// that reads each byte a few dozen times, far below a backtracking runaway.
long long StepsFor(std::size_t size);

/// The first match of regex in [first, last), searched as a text of its own,
/// charged to budget. A search that runs out of steps, sees the stop, or that
/// Boost abandons itself finds nothing. Any thread.
bool BoundedSearch(const boost::regex& regex, const char* first, const char* last, SearchBudget& budget,
                   const char*& matchBegin, const char*& matchEnd);

}  // namespace lumora::detail

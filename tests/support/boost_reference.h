#pragma once

// Boost alone, as the board patterns were searched before the faster engines
// came in: the reference the differential tests and the fuzz target compare
// those engines with. Header-only, so that the fuzz build can take it too.

#include <exception>
#include <locale>
#include <optional>
#include <string>
#include <string_view>

#include <boost/regex.hpp>

namespace lumora::test {

/// pattern as the board patterns read it: Perl syntax, "." crossing lines,
/// case ignored, the "C" locale.
inline boost::regex BoostReference(const std::string& pattern) {
    boost::regex regex;
    regex.imbue(std::locale::classic());
    regex.assign(pattern, boost::regex::perl | boost::regex::mod_s | boost::regex::no_mod_m | boost::regex::icase);
    return regex;
}

/// Every match of regex deleted, walked by GBK characters as ReplaceAllMatches
/// walks it (no match begins on a trail byte; an empty match keeps the
/// character after it); nothing when Boost gives up.
inline std::optional<std::string> BoostDeleteAll(const boost::regex& regex, std::string_view text) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    std::string result;
    const char* copied = begin;
    const char* boundary = begin;
    const char* from = begin;
    boost::cmatch match;
    auto width = [&](const char* at) { return (static_cast<unsigned char>(*at) >= 0x80 && at + 1 < end) ? 2 : 1; };
    try {
        while (from <= end) {
            const auto flags = from == begin ? boost::match_default : boost::match_default | boost::match_prev_avail;
            if (!boost::regex_search(from, end, match, regex, flags)) break;
            const char* const start = match[0].first;
            while (boundary < start) boundary += width(boundary);
            if (boundary != start) {
                from = boundary;
                continue;
            }
            result.append(copied, start);
            copied = match[0].second;
            if (match.length(0) == 0) {
                if (start == end) break;
                const char* const next = start + width(start);
                result.append(start, next);
                copied = next;
                from = next;
            } else {
                from = copied;
            }
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    result.append(copied, end);
    return result;
}

}  // namespace lumora::test

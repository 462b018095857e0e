#include "core/board_pattern.h"

#include <climits>
#include <cstddef>
#include <exception>
#include <iterator>
#include <locale>
#include <mutex>
#include <string>
#include <unordered_map>

#include <boost/regex.hpp>

#include "core/bounded_search.h"
#include "core/linear_pattern.h"

namespace lumora {

namespace detail {

// Boost is the reference engine. Plain literal searches answer first where
// they find its whole match (a literal chain), then RE2 where it reads the
// pattern alike; neither can run away.
struct CompiledPattern {
    boost::regex regex;
    std::unique_ptr<LiteralChain> chain;
    std::unique_ptr<LinearPattern> linear;
};

// Width of the GBK character at at: a lead byte takes its trail byte with it.
inline std::ptrdiff_t CharWidthAt(const char* at, const char* end) {
    return (IsLeadByte(static_cast<unsigned char>(*at)) && at + 1 < end) ? 2 : 1;
}

}  // namespace detail

namespace {

using Compiled = std::shared_ptr<const detail::CompiledPattern>;

// Syntax flags: Perl with "." matching line breaks and ^ $ at the text's ends only.
constexpr boost::regex::flag_type kSyntax = boost::regex::perl | boost::regex::mod_s | boost::regex::no_mod_m;

Compiled CompileUncached(std::string_view pattern, bool caseSensitive) {
    auto compiled = std::make_shared<detail::CompiledPattern>();
    // Imbued before assign, so that neither case folding nor character classes
    // follow a global locale the program may have set (a GBK locale would fold
    // lead bytes).
    compiled->regex.imbue(std::locale::classic());
    try {
        compiled->regex.assign(pattern.data(), pattern.data() + pattern.size(),
                               caseSensitive ? kSyntax : kSyntax | boost::regex::icase);
    } catch (const std::exception&) {
        return nullptr;
    }
    compiled->chain = detail::LiteralChain::Make(pattern, caseSensitive);
    if (!compiled->chain) compiled->linear = detail::LinearPattern::Make(pattern, caseSensitive);
    return compiled;
}

// Every pattern of the program is a constant (or a constant joined with a
// configured base address), so a small cache saves recompiling them per block.
// Bounded, so that callers with varying patterns cannot grow it without end.
class PatternCache {
public:
    Compiled Get(std::string_view pattern, bool caseSensitive) {
        std::string key;
        key.reserve(pattern.size() + 1);
        key.push_back(caseSensitive ? 'c' : 'i');
        key.append(pattern);
        {
            std::lock_guard lock(m_mutex);
            if (auto it = m_entries.find(key); it != m_entries.end()) {
                return it->second;
            }
        }
        Compiled compiled = CompileUncached(pattern, caseSensitive);
        if (compiled) {
            std::lock_guard lock(m_mutex);
            if (m_entries.size() < kMaxEntries) {
                m_entries.emplace(std::move(key), compiled);
            }
        }
        return compiled;
    }

private:
    static constexpr std::size_t kMaxEntries = 1024;
    std::mutex m_mutex;
    std::unordered_map<std::string, Compiled> m_entries;
};

PatternCache& Cache() {
    static PatternCache cache;
    return cache;
}

// The first match in [first, last), searched as a text of its own. RE2's
// searches take time linear in the text; Boost's are charged to budget.
bool Search(const detail::CompiledPattern& compiled, const char* first, const char* last, detail::SearchBudget& budget,
            const char*& matchBegin, const char*& matchEnd) {
    if (compiled.chain) return compiled.chain->Search(first, last, matchBegin, matchEnd);
    if (compiled.linear) return compiled.linear->Search(first, last, matchBegin, matchEnd);
    return detail::BoundedSearch(compiled.regex, first, last, budget, matchBegin, matchEnd);
}

}  // namespace

bool BoardPattern::Compile(std::string_view pattern, bool caseSensitive) {
    m_compiled = Cache().Get(pattern, caseSensitive);
    return m_compiled != nullptr;
}

PatternMatch BoardPattern::FindFirst(std::string_view text, int start, std::optional<int> length) const {
    if (!m_compiled || text.size() > static_cast<std::size_t>(INT_MAX)) {
        return {};
    }
    const long long size = static_cast<long long>(text.size());
    if (start < 1 || start > size) {
        return {};
    }
    const long long count = length ? *length : size - start + 1;
    if (count < 0 || start + count > size + 1) {
        return {};
    }
    const char* first = text.data() + (start - 1);
    detail::SearchBudget budget{detail::StepsFor(static_cast<std::size_t>(count)), {}, false};
    const char* matchBegin = nullptr;
    const char* matchEnd = nullptr;
    if (!Search(*m_compiled, first, first + count, budget, matchBegin, matchEnd)) {
        return {};
    }
    return {true, static_cast<int>(matchBegin - text.data()), static_cast<int>(matchEnd - matchBegin)};
}

std::vector<PatternMatch> BoardPattern::FindAll(std::string_view text, std::stop_token stop) const {
    std::vector<PatternMatch> matches;
    if (!m_compiled || text.empty() || text.size() > static_cast<std::size_t>(INT_MAX)) {
        return matches;
    }
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* from = begin;
    // One budget for the whole list, so that many cheap matches cannot add up
    // to a runaway either.
    detail::SearchBudget budget{detail::StepsFor(text.size()), stop, false};
    const char* matchBegin = nullptr;
    const char* matchEnd = nullptr;
    while (!stop.stop_requested() && Search(*m_compiled, from, end, budget, matchBegin, matchEnd)) {
        matches.push_back({true, static_cast<int>(matchBegin - begin), static_cast<int>(matchEnd - matchBegin)});
        // An empty match would be found again at the same place; past the last
        // byte there is nothing left to search.
        if (matchEnd == matchBegin || matchEnd == end) {
            break;
        }
        from = matchEnd;
    }
    return matches;
}

Text MatchedText(const PatternMatch& match, std::string_view text) {
    if (!match.matched || match.length <= 0 || match.offset < 0 ||
        static_cast<std::size_t>(match.offset) + static_cast<std::size_t>(match.length) > text.size()) {
        return {};
    }
    return Text(text.substr(static_cast<std::size_t>(match.offset), static_cast<std::size_t>(match.length)));
}

namespace {

// Every match that search finds replaced by what appendReplacement appends.
// search(from, flags, matchBegin, matchEnd) is the next match from from, as
// Boost finds it with those flags; it may throw when Boost gives up.
//
// The text is walked by characters, as Find walks it: a match that begins
// on the trail byte of a double-byte character (0x40 and up, so "]" or a
// letter) is passed over, and no deletion cuts a character in half.
template <class SearchFrom, class AppendReplacement>
Text ReplaceLoop(std::string_view text, const SearchFrom& search, const AppendReplacement& appendReplacement) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    Text result;
    result.reserve(text.size());
    const char* copied = begin;    // everything before this is in result
    const char* boundary = begin;  // a character start, never past the search point
    const char* from = begin;
    const char* start = nullptr;
    const char* stop = nullptr;
    try {
        while (from <= end) {
            const auto flags = from == begin ? boost::match_default : boost::match_default | boost::match_prev_avail;
            if (!search(from, flags, start, stop)) break;
            while (boundary < start) boundary += detail::CharWidthAt(boundary, end);
            if (boundary != start) {
                from = boundary;  // start is a trail byte: search again from the next character
                continue;
            }
            result.append(copied, start);
            appendReplacement(result);
            copied = stop;
            if (stop == start) {
                // An empty match: the character after it is copied, and the search goes on past it.
                if (start == end) break;
                const char* const next = start + detail::CharWidthAt(start, end);
                result.append(start, next);
                copied = next;
                from = next;
            } else {
                from = copied;
            }
        }
    } catch (const std::exception&) {
        return Text(text);
    }
    result.append(copied, end);
    return result;
}

}  // namespace

Text ReplaceAllMatches(std::string_view text, const BoardPattern& pattern, std::string_view replacement) {
    if (!pattern.m_compiled || text.empty()) {
        return {};
    }
    const detail::CompiledPattern& compiled = *pattern.m_compiled;
    const char* const end = text.data() + text.size();
    boost::cmatch match;
    auto boostSearch = [&](const char* from, boost::match_flag_type flags, const char*& start, const char*& stop) {
        if (!boost::regex_search(from, end, match, compiled.regex, flags)) return false;
        start = match[0].first;
        stop = match[0].second;
        return true;
    };
    // Deleting the matches of a chain of literals and lazy ".*?" (the tag
    // pattern, "href=", a quote): the chain finds Boost's matches. Boost
    // gives up on no search that finds one (it reads a few states a byte of
    // the match), but may on one that finds nothing after the chain's first
    // literal stands in the text (it tries every place of it to the end), so
    // that search is Boost's own, and a give-up leaves the text unchanged as before.
    if (compiled.chain && !compiled.chain->KeepsAfterSpace() && replacement.empty()) {
        const detail::LiteralChain& chain = *compiled.chain;
        auto chainSearch = [&](const char* from, boost::match_flag_type flags, const char*& start, const char*& stop) {
            if (chain.Search(from, end, start, stop)) return true;
            return chain.HasStart(from, end) && boostSearch(from, flags, start, stop);
        };
        return ReplaceLoop(text, chainSearch, [](Text&) {});
    }
    const std::string format(replacement);
    return ReplaceLoop(text, boostSearch,
                       [&](Text& result) { match.format(std::back_inserter(result), format, boost::format_all); });
}

Text ReplaceAllMatches(std::string_view text, std::string_view pattern, std::string_view replacement) {
    return ReplaceAllMatches(text, BoardPattern{pattern}, replacement);
}

}  // namespace lumora

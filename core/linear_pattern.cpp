#include "core/linear_pattern.h"

#include <cctype>
#include <cstring>
#include <string>

#include <re2/re2.h>

namespace lumora::detail {

namespace {

// RE2 refuses larger counts; Boost would take them.
constexpr int kMaxRepeat = 1000;

bool IsAsciiPunct(unsigned char c) { return c < 0x80 && std::ispunct(c); }

// An escape both engines read alike, at pattern[i] == '\\'; moves i past it.
bool AcceptEscape(std::string_view pattern, std::size_t& i) {
    if (i + 1 >= pattern.size()) return false;
    const unsigned char c = static_cast<unsigned char>(pattern[i + 1]);
    // \s is read alike once spelt out (see ForRe2): Boost's counts \v as space, RE2's does not.
    if (c == 'd' || c == 'D' || c == 's' || c == 't' || c == 'n' || c == 'r' || c == 'f' || IsAsciiPunct(c)) {
        i += 2;
        return true;
    }
    return false;
}

// A bracket class at pattern[i] == '['; moves i past its ']'. Ranges only run
// within digits, lower-case or upper-case letters, so case folding widens
// them the same way in both engines; '-' is literal only last.
bool AcceptClass(std::string_view pattern, std::size_t& i, bool caseSensitive) {
    std::size_t j = i + 1;
    if (j < pattern.size() && pattern[j] == '^') ++j;
    if (j < pattern.size() && (pattern[j] == ']' || pattern[j] == '-')) return false;
    bool empty = true;
    while (j < pattern.size() && pattern[j] != ']') {
        const unsigned char c = static_cast<unsigned char>(pattern[j]);
        if (c == '\\') {
            if (!AcceptEscape(pattern, j)) return false;
            if (j < pattern.size() && pattern[j] == '-' && j + 1 < pattern.size() && pattern[j + 1] != ']')
                return false;
        } else if (c == '[' || c == 0 || (c >= 0x80 && !caseSensitive)) {
            return false;
        } else if (j + 2 < pattern.size() && pattern[j + 1] == '-' && pattern[j + 2] != ']') {
            const unsigned char to = static_cast<unsigned char>(pattern[j + 2]);
            const bool sameKind = (std::isdigit(c) && std::isdigit(to)) || (std::islower(c) && std::islower(to)) ||
                                  (std::isupper(c) && std::isupper(to));
            if (!sameKind || to < c || c >= 0x80 || to >= 0x80) return false;
            j += 3;
        } else {
            ++j;
        }
        empty = false;
    }
    if (j >= pattern.size() || empty) return false;
    i = j + 1;
    return true;
}

// {m}, {m,} or {m,n} at pattern[i] == '{'; moves i past it.
bool AcceptCount(std::string_view pattern, std::size_t& i) {
    std::size_t j = i + 1;
    auto number = [&](int& value) {
        const std::size_t from = j;
        value = 0;
        while (j < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[j])) && j - from < 5) {
            value = value * 10 + (pattern[j++] - '0');
        }
        return j > from && value <= kMaxRepeat;
    };
    int low = 0;
    int high = 0;
    if (!number(low)) return false;
    if (j < pattern.size() && pattern[j] == ',') {
        ++j;
        if (j < pattern.size() && pattern[j] != '}' && (!number(high) || high < low)) return false;
    }
    if (j >= pattern.size() || pattern[j] != '}') return false;
    i = j + 1;
    return true;
}

// The literal text every match begins with: the pattern's leading plain
// characters, short of one a quantifier follows. None when an alternation
// could start a match elsewhere.
std::string LiteralPrefix(std::string_view pattern, bool caseSensitive) {
    constexpr std::size_t kMaxPrefix = 32;
    std::string prefix;
    if (pattern.find('|') != std::string_view::npos) return prefix;
    std::size_t i = 0;
    while (i < pattern.size() && prefix.size() < kMaxPrefix) {
        unsigned char c = static_cast<unsigned char>(pattern[i]);
        std::size_t next = i + 1;
        if (c == '\\' && i + 1 < pattern.size() && IsAsciiPunct(static_cast<unsigned char>(pattern[i + 1]))) {
            c = static_cast<unsigned char>(pattern[i + 1]);
            next = i + 2;
        } else if (std::strchr("\\.[](){}*+?|^$", c) != nullptr) {
            break;
        }
        if (next < pattern.size() && std::strchr("*+?{", pattern[next]) != nullptr) break;
        prefix.push_back(static_cast<char>(caseSensitive ? c : std::tolower(c)));
        i = next;
    }
    return prefix;
}

// The pattern as RE2 reads it alike: \s spelt out as the six bytes Boost's
// "C" locale counts as space. Only called on patterns HasLinearSyntax took.
std::string ForRe2(std::string_view pattern) {
    constexpr std::string_view kSpace = "\\t\\n\\x0B\\f\\r ";
    std::string out;
    out.reserve(pattern.size());
    bool inClass = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '\\' && i + 1 < pattern.size()) {
            if (pattern[i + 1] == 's') {
                if (inClass) {
                    out += kSpace;
                } else {
                    out += '[';
                    out += kSpace;
                    out += ']';
                }
            } else {
                out += c;
                out += pattern[i + 1];
            }
            ++i;
            continue;
        }
        if (c == '[' && !inClass) {
            inClass = true;
            out += c;
            // A leading "^" belongs to the class.
            if (i + 1 < pattern.size() && pattern[i + 1] == '^') out += pattern[++i];
            continue;
        }
        if (c == ']' && inClass) inClass = false;
        out += c;
    }
    return out;
}

}  // namespace

bool HasLinearSyntax(std::string_view pattern, bool caseSensitive) {
    // Whether the last item may take a quantifier: a literal, ".", a class or
    // an escape. Groups may not, since the engines differ on empty iterations.
    bool quantifiable = false;
    for (std::size_t i = 0; i < pattern.size();) {
        const unsigned char c = static_cast<unsigned char>(pattern[i]);
        switch (c) {
        case '\\':
            if (!AcceptEscape(pattern, i)) return false;
            quantifiable = true;
            continue;
        case '[':
            if (!AcceptClass(pattern, i, caseSensitive)) return false;
            quantifiable = true;
            continue;
        case '(':
            if (i + 1 < pattern.size() && pattern[i + 1] == '?') {
                if (i + 2 >= pattern.size() || pattern[i + 2] != ':') return false;
                i += 2;
            }
            ++i;
            quantifiable = false;
            continue;
        case ')':
        case '|':
            ++i;
            quantifiable = false;
            continue;
        case '*':
        case '+':
        case '?':
        case '{':
            if (!quantifiable) return false;
            if (c == '{') {
                if (!AcceptCount(pattern, i)) return false;
            } else {
                ++i;
            }
            if (i < pattern.size() && pattern[i] == '?') ++i;
            if (i < pattern.size() && pattern[i] == '+') return false;  // possessive
            quantifiable = false;
            continue;
        case '^':
        case '$':
        case 0:
            return false;
        default:
            // RE2's Latin-1 folding also pairs bytes 0xC0-0xFE, Boost's "C" locale does not.
            if (c >= 0x80 && !caseSensitive) return false;
            ++i;
            quantifiable = true;
            continue;
        }
    }
    return true;
}

LinearPattern::LinearPattern(std::unique_ptr<re2::RE2> re, std::string prefix, bool caseSensitive)
    : m_re(std::move(re)), m_prefix(std::move(prefix)), m_caseSensitive(caseSensitive) {}

LinearPattern::~LinearPattern() = default;

std::unique_ptr<LinearPattern> LinearPattern::Make(std::string_view pattern, bool caseSensitive) {
    if (!HasLinearSyntax(pattern, caseSensitive)) return nullptr;
    re2::RE2::Options options;
    options.set_encoding(re2::RE2::Options::EncodingLatin1);
    options.set_case_sensitive(caseSensitive);
    options.set_dot_nl(true);
    options.set_longest_match(false);
    options.set_log_errors(false);
    const std::string translated = ForRe2(pattern);
    auto re = std::make_unique<re2::RE2>(re2::StringPiece(translated.data(), translated.size()), options);
    if (!re->ok()) return nullptr;
    return std::unique_ptr<LinearPattern>(
        new LinearPattern(std::move(re), LiteralPrefix(pattern, caseSensitive), caseSensitive));
}

// The first place in [first, last) where the prefix stands; last when none.
// Each byte is looked at a bounded number of times, so this stays linear.
const char* LinearPattern::FindPrefix(const char* first, const char* last) const {
    const std::size_t size = m_prefix.size();
    const unsigned char lead = static_cast<unsigned char>(m_prefix[0]);
    const bool folds = !m_caseSensitive && std::islower(lead);
    for (const char* at = first; static_cast<std::size_t>(last - at) >= size; ++at) {
        const std::size_t room = static_cast<std::size_t>(last - at) - size + 1;
        const char* lower = static_cast<const char*>(std::memchr(at, lead, room));
        if (folds) {
            const std::size_t before = lower ? static_cast<std::size_t>(lower - at) : room;
            if (const void* upper = std::memchr(at, std::toupper(lead), before))
                lower = static_cast<const char*>(upper);
        }
        if (!lower) return last;
        at = lower;
        std::size_t k = 1;
        while (k < size &&
               (m_caseSensitive ? at[k] : static_cast<char>(std::tolower(static_cast<unsigned char>(at[k])))) ==
                   m_prefix[k]) {
            ++k;
        }
        if (k == size) return at;
    }
    return last;
}

bool LinearPattern::Search(const char* first, const char* last, const char*& matchBegin, const char*& matchEnd) const {
    // No match begins before the prefix does, and these patterns read nothing
    // before their match, so RE2 need not walk (forwards and back) that far.
    if (!m_prefix.empty()) {
        first = FindPrefix(first, last);
        if (first == last) return false;
    }
    const re2::StringPiece text(first, static_cast<std::size_t>(last - first));
    re2::StringPiece match;
    // Asking for the whole match only lets RE2 answer with its DFAs alone.
    if (!m_re->Match(text, 0, text.size(), re2::RE2::UNANCHORED, &match, 1)) return false;
    matchBegin = match.data();
    matchEnd = match.data() + match.size();
    return true;
}

}  // namespace lumora::detail

#include "core/linear_pattern.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string>

#include <re2/re2.h>

namespace lumora::detail {

namespace {

// RE2 refuses larger counts; Boost would take them.
constexpr int kMaxRepeat = 1000;

bool IsAsciiPunct(unsigned char c) { return c < 0x80 && std::ispunct(c); }

// Punctuation Boost reads as an assertion when escaped outside a class: \< and
// \> (word start and end), \` and \' (text start and end). RE2 reads a literal.
bool IsBoostAssertionEscape(unsigned char c) { return c == '<' || c == '>' || c == '`' || c == '\''; }

// An escape both engines read alike, at pattern[i] == '\\'; moves i past it.
bool AcceptEscape(std::string_view pattern, std::size_t& i, bool inClass) {
    if (i + 1 >= pattern.size()) return false;
    const unsigned char c = static_cast<unsigned char>(pattern[i + 1]);
    if (!inClass && IsBoostAssertionEscape(c)) return false;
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
            if (!AcceptEscape(pattern, j, true)) return false;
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
            if (!AcceptEscape(pattern, i, false)) return false;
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

namespace {

// The bytes Boost's \s takes in the "C" locale.
bool IsBoostSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// ASCII lower case, every other byte as it is: Boost's case folding in the "C" locale.
constexpr std::array<unsigned char, 256> kFolded = [] {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c) table[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    return table;
}();

// How often a byte turns up in the markup of a list page, roughly: bytes in
// order of falling frequency (measured on the saved pages). Absent ones are rare.
constexpr std::string_view kCommonBytes = "t\"ae <>s=irl/mdcohpn\n1f0-u2.3gyb';&45_\rvwk\tx8:?796()";

int Frequency(unsigned char c) {
    if (c >= 0x80) return 20;  // GBK text
    const std::size_t at = kCommonBytes.find(static_cast<char>(c));
    return at == std::string_view::npos ? 0 : static_cast<int>(kCommonBytes.size() - at);
}

// One item of a literal chain's pattern.
enum class Item { Literal, LazyAny, Spaces, Keep, LookAhead, LookEnd };

struct Token {
    Item item;
    char byte = 0;
};

bool QuantifierAt(std::string_view pattern, std::size_t i) {
    return i < pattern.size() && (pattern[i] == '*' || pattern[i] == '+' || pattern[i] == '?' || pattern[i] == '{');
}

// The pattern as items, groups read as plain text; false when it holds
// anything a literal chain does not take.
bool Tokenize(std::string_view pattern, bool caseSensitive, std::vector<Token>& tokens) {
    int groups = 0;
    bool inLook = false;
    for (std::size_t i = 0; i < pattern.size();) {
        const unsigned char c = static_cast<unsigned char>(pattern[i]);
        switch (c) {
        case '\\': {
            if (i + 1 >= pattern.size()) return false;
            const unsigned char e = static_cast<unsigned char>(pattern[i + 1]);
            if (e == 's') {
                if (i + 2 >= pattern.size() || pattern[i + 2] != '*' || QuantifierAt(pattern, i + 3)) return false;
                tokens.push_back({Item::Spaces});
                i += 3;
            } else if (e == 'K') {
                if (inLook || QuantifierAt(pattern, i + 2)) return false;
                tokens.push_back({Item::Keep});
                i += 2;
            } else if (IsAsciiPunct(e) && !IsBoostAssertionEscape(e)) {
                if (QuantifierAt(pattern, i + 2)) return false;
                tokens.push_back({Item::Literal, static_cast<char>(e)});
                i += 2;
            } else {
                return false;
            }
            continue;
        }
        case '.':
            if (pattern.substr(i, 3) != ".*?" || QuantifierAt(pattern, i + 3)) return false;
            tokens.push_back({Item::LazyAny});
            i += 3;
            continue;
        case '(':
            if (inLook) return false;
            if (pattern.substr(i, 3) == "(?=") {
                inLook = true;
                tokens.push_back({Item::LookAhead});
                i += 3;
            } else if (pattern.substr(i, 3) == "(?:") {
                ++groups;
                i += 3;
            } else if (i + 1 < pattern.size() && pattern[i + 1] == '?') {
                return false;
            } else {
                ++groups;
                ++i;
            }
            continue;
        case ')':
            if (QuantifierAt(pattern, i + 1)) return false;
            if (inLook) {
                inLook = false;
                tokens.push_back({Item::LookEnd});
            } else if (groups-- == 0) {
                return false;
            }
            ++i;
            continue;
        case '[':
        case '{':
        case '}':
        case '*':
        case '+':
        case '?':
        case '|':
        case '^':
        case '$':
        case 0:
            return false;
        default:
            if (c >= 0x80 && !caseSensitive) return false;
            if (QuantifierAt(pattern, i + 1)) return false;
            tokens.push_back({Item::Literal, static_cast<char>(c)});
            ++i;
            continue;
        }
    }
    return groups == 0 && !inLook;
}

// The literal that starts at tokens[i]; moves i past it.
std::string LiteralAt(const std::vector<Token>& tokens, std::size_t& i) {
    std::string literal;
    while (i < tokens.size() && tokens[i].item == Item::Literal) literal += tokens[i++].byte;
    return literal;
}

}  // namespace

LiteralFinder::LiteralFinder(std::string literal, bool caseSensitive)
    : m_literal(std::move(literal)), m_caseSensitive(caseSensitive) {
    if (!m_caseSensitive) {
        for (char& c : m_literal) c = static_cast<char>(kFolded[static_cast<unsigned char>(c)]);
    }
    // The byte to scan for: the rarest, a folded letter costing both its cases.
    int best = 0;
    for (std::size_t i = 0; i < m_literal.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(m_literal[i]);
        // A folded letter is looked for byte by byte, not with memchr: the last choice.
        const bool letter = !m_caseSensitive && c >= 'a' && c <= 'z';
        const int cost = Frequency(c) + (letter ? 1000 : 0);
        if (i == 0 || cost < best) {
            best = cost;
            m_anchor = i;
        }
    }
    m_anchorLower = static_cast<unsigned char>(m_literal[m_anchor]);
    m_anchorUpper = m_anchorLower;
    if (!m_caseSensitive && m_anchorLower >= 'a' && m_anchorLower <= 'z')
        m_anchorUpper = static_cast<unsigned char>(m_anchorLower - ('a' - 'A'));
    m_border.assign(m_literal.size(), 0);
    for (std::size_t i = 1, k = 0; i < m_literal.size(); ++i) {
        while (k > 0 && m_literal[i] != m_literal[k]) k = m_border[k - 1];
        if (m_literal[i] == m_literal[k]) ++k;
        m_border[i] = k;
    }
}

// Scans for the anchor byte and compares the literal around each hit. Each
// byte is scanned once; when comparing stalls (a text of near misses), the
// rest is left to the table search, which reads each byte about twice, so no
// text costs more than a few reads a byte.
const char* LiteralFinder::Find(const char* first, const char* last) const {
    const std::size_t size = m_literal.size();
    const std::size_t length = static_cast<std::size_t>(last - first);
    if (size == 0 || length < size) return nullptr;
    // Hits at offsets in [m_anchor, hitEnd) are those of candidates at [0, length - size].
    const std::size_t hitEnd = length - size + m_anchor + 1;
    const bool twoCases = m_anchorUpper != m_anchorLower;
    std::size_t compared = 0;
    for (std::size_t at = m_anchor; at < hitEnd;) {
        std::size_t hit = hitEnd;
        if (!twoCases) {
            if (const void* found = std::memchr(first + at, m_anchorLower, hitEnd - at))
                hit = static_cast<std::size_t>(static_cast<const char*>(found) - first);
        } else {
            // A letter in either case: the two differ in bit 5 alone.
            hit = at;
            while (hit < hitEnd && (static_cast<unsigned char>(first[hit]) | 0x20) != m_anchorLower) ++hit;
        }
        if (hit >= hitEnd) return nullptr;
        const char* const candidate = first + (hit - m_anchor);
        std::size_t k = 0;
        if (m_caseSensitive) {
            while (k < size && candidate[k] == m_literal[k]) ++k;
        } else {
            while (k < size && static_cast<char>(kFolded[static_cast<unsigned char>(candidate[k])]) == m_literal[k])
                ++k;
        }
        if (k == size) return candidate;
        compared += k + 1;
        if (compared > 2 * hit + 64) return FindByTable(candidate + 1, last);
        at = hit + 1;
    }
    return nullptr;
}

const char* LiteralFinder::FindByTable(const char* first, const char* last) const {
    const std::size_t size = m_literal.size();
    std::size_t k = 0;
    for (const char* at = first; at < last; ++at) {
        const char c = m_caseSensitive ? *at : static_cast<char>(kFolded[static_cast<unsigned char>(*at)]);
        while (k > 0 && c != m_literal[k]) k = m_border[k - 1];
        if (c == m_literal[k]) ++k;
        if (k == size) return at + 1 - size;
    }
    return nullptr;
}

LiteralChain::LiteralChain(std::vector<LiteralFinder> literals, bool keepsAfterSpace)
    : m_literals(std::move(literals)), m_keepsAfterSpace(keepsAfterSpace) {}

std::unique_ptr<LiteralChain> LiteralChain::Make(std::string_view pattern, bool caseSensitive) {
    std::vector<Token> tokens;
    if (!Tokenize(pattern, caseSensitive, tokens)) return nullptr;
    std::vector<LiteralFinder> literals;
    std::size_t i = 0;
    std::string literal = LiteralAt(tokens, i);
    if (literal.empty()) return nullptr;
    literals.emplace_back(std::move(literal), caseSensitive);
    auto at = [&](std::size_t j, Item item) { return j < tokens.size() && tokens[j].item == item; };
    // L1\s*\K.*?(?=\s*L2), L2 not starting with white space (the look-ahead's
    // \s* would give some back to it).
    if (at(i, Item::Spaces) && at(i + 1, Item::Keep) && at(i + 2, Item::LazyAny) && at(i + 3, Item::LookAhead) &&
        at(i + 4, Item::Spaces)) {
        i += 5;
        literal = LiteralAt(tokens, i);
        if (literal.empty() || IsBoostSpace(static_cast<unsigned char>(literal[0])) || !at(i, Item::LookEnd) ||
            i + 1 != tokens.size()) {
            return nullptr;
        }
        literals.emplace_back(std::move(literal), caseSensitive);
        return std::unique_ptr<LiteralChain>(new LiteralChain(std::move(literals), true));
    }
    // L1.*?L2.*?…Ln
    while (i < tokens.size()) {
        if (!at(i, Item::LazyAny)) return nullptr;
        while (at(i, Item::LazyAny)) ++i;
        literal = LiteralAt(tokens, i);
        if (literal.empty()) return nullptr;
        literals.emplace_back(std::move(literal), caseSensitive);
    }
    return std::unique_ptr<LiteralChain>(new LiteralChain(std::move(literals), false));
}

// The leftmost match starts at the first literal's first place: a later one
// leaves less text for the rest. Each lazy ".*?" then stops at the first place
// of the literal after it, and Boost never backtracks past it, since a later
// place would leave less text again. The author's shape: \s* takes all the
// white space after L1, \K starts the match there, and the match ends where
// the white space before the first L2 after it begins (not before its start).
bool LiteralChain::Search(const char* first, const char* last, const char*& matchBegin, const char*& matchEnd) const {
    const char* const start = m_literals[0].Find(first, last);
    if (!start) return false;
    const char* at = start + m_literals[0].size();
    if (m_keepsAfterSpace) {
        while (at < last && IsBoostSpace(static_cast<unsigned char>(*at))) ++at;
        const char* end = m_literals[1].Find(at, last);
        if (!end) return false;
        while (end > at && IsBoostSpace(static_cast<unsigned char>(end[-1]))) --end;
        matchBegin = at;
        matchEnd = end;
        return true;
    }
    for (std::size_t i = 1; i < m_literals.size(); ++i) {
        const char* const found = m_literals[i].Find(at, last);
        if (!found) return false;
        at = found + m_literals[i].size();
    }
    matchBegin = start;
    matchEnd = at;
    return true;
}

bool LiteralChain::HasStart(const char* first, const char* last) const {
    return m_literals[0].Find(first, last) != nullptr;
}

}  // namespace lumora::detail

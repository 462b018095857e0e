#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace re2 {
class RE2;
}

namespace lumora::detail {

/// True when pattern only uses syntax that Boost.Regex (Perl, "." crossing
/// lines, ASCII case folding in the "C" locale) and RE2 (Latin-1, leftmost
/// first) read alike, so that both find the same whole match everywhere:
/// literals, ".", classes of ASCII characters, \d \D, escaped punctuation,
/// non-capturing and capturing groups, alternation, and the greedy and lazy
/// forms of * + ? {m,n} on a single item. Anything else (anchors, \b \w \s,
/// lookaround, back references, quantified groups, bytes above 0x7F when
/// folding case) is left to Boost alone.
bool HasLinearSyntax(std::string_view pattern, bool caseSensitive);

/// A board pattern compiled for RE2, whose searches take time linear in the
/// searched text whatever the pattern and page.
class LinearPattern {
public:
    /// Null when the pattern is not of linear syntax or RE2 refuses it.
    static std::unique_ptr<LinearPattern> Make(std::string_view pattern, bool caseSensitive);
    ~LinearPattern();

    /// The first match in [first, last), searched as a text of its own. Any thread.
    bool Search(const char* first, const char* last, const char*& matchBegin, const char*& matchEnd) const;

private:
    LinearPattern(std::unique_ptr<re2::RE2> re, std::string prefix, bool caseSensitive);
    const char* FindPrefix(const char* first, const char* last) const;

    std::unique_ptr<re2::RE2> m_re;
    std::string m_prefix;  // literal text every match begins with, lower-cased when folding
    bool m_caseSensitive = true;
};

/// One literal of a LiteralChain, found by scanning for its rarest byte and
/// comparing the rest (ASCII case folded when asked), in time linear in the
/// searched text whatever the literal and text.
class LiteralFinder {
public:
    LiteralFinder(std::string literal, bool caseSensitive);

    /// The first place in [first, last) where the whole literal stands; null when none.
    const char* Find(const char* first, const char* last) const;
    std::size_t size() const { return m_literal.size(); }

private:
    const char* FindByTable(const char* first, const char* last) const;

    std::string m_literal;  // lower-cased when folding
    bool m_caseSensitive = true;
    std::size_t m_anchor = 0;  // the literal's byte that is scanned for
    unsigned char m_anchorLower = 0;
    unsigned char m_anchorUpper = 0;    // differs when folding a letter
    std::vector<std::size_t> m_border;  // Knuth-Morris-Pratt table, for texts where the scan stalls
};

/// A board pattern whose whole match plain literal searches find, exactly
/// where Boost finds it: literals joined by lazy ".*?" (groups around them
/// read as plain text), such as <tbody id="normalthread_.*?">.*?</tbody>,
/// or the author's shape, a literal, \s*, \K, ".*?" and a look-ahead for
/// \s* and a literal, such as <cite>\s*\K.*?(?=\s*</cite>). Each literal is
/// the first one after the one before it, so a search reads every byte of
/// the text a bounded number of times, and there is nothing to give up on.
class LiteralChain {
public:
    /// Null when the pattern is of neither shape.
    static std::unique_ptr<LiteralChain> Make(std::string_view pattern, bool caseSensitive);

    /// The first match in [first, last), searched as a text of its own. Any thread.
    bool Search(const char* first, const char* last, const char*& matchBegin, const char*& matchEnd) const;

    /// Whether the first literal stands anywhere in [first, last): a search
    /// that finds no match there is one where Boost may have worked hard.
    bool HasStart(const char* first, const char* last) const;

    /// The author's shape, whose matches Boost may give up on even when found.
    bool KeepsAfterSpace() const { return m_keepsAfterSpace; }

private:
    LiteralChain(std::vector<LiteralFinder> literals, bool keepsAfterSpace);

    std::vector<LiteralFinder> m_literals;
    bool m_keepsAfterSpace = false;  // the author's shape: L1\s*\K.*?(?=\s*L2)
};

}  // namespace lumora::detail

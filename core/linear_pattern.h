#pragma once

#include <memory>
#include <string>
#include <string_view>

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

}  // namespace lumora::detail

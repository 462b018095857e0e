#include "core/site_patterns.h"

#include "core/board_pattern.h"
#include "core/script_regex.h"

namespace lumora {
namespace {

constexpr std::string_view kBase = "{base}";

// The board parsers' patterns. Every one is lazy and "." crosses lines, so a
// field is the shortest text from its first start marker in the block to its
// end marker.
constexpr std::string_view kForumBlock = R"re(<tbody id="normalthread_.*?">.*?</tbody>)re";
constexpr std::string_view kForumCategory = R"re(<.*?filter=typeid&amp;typeid=.*?">.*?</a>]</em>)re";
constexpr std::string_view kForumTitle = R"re(<th.*?thread-.*?" class=.*?>.*?</a>)re";
// 赚客吧 writes two spaces before class= in its title links.
constexpr std::string_view kZhuanKeBaTitle = R"re(<th.*?thread-.*?"  class=.*?>.*?</a>)re";
// The author is the block's first <cite> element. Discuz! writes a line break
// between <cite> and the author's link (or the anonymous text), and none in
// the last poster's cell; \K leaves that white space out of the match.
constexpr std::string_view kCiteAuthor = R"re(<cite>\s*\K.*?(?=\s*</cite>))re";

// The sources' patterns, byte for byte as the sites' pages need them.

// A Discuz! thread list: number and title both from the thread's "s xst"
// subject link (tid=N, or thread-N-… with the forum's URL rewriting on). The
// icon, page and reply-count links carry "tid=N&amp;extra=" as well, so the
// match may not run from one tag into another.
constexpr std::string_view kXianBaoBaPattern = R"re((?:tid=|thread-)(\d+)[^"]*"[^>]*class="s xst">(.*?)</a>)re";

constexpr std::string_view kAiQPattern = R"re(</i><a href="(.*?)" title="(.*?)" target=)re";

// Only thumbnails indented by eight tabs are articles of the home page's list.
constexpr std::string_view kXunBaoGePattern =
    "\t\t\t\t\t\t\t\t"
    R"re(<a href="(.*?)" class="post-thumbnail" [\s\S]*?" alt="(.*?)" width="[\s\S]*?)re";

// "/info/?" makes the slash optional: the cell keeps the "?" of "/info/?123.html".
constexpr std::string_view kQingShengPattern =
    R"re(a style="" href="/info/?(.*?)" target="_blank" title="[\s\S]*?target="_blank" title="(.*?)">[\s\S]*?)re";

// One row per <li><a href=…> item, from that item alone: group 1, read ahead,
// is the link's title attribute, or its text when the title is absent or
// empty; group 2 is the href.
constexpr std::string_view kXiaoGaoPattern =
    R"re(<li><a href="(?=[^"]*"(?:[^>]*?\stitle="(?=[^"])|[^>]*>)([^"<]*))([^"]*)")re";

constexpr std::string_view kLendingPattern =
    R"re(alt="(.*?)" width="440[\s\S]*?" target="_blank" class="f_link">(.*?)</a>)re"
    "\xA1\xBF"  // 】
    R"re([\s\S]*?<a href="/product/(.*?)"[\s\S]*?)re";

constexpr std::string_view kPriceSearchPattern =
    R"re(title="(.*?)" href="//(.*?)"[\s\S]*?</em><i>(.*?)</i></strong>)re";

// The list is read as JSON (scrape/project_list.cpp); this pattern says what
// that reading gives, and is matched instead only when the settings replace it.
constexpr std::string_view kProjectListPattern = R"re("projectName":"([^"]*)"(?:[^{}]*?"website":"([^"]*)")?)re";

constexpr PatternDialect B = PatternDialect::Board;
constexpr PatternDialect S = PatternDialect::Script;

constexpr PatternEntry kTable[] = {
    {"赚客吧", "block", B, kForumBlock},
    {"赚客吧", "category", B, kForumCategory},
    {"赚客吧", "title", B, kZhuanKeBaTitle},
    {"赚客吧", "author", B, kCiteAuthor},
    {"赚客吧", "link", B, R"re(href="(h.*?)")re"},
    {"福利吧", "block", B, kForumBlock},
    {"福利吧", "category", B, kForumCategory},
    {"福利吧", "title", B, kForumTitle},
    {"福利吧", "author", B, kCiteAuthor},
    {"福利吧", "link", B, R"re(href="(thread-.*?)")re"},  // relative: the base goes in front of the match
    {"抢抢网", "block", B, kForumBlock},
    {"抢抢网", "category", B, kForumCategory},
    {"抢抢网", "title", B, kForumTitle},
    {"抢抢网", "author", B, kCiteAuthor},
    {"抢抢网", "link", B, R"re(href="{base}/thread-.*?")re"},
    {"线报屋", "block", B, R"re(<li(?:>|\s[^>]*>)<em>.*?</a></li>)re"},  // an <li> tag, never <link>
    {"线报屋", "category", B, R"re(<a href=".*?forum-.*?".*?</em>)re"},
    {"线报屋", "title", B, R"re(</em>.*?thread-.*?" title=.*?>.*?</a>)re"},
    {"线报屋", "author", B, kCiteAuthor},
    {"线报屋", "link", B, R"re(href="{base}/thread-.*?")re"},
    {"赚客之家", "block", B, R"re(<article class=.*?</article>)re"},
    {"赚客之家", "category", B, R"re(<a class="cat".*?</a>)re"},
    {"赚客之家", "title", B, R"re( <h2>.*?post-.*?" title=.*?>.*?</a>)re"},
    {"赚客之家", "author", B, kCiteAuthor},
    {"赚客之家", "link", B, R"re(href="{base}/post-.*?")re"},
    {"小高教学网", "pattern", S, kXiaoGaoPattern},
    {"爱Q生活网", "pattern", S, kAiQPattern},
    {"线报吧", "pattern", S, kXianBaoBaPattern},
    {"情圣娱乐网", "pattern", S, kQingShengPattern},
    {"寻宝阁", "pattern", S, kXunBaoGePattern},
    {"理财活动", "pattern", S, kLendingPattern},
    {"京东物品", "pattern", S, kPriceSearchPattern},
    {"号码短租", "pattern", S, kProjectListPattern},
};

std::string OverrideKey(std::string_view owner, std::string_view field) {
    std::string key(owner);
    key += '\n';
    key += field;
    return key;
}

}  // namespace

std::span<const PatternEntry> PatternTable() { return kTable; }

const PatternEntry* FindPatternEntry(std::string_view owner, std::string_view field) {
    for (const PatternEntry& entry : kTable)
        if (entry.owner == owner && entry.field == field) return &entry;
    return nullptr;
}

bool HasPatterns(std::string_view owner) {
    for (const PatternEntry& entry : kTable)
        if (entry.owner == owner) return true;
    return false;
}

Text SitePatterns::Get(std::string_view owner, std::string_view field) const {
    if (!m_overrides.empty())
        if (auto it = m_overrides.find(OverrideKey(owner, field)); it != m_overrides.end()) return it->second;
    const PatternEntry* entry = FindPatternEntry(owner, field);
    return entry ? Text(entry->builtIn) : Text();
}

void SitePatterns::Override(std::string_view owner, std::string_view field, Text pattern) {
    m_overrides[OverrideKey(owner, field)] = std::move(pattern);
}

const SitePatterns& BuiltInPatterns() {
    static const SitePatterns patterns;
    return patterns;
}

std::string BaseAddressPattern(std::string_view baseAddress) {
    static constexpr std::string_view kEscaped = "\\^$|()[]{}*+?";
    std::string pattern;
    pattern.reserve(baseAddress.size() + 8);
    for (const char c : baseAddress) {
        if (kEscaped.find(c) != std::string_view::npos) pattern.push_back('\\');
        pattern.push_back(c);
    }
    return pattern;
}

Text ExpandBase(std::string_view pattern, std::string_view baseAddress) {
    Text expanded;
    std::size_t from = 0;
    for (std::size_t at = pattern.find(kBase); at != std::string_view::npos; at = pattern.find(kBase, from)) {
        expanded.append(pattern.substr(from, at - from));
        expanded += BaseAddressPattern(baseAddress);
        from = at + kBase.size();
    }
    expanded.append(pattern.substr(from));
    return expanded;
}

std::optional<std::string> PatternProblem(PatternDialect dialect, const Text& pattern) {
    // Both engines read a pattern up to its first NUL; one inside would cut it silently.
    if (pattern.find('\0') != Text::npos) return "must not hold a NUL character";
    if (pattern.empty()) return "must not be empty";
    if (dialect == PatternDialect::Board) {
        BoardPattern compiled;
        if (!compiled.Compile(pattern, false)) return "does not compile as a board pattern (Perl syntax)";
    } else {
        ScriptRegex regex;
        if (!regex.Search(pattern, Text())) return "does not compile as a script pattern";
    }
    return std::nullopt;
}

}  // namespace lumora

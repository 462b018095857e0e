/*
 * Tests the built-in site pattern table and its lookups, the expansion of the {base} placeholder,
 * per-field overrides, the reading of pattern overrides and cookies from a settings file, and
 * which addresses each cookie is sent to. FindPatternEntry looks up one entry by owner and field.
 * SitePatterns returns an override where one is set and the built-in text otherwise.
 * LoadSettingsFile fills settings.patterns and settings.cookie from TOML, or refuses the whole
 * file with an error. SiteCookies takes each site's address and cookie from Settings and answers
 * For(address).
 */
#include "core/site_patterns.h"

#include <gtest/gtest.h>

#include "core/charset.h"
#include "core/settings.h"
#include "support/temp_files.h"

namespace lumora {
namespace {

using test::TempDir;

// Each board site must carry exactly the five fields block, category, title, author and link, all
// in the Board dialect.
const char* const kBoardSites[] = {"赚客吧", "福利吧", "抢抢网", "线报屋", "赚客之家"};
// Each source must carry a single "pattern" entry in the Script dialect.
const char* const kSources[] = {"小高教学网", "爱Q生活网", "线报吧",   "情圣娱乐网",
                                "寻宝阁",     "理财活动",  "京东物品", "号码短租"};

TEST(SitePatterns, EveryBoardSiteHasItsFiveFieldsAndEverySourceItsPatternAndAllCompile) {
    for (const char* site : kBoardSites)
        for (const char* field : {"block", "category", "title", "author", "link"}) {
            SCOPED_TRACE(std::string(site) + "." + field);
            const PatternEntry* entry = FindPatternEntry(site, field);
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->dialect, PatternDialect::Board);
            // Board patterns are compiled only after ExpandBase fills {base} with a sample
            // address. A result of nullopt from PatternProblem means the pattern compiles.
            EXPECT_EQ(PatternProblem(entry->dialect, ExpandBase(entry->builtIn, "http://127.0.0.1:8080")),
                      std::nullopt);
        }
    for (const char* source : kSources) {
        SCOPED_TRACE(source);
        const PatternEntry* entry = FindPatternEntry(source, "pattern");
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->dialect, PatternDialect::Script);
        // Script patterns are compiled as stored, with no placeholder expansion.
        EXPECT_EQ(PatternProblem(entry->dialect, Text(entry->builtIn)), std::nullopt);
    }
    // Five sites with five fields each, plus eight sources, gives 33 entries. An entry outside the
    // lists above would break this count.
    EXPECT_EQ(PatternTable().size(), 5u * 5u + 8u);
    // The two sets of fields do not mix: a board site has no "pattern", and a source such as 线报吧
    // has no "block".
    EXPECT_EQ(FindPatternEntry("赚客吧", "pattern"), nullptr);
    EXPECT_EQ(FindPatternEntry("线报吧", "block"), nullptr);
    // HasPatterns needs a whole owner name; "号码" is only the start of the source "号码短租".
    EXPECT_FALSE(HasPatterns("号码"));
}

TEST(SitePatterns, BaseStandsInTheLinkPatternsAsEscapedAddressText) {
    struct Row {
        const char* name;
        std::string pattern;
        std::string base;
        std::string expected;
    };
    const Row rows[] = {
        {"抢抢网's link", std::string(FindPatternEntry("抢抢网", "link")->builtIn), "http://www.qiangqiang5.com",
         R"(href="http://www.qiangqiang5.com/thread-.*?")"},
        {"线报屋's link", std::string(FindPatternEntry("线报屋", "link")->builtIn), "http://127.0.0.1:8080",
         R"(href="http://127.0.0.1:8080/thread-.*?")"},
        {"赚客之家's link", std::string(FindPatternEntry("赚客之家", "link")->builtIn), "https://a.test",
         R"(href="https://a.test/post-.*?")"},
        {"metacharacters escaped, dots kept", "{base}/x", "http://[::1]:80", R"(http://\[::1\]:80/x)"},
        {"every occurrence", "{base}|{base}", "http://a.b", "http://a.b|http://a.b"},
        {"nothing to expand", "href=\"(h.*?)\"", "http://a.b", "href=\"(h.*?)\""},
        {"a brace that is no placeholder", "a{2}{bas}", "http://a.b", "a{2}{bas}"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ExpandBase(row.pattern, row.base), row.expected);
    }
}

TEST(SitePatterns, OverridesReplaceOnlyTheirField) {
    SitePatterns patterns;
    // empty() reports only whether overrides are set; Get still answers with the built-ins.
    EXPECT_TRUE(patterns.empty());
    patterns.Override("赚客吧", "author", "<cite>.*?</cite>");
    EXPECT_EQ(patterns.Get("赚客吧", "author"), "<cite>.*?</cite>");
    EXPECT_EQ(patterns.Get("赚客吧", "title"), FindPatternEntry("赚客吧", "title")->builtIn);
    EXPECT_EQ(patterns.Get("福利吧", "author"), FindPatternEntry("福利吧", "author")->builtIn);
    // Overriding one SitePatterns object leaves BuiltInPatterns unchanged.
    EXPECT_EQ(BuiltInPatterns().Get("赚客吧", "author"), FindPatternEntry("赚客吧", "author")->builtIn);
    // An owner and field pair with no entry reads as an empty string.
    EXPECT_EQ(patterns.Get("赚客吧", "pattern"), "");
}

TEST(SitePatternSettings, AFileWithoutPatternsKeepsEveryBuiltInPatternAndNoCookie) {
    TempDir dir;
    SettingsLoad load = LoadSettingsFile(dir.Write("lumora.toml", "[sites]\n\"赚客吧\" = \"http://a.test\"\n"));
    ASSERT_FALSE(load.error) << *load.error;
    // A file with only a [sites] table sets no overrides, so every entry in the table reads its
    // built-in text.
    EXPECT_TRUE(load.settings.patterns.empty());
    for (const PatternEntry& entry : PatternTable())
        EXPECT_EQ(load.settings.patterns.Get(entry.owner, entry.field), entry.builtIn) << entry.owner << entry.field;
    // No cookie slot is filled when the file has no [cookies] table.
    for (const std::string& cookie : load.settings.cookie) EXPECT_EQ(cookie, "");
}

TEST(SitePatternSettings, OverridesAndCookiesAreRead) {
    TempDir dir;
    // The single-quoted TOML literals keep their backslashes, so the overrides arrive exactly as
    // written.
    const std::string toml =
        "[patterns.\"赚客吧\"]\n"
        "author = '<cite>\\s*<a href=\".*?>.*?</a></cite>'\n"
        "link = 'href=\"{base}/(thread-.*?)\"'\n"
        "[patterns.\"线报吧\"]\n"
        "pattern = 'tid=(\\d+)&amp;extra=[^\"]*\"[^>]*class=\"s xst\">(.*?)</a>'\n"
        "[patterns.\"理财活动\"]\n"
        "pattern = '】(.*?)<'\n"
        "[cookies]\n"
        "\"赚客吧\" = \"auth=abc; saltkey=xyz\"\n"
        // The address comes after the pattern that uses it.
        "[sites]\n"
        "\"赚客吧\" = \"http://[::1]:8080\"\n";
    SettingsLoad load = LoadSettingsFile(dir.Write("lumora.toml", toml));
    ASSERT_FALSE(load.error) << *load.error;
    const SitePatterns& patterns = load.settings.patterns;
    EXPECT_EQ(patterns.Get("赚客吧", "author"), R"(<cite>\s*<a href=".*?>.*?</a></cite>)");
    // The stored override still holds {base} unexpanded, even though the file gives the address
    // later, in [sites].
    EXPECT_EQ(patterns.Get("赚客吧", "link"), R"re(href="{base}/(thread-.*?)")re");
    EXPECT_EQ(patterns.Get("赚客吧", "block"), FindPatternEntry("赚客吧", "block")->builtIn);
    EXPECT_EQ(patterns.Get("线报吧", "pattern"), R"(tid=(\d+)&amp;extra=[^"]*"[^>]*class="s xst">(.*?)</a>)");
    // The override is stored as GBK bytes, so the UTF-8 text read from the file is converted on
    // load.
    EXPECT_EQ(patterns.Get("理财活动", "pattern"), "\xA1\xBF(.*?)<");  // GBK 】
    // The cookie slots are indexed by the Site value cast to int.
    EXPECT_EQ(load.settings.cookie[static_cast<int>(Site::ZhuanKeBa)], "auth=abc; saltkey=xyz");
    EXPECT_EQ(load.settings.cookie[static_cast<int>(Site::FuLiBa)], "");
}

TEST(SitePatternSettings, ABadOverrideOrCookieIsRefusedWithItsLineAndKeyAndNeverTheCookie) {
    // The secret goes into the cookie rows; the error message must never repeat it.
    const std::string secret = "saltkey=TOPSECRET";
    struct Row {
        const char* name;
        std::string toml;
        std::string lineAndKey;
    };
    // Each lineAndKey follows the file path in the error. The number is the line of the bad key,
    // or the table header line (":1:") when the site itself is unknown.
    const Row rows[] = {
        {"board pattern that does not compile", "[patterns.\"赚客吧\"]\ntitle = '<th'\nauthor = '<cite>(.*?'\n",
         ":3: key patterns.赚客吧.author: does not compile as a board pattern"},
        {"script pattern that does not compile", "[patterns.\"线报吧\"]\npattern = 'tid=(\\d+'\n",
         ":2: key patterns.线报吧.pattern: does not compile as a script pattern"},
        {"board field on a source", "[patterns.\"寻宝阁\"]\nblock = 'a'\n",
         ":2: key patterns.寻宝阁.block: unknown pattern"},
        {"source field on a board site", "[patterns.\"福利吧\"]\npattern = 'a'\n",
         ":2: key patterns.福利吧.pattern: unknown pattern"},
        {"unknown site", "[patterns.\"某网\"]\nblock = 'a'\n", ":1: key patterns.某网: no site or source"},
        {"not a table", "[patterns]\n\"赚客吧\" = 'a'\n", ":2: key patterns.赚客吧: must be a table"},
        {"not a string", "[patterns.\"赚客吧\"]\nblock = 3\n", ":2: key patterns.赚客吧.block: must be a string"},
        {"empty", "[patterns.\"赚客吧\"]\nblock = ''\n", ":2: key patterns.赚客吧.block: must not be empty"},
        {"a NUL inside", "[patterns.\"赚客吧\"]\nblock = \"a\\u0000b\"\n",
         ":2: key patterns.赚客吧.block: must not hold a NUL"},
        {"a character GBK lacks", "[patterns.\"赚客吧\"]\ntitle = '\xF0\x9F\x98\x80'\n",
         ":2: key patterns.赚客吧.title: holds a character GBK cannot write"},
        {"cookie for an unknown site", "[cookies]\n\"某网\" = \"" + secret + "\"\n",
         ":2: key cookies.某网: unknown site"},
        {"cookie on two lines", "[cookies]\n\"福利吧\" = \"a=1\\r\\n" + secret + "\"\n",
         ":2: key cookies.福利吧: must be one line"},
        {"cookie not a string", "[cookies]\n\"福利吧\" = [\"" + secret + "\"]\n",
         ":2: key cookies.福利吧: must be a string"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        auto file = dir.Write("bad.toml", row.toml);
        SettingsLoad load = LoadSettingsFile(file);
        ASSERT_TRUE(load.error);
        EXPECT_NE(load.error->find(file.string() + row.lineAndKey), std::string::npos) << *load.error;
        EXPECT_EQ(load.error->find("TOPSECRET"), std::string::npos) << *load.error;
        // A refused file leaves no partial state: no overrides and no cookies.
        EXPECT_TRUE(load.settings.patterns.empty());
        for (const std::string& cookie : load.settings.cookie) EXPECT_EQ(cookie, "");
    }
}

TEST(SiteCookies, ACookieGoesOnlyToAddressesUnderItsOwnSite) {
    Settings settings = DefaultSettings();
    settings.siteBase[static_cast<int>(Site::ZhuanKeBa)] = "http://a.test:8080";
    settings.siteBase[static_cast<int>(Site::FuLiBa)] = "http://b.test";
    settings.siteBase[static_cast<int>(Site::XianBaoBa)] = "https://c.test";
    settings.cookie[static_cast<int>(Site::ZhuanKeBa)] = "auth=a";
    settings.cookie[static_cast<int>(Site::XianBaoBa)] = "auth=c";
    // SiteCookies reads the site addresses and cookies from settings when it is built; ZhuanKeBa
    // and XianBaoBa have cookies, FuLiBa has none.
    const SiteCookies cookies(settings);
    struct Row {
        const char* address;
        const char* cookie;
    };
    // An address matches a site only when its scheme, host and port equal the base, ignoring case.
    // After the base it must end or go on with "/" or "?". Port 80801, a longer host, http in
    // place of https, or the base appearing only inside the query all get no cookie.
    const Row rows[] = {
        {"http://a.test:8080/forum-19-1.html", "auth=a"},
        {"HTTP://A.TEST:8080/forum-19-1.html", "auth=a"},
        {"http://a.test:8080", "auth=a"},
        {"http://a.test:8080?x=1", "auth=a"},
        {"https://c.test/forum.php?mod=forumdisplay", "auth=c"},
        {"http://b.test/forum-37-1.html", ""},        // 福利吧 has none
        {"http://a.test:80801/forum-19-1.html", ""},  // another port
        {"http://a.test:8080.evil.test/", ""},        // another host
        {"http://c.test/forum.php", ""},              // another scheme
        {"http://evil.test/?http://a.test:8080/", ""},
    };
    for (const Row& row : rows) EXPECT_EQ(cookies.For(row.address), row.cookie) << row.address;
    // A default-built SiteCookies holds no sites, so it sends no cookie to any address.
    EXPECT_EQ(SiteCookies().For("http://a.test:8080/"), "");
}

}  // namespace
}  // namespace lumora

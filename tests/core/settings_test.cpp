/*
 * Tests settings loading: DefaultSettings gives the built-in values, LoadSettingsFile reads one
 * TOML file over them, and LoadSettings picks which file to read. A load returns a SettingsLoad
 * with the settings, an optional error and the file used. The errors tested name the file and the
 * line, and most also name the key; a bad file leaves the settings at their defaults with no
 * boards. User boards carry their own address, layout, interval, patterns and cookie, and
 * SiteCookies then serves cookies by request address.
 */
#include "core/settings.h"

#include <gtest/gtest.h>

#include "support/temp_files.h"

namespace lumora {
namespace {

using test::EnvGuard;
using test::TempDir;

// Each site must round-trip through its name and have an http or https base with no trailing
// slash, since paths are appended to it as at the end of the boards test.
TEST(Settings, DefaultsCoverEverySite) {
    Settings defaults = DefaultSettings();
    for (int i = 0; i < kSiteCount; ++i) {
        auto site = static_cast<Site>(i);
        SCOPED_TRACE(std::string(SiteName(site)));
        EXPECT_EQ(SiteFromName(SiteName(site)), site);
        const std::string& base = defaults.Base(site);
        EXPECT_TRUE(base.rfind("http://", 0) == 0 || base.rfind("https://", 0) == 0);
        EXPECT_NE(base.back(), '/');
    }
    EXPECT_FALSE(defaults.updateUrl.empty());
    // Only the lengths of the built-in SMS values are checked, not their content.
    EXPECT_EQ(defaults.smsUid.size(), 11u);
    EXPECT_EQ(defaults.smsToken.size(), 32u);
    EXPECT_TRUE(defaults.browser.empty());
    EXPECT_TRUE(defaults.notify);
    EXPECT_TRUE(defaults.resume);
    EXPECT_TRUE(defaults.notifyExec.empty());
    EXPECT_FALSE(defaults.stateFile);
}

TEST(Settings, FileOverridesDefaults) {
    TempDir dir;
    // Keys and values are written in UTF-8, as TOML requires; the filter words come back in GBK
    // below.
    auto file = dir.Write("lumora.toml", R"([sites]
"赚客吧" = "http://127.0.0.1:8080/"
"赚客之家" = "HTTPS://example.test:8443"
[sms]
uid = "qq123456789"
token = "ffffffffffffffffffffffffffffffff"
[app]
update_url = "http://127.0.0.1/update"
browser = "firefox"
notify = false
proxy = "socks5h://127.0.0.1:1080"
host_gap_ms = 0
state = "/tmp/elsewhere.db"
resume = false
[notify]
exec = "notify-send \"$LUMORA_TITLE\""
[filter]
exclude = ["求", "有没有", ""]
keywords = ["红包", ""]
)");
    SettingsLoad load = LoadSettingsFile(file);
    ASSERT_FALSE(load.error) << *load.error;
    EXPECT_EQ(load.settings.Base(Site::ZhuanKeBa), "http://127.0.0.1:8080");  // trailing "/" dropped
    // The scheme's case is kept as written, not lowered.
    EXPECT_EQ(load.settings.Base(Site::ZhuanKeZhiJia), "HTTPS://example.test:8443");
    // A site the file does not name keeps its default base.
    EXPECT_EQ(load.settings.Base(Site::FuLiBa), DefaultSettings().Base(Site::FuLiBa));
    EXPECT_EQ(load.settings.smsUid, "qq123456789");
    EXPECT_EQ(load.settings.browser, "firefox");
    EXPECT_EQ(load.settings.updateUrl, "http://127.0.0.1/update");
    EXPECT_FALSE(load.settings.notify);
    EXPECT_EQ(load.settings.stateFile, "/tmp/elsewhere.db");
    EXPECT_FALSE(load.settings.resume);
    EXPECT_EQ(load.settings.notifyExec, "notify-send \"$LUMORA_TITLE\"");
    // GBK 求, 有没有; the empty word is dropped, it would exclude every post.
    EXPECT_EQ(load.settings.exclude, (std::vector<std::string>{"\xC7\xF3", "\xD3\xD0\xC3\xBB\xD3\xD0"}));
    EXPECT_EQ(load.settings.keywords, (std::vector<std::string>{"\xBA\xEC\xB0\xFC"}));  // GBK 红包
    EXPECT_EQ(load.settings.proxy, "socks5h://127.0.0.1:1080");
    EXPECT_EQ(DefaultSettings().proxy, "");
    EXPECT_EQ(load.settings.hostGapMs, 0);
    // A host gap of 0 is accepted and differs from the default of 500.
    EXPECT_EQ(DefaultSettings().hostGapMs, 500);
}

TEST(Settings, ErrorsNameFileLineAndKey) {
    struct Row {
        const char* name;
        std::string toml;
        std::string lineAndKey;  // expected after the file name
    };
    // Each row is a whole file with one fault, and lines count from 1; a parse error promises only
    // the line, a repeated key is reported by the key alone, and a repeated table by its name.
    const Row rows[] = {
        {"not TOML", "[sites]\n\"赚客吧\" = \n", ":2:"},
        {"unknown site", "[sites]\n\"某网\" = \"http://a.test\"\n", ":2: key sites.某网: unknown site"},
        {"unknown key", "[app]\nbrowser = \"\"\ncolour = 1\n", ":3: key app.colour: unknown key"},
        {"unknown section", "[extra]\na = 1\n", ":1: key extra: unknown section"},
        {"not http", "[sites]\n\"福利吧\" = \"ftp://a.test\"\n", ":2: key sites.福利吧: must be http"},
        {"a path after the host", "[sites]\n\"福利吧\" = \"http://a.test/forum\"\n",
         ":2: key sites.福利吧: must be http"},
        {"no host", "[sites]\n\"福利吧\" = \"http://\"\n", ":2: key sites.福利吧: must be http"},
        {"wrong type", "[sms]\nuid = 5\n", ":2: key sms.uid: must be a string"},
        {"state not a string", "[app]\nstate = false\n", ":2: key app.state: must be a string"},
        {"notify not bool", "[app]\nnotify = \"no\"\n", ":2: key app.notify: must be true or false"},
        {"resume not bool", "[app]\nresume = \"no\"\n", ":2: key app.resume: must be true or false"},
        {"exec not a string", "[notify]\nexec = []\n", ":2: key notify.exec: must be a string"},
        {"unknown notify key", "[notify]\nsound = \"\"\n", ":2: key notify.sound: unknown key"},
        {"exclude not a list", "[filter]\nexclude = \"x\"\n", ":2: key filter.exclude: must be an array"},
        {"exclude of numbers", "[filter]\nexclude = [1]\n", ":2: key filter.exclude: must be a string"},
        {"port out of range", "[sites]\n\"福利吧\" = \"http://127.0.0.1:99999\"\n",
         ":2: key sites.福利吧: has a port outside 1 to 65535"},
        {"port 0", "[sites]\n\"福利吧\" = \"http://a.test:0\"\n",
         ":2: key sites.福利吧: has a port outside 1 to 65535"},
        {"empty host", "[sites]\n\"福利吧\" = \"http://:8080\"\n", ":2: key sites.福利吧: has no host"},
        {"not an address", "[sites]\n\"福利吧\" = \"http://[::1\"\n",
         ":2: key sites.福利吧: does not parse as an address"},
        {"proxy scheme", "[app]\nproxy = \"ftp://127.0.0.1:1\"\n", ":2: key app.proxy: must be"},
        {"host gap negative", "[app]\nhost_gap_ms = -1\n", ":2: key app.host_gap_ms: must be a whole number"},
        {"host gap too long", "[app]\nhost_gap_ms = 60001\n", ":2: key app.host_gap_ms: must be a whole number"},
        {"host gap not a number", "[app]\nhost_gap_ms = \"500\"\n", ":2: key app.host_gap_ms: must be a whole"},
        {"proxy port", "[app]\nproxy = \"socks5h://127.0.0.1:70000\"\n", ":2: key app.proxy: has a port outside"},
        {"keywords not GBK", "[filter]\nkeywords = [\"红包😀\"]\n", ":2: key filter.keywords: holds a character GBK"},
        {"exclude not GBK", "[filter]\nexclude = [\"😀\"]\n", ":2: key filter.exclude: holds a character GBK"},
        {"a key given twice", "[sites]\n\"福利吧\" = \"http://a.test\"\n\"福利吧\" = \"http://b.test\"\n",
         ":3: key 福利吧: given twice"},
        {"a table given twice", "[app]\n[app]\n", ":2: key app: given twice"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        auto file = dir.Write("bad.toml", row.toml);
        SettingsLoad load = LoadSettingsFile(file);
        ASSERT_TRUE(load.error);
        // The error must hold the file path followed directly by the line and key text.
        EXPECT_NE(load.error->find(file.string() + row.lineAndKey), std::string::npos) << *load.error;
        // A bad file leaves every value at its default.
        EXPECT_EQ(load.settings.Base(Site::FuLiBa), DefaultSettings().Base(Site::FuLiBa));
    }
}

TEST(Settings, BoardsTakeTheirLayoutsPatternsAndCookies) {
    TempDir dir;
    // The board's own tables come before its entry: the file's order does not matter.
    auto file = dir.Write("boards.toml", R"toml([patterns."本地·优惠"]
title = 'BOARD-TITLE'
link = 'href="({base}/t-.*?)"'
[patterns."赚客吧"]
title = 'SITE-TITLE'
author = 'SITE-AUTHOR'
[cookies]
"本地·优惠" = "sid=board"
"福利吧" = "sid=site"
[[boards]]
name = "本地·优惠"
address = "http://127.0.0.1:8080"
layout = "赚客吧"
interval = 0
[[boards]]
name = "福利线报"
address = "HTTPS://Example.test/forum-8-1.html?page=1"
layout = "福利吧"
interval = "0.5"
)toml");
    // The first board is laid out like one site and has a cookie of its own; the second takes
    // another site's layout and has none, while that site's cookie stays with the site.
    SettingsLoad load = LoadSettingsFile(file);
    ASSERT_FALSE(load.error) << *load.error;
    const Settings& settings = load.settings;
    ASSERT_EQ(settings.boards.size(), 2u);

    const UserBoard* local = settings.FindBoard("本地·优惠");
    ASSERT_EQ(local, &settings.boards[0]);
    // The layout string is a site name and becomes the Site it names.
    EXPECT_EQ(local->layout, Site::ZhuanKeBa);
    EXPECT_EQ(local->address, "http://127.0.0.1:8080");
    EXPECT_EQ(local->base, "http://127.0.0.1:8080");  // a bare host is its own base
    // The interval is kept as text, so the TOML integer 0 reads back as the string 0.
    EXPECT_EQ(local->interval, "0");
    EXPECT_EQ(local->cookie, "sid=board");
    // Lookups go by the layout's site name: the board's own title wins over the site's, and fields
    // neither overrides come from the built-in patterns.
    EXPECT_EQ(local->patterns.Get("赚客吧", "title"), "BOARD-TITLE");
    EXPECT_EQ(local->patterns.Get("赚客吧", "author"), "SITE-AUTHOR");  // the site's override reaches the board
    EXPECT_EQ(local->patterns.Get("赚客吧", "block"), BuiltInPatterns().Get("赚客吧", "block"));
    // "{base}" stays for the reader to fill with the board's own base.
    EXPECT_EQ(ExpandBase(local->patterns.Get("赚客吧", "link"), local->base),
              R"re(href="(http://127.0.0.1:8080/t-.*?)")re");

    const UserBoard* fuli = settings.FindBoard("福利线报");
    ASSERT_EQ(fuli, &settings.boards[1]);
    EXPECT_EQ(fuli->layout, Site::FuLiBa);
    EXPECT_EQ(fuli->address, "HTTPS://Example.test/forum-8-1.html?page=1");
    EXPECT_EQ(fuli->base, "HTTPS://Example.test");  // spelt as the address spells it
    EXPECT_EQ(fuli->interval, "0.5");
    EXPECT_EQ(fuli->cookie, "");
    // This board sets no patterns, so its own layout's fields are the built-in ones, while the
    // site-level override still reaches it under the other site name.
    EXPECT_EQ(fuli->patterns.Get("福利吧", "link"), BuiltInPatterns().Get("福利吧", "link"));
    EXPECT_EQ(fuli->patterns.Get("赚客吧", "title"), "SITE-TITLE");
    // Boards are found by board name only, so a site name gives no board.
    EXPECT_EQ(settings.FindBoard("福利吧"), nullptr);

    // A board's override stays with the board.
    EXPECT_EQ(settings.patterns.Get("赚客吧", "title"), "SITE-TITLE");
    // The board's link override does not leak into the site-level patterns.
    EXPECT_EQ(settings.patterns.Get("赚客吧", "link"), BuiltInPatterns().Get("赚客吧", "link"));

    // Cookies are looked up by request address: a board's cookie applies to its scheme, host and
    // port whatever the path, and a site's cookie applies to that site's base.
    SiteCookies cookies(settings);
    EXPECT_EQ(cookies.For("http://127.0.0.1:8080/forum-2-1.html"), "sid=board");
    EXPECT_EQ(cookies.For("http://127.0.0.1:8080"), "sid=board");
    // A different port counts as a different host for cookies.
    EXPECT_EQ(cookies.For("http://127.0.0.1:8081/forum-2-1.html"), "");
    // The second board has no cookie of its own, so its address gets none, even though the site of
    // its layout has one.
    EXPECT_EQ(cookies.For("https://example.test/forum-8-1.html"), "");
    EXPECT_EQ(cookies.For(settings.Base(Site::FuLiBa) + "/forum.php"), "sid=site");
}

TEST(Settings, BoardIntervalReadsAsTheIntervalBox) {
    struct Row {
        const char* line;  // empty: no interval given
        const char* interval;
    };
    // The interval is kept exactly as given, so leading zeros and a missing integer part survive;
    // leaving the line out gives 10.
    const Row rows[] = {
        {"", "10"},
        {"interval = 7", "7"},
        {"interval = \"0.5\"", "0.5"},
        {"interval = \"010\"", "010"},
        {"interval = \".5\"", ".5"},
        {"interval = 2073600", "2073600"},
        {"interval = \"2073600.0\"", "2073600.0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        TempDir dir;
        // Each file is a minimal board with the interval line appended last.
        auto file = dir.Write("board.toml", std::string("[[boards]]\nname = \"b\"\naddress = \"http://a.test\"\n"
                                                        "layout = \"线报屋\"\n") +
                                                row.line + "\n");
        SettingsLoad load = LoadSettingsFile(file);
        ASSERT_FALSE(load.error) << *load.error;
        ASSERT_EQ(load.settings.boards.size(), 1u);
        EXPECT_EQ(load.settings.boards[0].interval, row.interval);
    }
}

TEST(Settings, BoardErrorsNameFileLineAndKey) {
    // Lines 1 to 4: a good board; each row adds to it.
    const std::string good = "[[boards]]\nname = \"甲\"\naddress = \"http://a.test/f-1.html\"\nlayout = \"赚客吧\"\n";
    auto second = [](const std::string& lines) { return "[[boards]]\n" + lines; };
    const std::string named = "name = \"乙\"\n";
    const std::string addressed = "address = \"http://b.test\"\n";
    const std::string laidOut = "layout = \"线报屋\"\n";
    struct Row {
        const char* name;
        std::string toml;
        std::string lineAndKey;  // expected after the file name
    };
    const Row rows[] = {
        {"no name", good + second(addressed + laidOut), ":5: key boards[2]: has no name"},
        {"no layout", good + second(named + addressed), ":5: key boards[2]: has no layout"},
        {"no address", good + second(named + laidOut), ":5: key boards[2]: has no address"},
        {"a name given twice", good + second(addressed + "name = \"甲\"\n" + laidOut),
         ":7: key boards[2].name: given twice"},
        {"a site's name", good + second("name = \"福利吧\"\n" + addressed + laidOut),
         ":6: key boards[2].name: is the name of a site"},
        {"a source's name", good + second("name = \"理财活动\"\n" + addressed + laidOut),
         ":6: key boards[2].name: is the name of a site"},
        {"a number", good + second("name = \"12\"\n" + addressed + laidOut),
         ":6: key boards[2].name: must not be a number"},
        {"an empty name", good + second("name = \"\"\n" + addressed + laidOut),
         ":6: key boards[2].name: must not be empty"},
        {"a name of two lines", good + second("name = \"a\\nb\"\n" + addressed + laidOut),
         ":6: key boards[2].name: must not hold control"},
        {"a name GBK cannot write", good + second("name = \"😀\"\n" + addressed + laidOut),
         ":6: key boards[2].name: holds a character GBK"},
        {"a name of another type", good + second("name = 1\n" + addressed + laidOut),
         ":6: key boards[2].name: must be a string"},
        {"a site without boards", good + second(named + addressed + "layout = \"线报吧\"\n"),
         ":8: key boards[2].layout: unknown layout; one of 赚客吧, 福利吧, 抢抢网, 线报屋, 赚客之家"},
        {"an unknown layout", good + second(named + addressed + "layout = \"某网\"\n"),
         ":8: key boards[2].layout: unknown layout; one of"},
        {"not http", good + second(named + laidOut + "address = \"ftp://b.test/\"\n"),
         ":8: key boards[2].address: must be an http:// or https:// address"},
        {"no host", good + second(named + laidOut + "address = \"http:///forum\"\n"),
         ":8: key boards[2].address: must be an http:// or https:// address"},
        {"a user before the host", good + second(named + laidOut + "address = \"http://me@b.test/\"\n"),
         ":8: key boards[2].address: must be an http:// or https:// address"},
        {"a space", good + second(named + laidOut + "address = \"http://b.test/a b\"\n"),
         ":8: key boards[2].address: must be plain ASCII"},
        {"not ASCII", good + second(named + laidOut + "address = \"http://b.test/板\"\n"),
         ":8: key boards[2].address: must be plain ASCII"},
        {"a bad port", good + second(named + laidOut + "address = \"http://b.test:99999/f\"\n"),
         ":8: key boards[2].address: has a port outside 1 to 65535"},
        {"a negative interval", good + "interval = -1\n", ":5: key boards[1].interval: must be seconds from 0 to"},
        {"an interval too long", good + "interval = 2073601\n", ":5: key boards[1].interval: must be seconds"},
        {"a fraction too long", good + "interval = \"2073600.5\"\n", ":5: key boards[1].interval: must be seconds"},
        {"two points", good + "interval = \"1.2.3\"\n", ":5: key boards[1].interval: must be seconds"},
        {"an exponent", good + "interval = \"1e3\"\n", ":5: key boards[1].interval: must be seconds"},
        {"a sign", good + "interval = \"+5\"\n", ":5: key boards[1].interval: must be seconds"},
        {"an empty interval", good + "interval = \"\"\n", ":5: key boards[1].interval: must be seconds"},
        {"a point alone", good + "interval = \".\"\n", ":5: key boards[1].interval: must be seconds"},
        {"a TOML float", good + "interval = 0.5\n", ":5: key boards[1].interval: must be seconds"},
        {"an unknown key", good + "colour = \"red\"\n", ":5: key boards[1].colour: unknown key"},
        {"a plain table", "[boards]\nname = \"甲\"\n", ":1: key boards: must be an array of tables"},
        {"a string", "boards = \"甲\"\n", ":1: key boards: must be an array of tables"},
        {"an array of strings", "boards = [\"甲\"]\n", ":1: key boards[1]: must be a table"},
        {"an unknown field for the layout", good + "[patterns.\"甲\"]\npattern = 'x'\n",
         ":6: key patterns.甲.pattern: unknown pattern"},
        {"a board's pattern that does not compile", "[patterns.\"甲\"]\ntitle = '(a'\n" + good,
         ":2: key patterns.甲.title:"},
        {"patterns of no board", good + "[patterns.\"乙\"]\ntitle = 'x'\n",
         ":5: key patterns.乙: no site or source with patterns, nor a board"},
        {"a cookie of no board", good + "[cookies]\n\"乙\" = \"a=b\"\n", ":6: key cookies.乙: unknown site or board"},
        {"a board's cookie of two lines", good + "[cookies]\n\"甲\" = \"a=b\\nc\"\n",
         ":6: key cookies.甲: must be one line"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        auto file = dir.Write("bad.toml", row.toml);
        SettingsLoad load = LoadSettingsFile(file);
        ASSERT_TRUE(load.error);
        EXPECT_NE(load.error->find(file.string() + row.lineAndKey), std::string::npos) << *load.error;
        // Any fault discards all boards, including the good first one.
        EXPECT_TRUE(load.settings.boards.empty());
    }
}

TEST(Settings, FoundByOptionThenEnvironmentThenXdg) {
    TempDir dir;
    auto optionFile = dir.Write("option.toml", "[app]\nbrowser = \"option\"\n");
    auto envFile = dir.Write("env.toml", "[app]\nbrowser = \"env\"\n");
    dir.Write("xdg/lumora/lumora.toml", "[app]\nbrowser = \"xdg\"\n");
    dir.Write("home/.config/lumora/lumora.toml", "[app]\nbrowser = \"home\"\n");

    // HOME stays set for the whole test; each block sets LUMORA_CONFIG and XDG_CONFIG_HOME for its
    // own scope.
    EnvGuard home("HOME", (dir.path() / "home").string());
    {
        EnvGuard env("LUMORA_CONFIG", envFile.string());
        EnvGuard xdg("XDG_CONFIG_HOME", (dir.path() / "xdg").string());
        // An explicit file wins over the environment variable.
        EXPECT_EQ(LoadSettings(optionFile).settings.browser, "option");
        EXPECT_EQ(LoadSettings(std::nullopt).settings.browser, "env");
    }
    {
        EnvGuard env("LUMORA_CONFIG", std::nullopt);
        EnvGuard xdg("XDG_CONFIG_HOME", (dir.path() / "xdg").string());
        // With no LUMORA_CONFIG, the file under XDG_CONFIG_HOME/lumora is read.
        EXPECT_EQ(LoadSettings(std::nullopt).settings.browser, "xdg");
    }
    {
        EnvGuard env("LUMORA_CONFIG", std::nullopt);
        EnvGuard xdg("XDG_CONFIG_HOME", std::nullopt);
        // With neither variable set, the file under HOME/.config/lumora is used.
        EXPECT_EQ(LoadSettings(std::nullopt).settings.browser, "home");
    }
    {
        EnvGuard env("LUMORA_CONFIG", std::nullopt);
        // XDG_CONFIG_HOME points at an empty directory and the home file is not used in its place;
        // finding no file is no error, so defaults apply and no file is reported.
        EnvGuard xdg("XDG_CONFIG_HOME", (dir.path() / "nothing").string());
        SettingsLoad load = LoadSettings(std::nullopt);
        EXPECT_FALSE(load.error);
        EXPECT_FALSE(load.file);
        EXPECT_EQ(load.settings.browser, "");
    }
    // A file named explicitly must exist, and its absence is an error that names it.
    SettingsLoad missing = LoadSettings(dir.path() / "absent.toml");
    ASSERT_TRUE(missing.error);
    EXPECT_NE(missing.error->find("absent.toml"), std::string::npos);
}

}  // namespace
}  // namespace lumora

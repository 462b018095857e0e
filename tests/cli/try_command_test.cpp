/*
 * Tests the try command, which parses a page saved to a file and prints rows without fetching
 * anything. Most tests serve the same bytes from a LoopbackServer, run watch or scrape against it,
 * and then run try on a saved copy. The two outputs must match byte for byte, so try and the
 * online commands produce the same rows for the same page. Other tests cover the rest: patterns
 * that match nothing are named on stderr with status 0, usage errors exit with 2, and configured
 * cookies reach their site's requests but never appear in any output.
 */
#include "cli/cli_app.h"

#include <gtest/gtest.h>

#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "scrape/stored_page.h"
#include "support/board_pages.h"
#include "support/loopback_server.h"
#include "support/temp_files.h"
#include "tests/cli/cli_run.h"

namespace lumora {
namespace {

using test::LoopbackServer;
using test::TempDir;

using test::CliRun;
using test::RunArgs;

// Writes lumora.toml with a [sites] table mapping one site name to base, then appends more
// unchanged, and returns the file's path. Callers use more to add further sites or whole tables
// such as [cookies] or [app].
std::string Config(const TempDir& dir, const std::string& site, const std::string& base, const std::string& more = {}) {
    return dir.Write("lumora.toml", "[sites]\n\"" + site + "\" = \"" + base + "\"\n" + more).string();
}

// One board-site case: watch is addressed by slot and try by site name, so slot, path and site
// must all describe the same board. The server answers the fixture only at path.
struct BoardCase {
    const char* site;
    const char* slot;  // the site's first slot
    const char* path;  // that slot's default address after the base
    const char* fixture;
    // Each word becomes its own --keyword pair, given identically to watch and to try; empty means
    // neither command gets a keyword option.
    std::vector<std::string> keywords;
};

// The first site appears twice, without and with keywords, so keyword filtering is checked to give
// the same rows in try as in watch.
const BoardCase kBoards[] = {
    {"赚客吧", "1", "/forum-19-1.html", "forum_zhuanke_list.html", {}},
    {"赚客吧", "1", "/forum-19-1.html", "forum_zhuanke_list.html", {"话费", "QQ"}},
    {"福利吧", "6", "/forum-37-1.html", "forum_fuli_list.html", {}},
    {"抢抢网", "7", "/forum-96-1.html", "forum_qiangqiang_list.html", {}},
    {"线报屋", "8", "/sitemap.php", "sitemap_list.html", {}},
    {"赚客之家", "9", "/sort/huodong/page/1", "article_list.html", {}},
};

TEST(CliTry, ABoardPageGivesTheRowsWatchPrintsFromAServerServingIt) {
    for (const BoardCase& board : kBoards) {
        SCOPED_TRACE(std::string(board.site) + " with " + std::to_string(board.keywords.size()) + " keywords");
        LoopbackServer server;
        // The rewritten text is both served and saved below, so both commands parse identical
        // bytes with the same base.
        const std::string page = test::WithBase(test::ReadDataFile(board.fixture), server.base());
        server.Serve(board.path, page);
        TempDir dir;
        const std::string config = Config(dir, board.site, server.base());
        const std::string saved = dir.Write("saved.html", page).string();
        std::vector<std::string> keywordArgs;
        // Two keywords give four arguments: --keyword, first word, --keyword, second word.
        for (const std::string& word : board.keywords) keywordArgs.insert(keywordArgs.end(), {"--keyword", word});

        // One cycle with no interval makes watch read the board once and exit, so its output
        // covers exactly one read of the page that try reads from disk.
        std::vector<std::string> watchArgs = {"watch",      board.slot, "--cycles", "1",
                                              "--interval", "0",        "--config", config};
        watchArgs.insert(watchArgs.end(), keywordArgs.begin(), keywordArgs.end());
        const CliRun watch = RunArgs(watchArgs);
        // An ASSERT failure returns from the whole test, so a failing case also skips every later
        // case in kBoards.
        ASSERT_EQ(watch.status, 0) << watch.err;

        std::vector<std::string> tryArgs = {"try", board.site, saved, "--config", config};
        tryArgs.insert(tryArgs.end(), keywordArgs.begin(), keywordArgs.end());
        const CliRun tried = RunArgs(tryArgs);
        ASSERT_EQ(tried.status, 0) << tried.err;
        // Checked apart from equality so that two empty outputs, from both sides finding nothing,
        // cannot pass.
        EXPECT_NE(tried.out, "");
        EXPECT_EQ(tried.out, watch.out);
        // try must print no warning for any pattern on these pages.
        EXPECT_EQ(tried.err, "");
    }
}

// A non-board source, addressed by name in both scrape and try.
struct SourceCase {
    const char* page;
    const char* fixture;  // empty: the stored page, which no server serves
};

// The entry with a zero-length fixture uses the stored lending page and a config without any site.
const SourceCase kSources[] = {
    {"小高教学网", "scrape_xiaogao_home.html"},
    {"爱Q生活网", "scrape_aiq_home.html"},
    {"线报吧", "scrape_xianbaoba_forumdisplay.html"},
    {"情圣娱乐网", "scrape_qingsheng_channel.html"},
    {"寻宝阁", "scrape_xunbaoge_home.html"},
    {"理财活动", ""},
    {"京东物品", "scrape_jd_search.html"},
    {"号码短租", "scrape_haoma_project_list.json"},
};

TEST(CliTry, ASourcePageGivesTheRowsScrapePrintsFromAServerServingIt) {
    for (const SourceCase& source : kSources) {
        SCOPED_TRACE(source.page);
        LoopbackServer server;
        // A zero-length fixture name selects StoredLendingPage instead of a data file.
        const std::string page = *source.fixture ? test::ReadDataFile(source.fixture) : StoredLendingPage();
        // The pattern .* answers every request path with the page, so the test does not need to
        // know which addresses a source fetches. The content type is text/html even for the JSON
        // fixture.
        server.Get(".*", [page](const httplib::Request&, httplib::Response& response) {
            response.set_content(page, "text/html");
        });
        TempDir dir;
        // The stored page belongs to no site.
        const std::string config =
            *source.fixture ? Config(dir, source.page, server.base()) : dir.Write("lumora.toml", "").string();
        const CliRun scrape = RunArgs({"scrape", source.page, "--config", config});
        ASSERT_EQ(scrape.status, 0) << scrape.err;
        const CliRun tried = RunArgs({"try", source.page, dir.Write("saved", page).string(), "--config", config});
        ASSERT_EQ(tried.status, 0) << tried.err;
        EXPECT_NE(tried.out, "");
        // The saved copy has no .html extension, and the output must still equal scrape's rows.
        EXPECT_EQ(tried.out, scrape.out);
        EXPECT_EQ(tried.err, "");
    }
}

// A pattern that matches nothing is a warning, not an error: try still exits 0 and names each such
// pattern key on stderr.
TEST(CliTry, APatternThatFoundNothingIsNamedAndItsFixCheckedOffline) {
    TempDir dir;
    // try only reads the saved file, so this base is never connected to. It only has to agree
    // between the rewritten page and the config.
    const std::string base = "http://127.0.0.1:8080";
    const std::string zhuanKe =
        dir.Write("zhuanke.html", test::WithBase(test::ReadDataFile("forum_zhuanke_list.html"), base)).string();
    // A page of another layout, saved as is, so that the block pattern of the first site finds
    // nothing on it.
    const std::string article = dir.Write("article.html", test::ReadDataFile("article_list.html")).string();
    // Rewrites the same lumora.toml on each call, with the given [patterns] overrides appended
    // after the site.
    auto config = [&](const std::string& patterns) {
        return dir.Write("lumora.toml", "[sites]\n\"赚客吧\" = \"" + base + "\"\n" + patterns).string();
    };

    struct Row {
        const char* name;
        std::string site;
        std::string file;
        std::string patterns;
        std::string err;
    };
    // When blocks match but a field does not, the message counts the blocks searched (5 on this
    // page), and each failing field gets its own line. When the block pattern itself finds
    // nothing, no count is given. A source has a single key, pattern, instead of block and fields.
    const Row rows[] = {
        {"built-in", "赚客吧", zhuanKe, "", ""},
        {"a broken author", "赚客吧", zhuanKe, "[patterns.\"赚客吧\"]\nauthor = '<cite class=\"x\">'\n",
         "lumora-cli: try: patterns.赚客吧.author matched nothing in any of 5 blocks\n"},
        {"two broken fields", "赚客吧", zhuanKe,
         "[patterns.\"赚客吧\"]\ntitle = '<h9>'\nlink = 'href=\"{base}/nothing\"'\n",
         "lumora-cli: try: patterns.赚客吧.title matched nothing in any of 5 blocks\n"
         "lumora-cli: try: patterns.赚客吧.link matched nothing in any of 5 blocks\n"},
        {"another site's page", "赚客吧", article, "", "lumora-cli: try: patterns.赚客吧.block matched nothing\n"},
        {"a source's page of another site", "线报吧", article, "",
         "lumora-cli: try: patterns.线报吧.pattern matched nothing\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The config is rewritten for each row, so no row sees another row's overrides.
        const CliRun run = RunArgs({"try", row.site, row.file, "--config", config(row.patterns)});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, row.err);
    }

    // The fifth thread's author cell breaks the line after <cite>: the
    // built-in pattern allows white space there and reads it, an override
    // that allows none misses it and changes no other author.
    auto authors = [&](const std::string& patterns) {
        // One JSON line per thread; the author of each line is collected in output order.
        std::vector<std::string> found;
        std::istringstream lines(RunArgs({"try", "赚客吧", zhuanKe, "--config", config(patterns)}).out);
        for (std::string line; std::getline(lines, line);) found.push_back(nlohmann::json::parse(line)["author"]);
        return found;
    };
    const std::vector<std::string> before =
        authors("[patterns.\"赚客吧\"]\nauthor = '<cite><a href=\".*?>.*?</a></cite>'\n");
    const std::vector<std::string> after = authors("");
    // Both runs still print all 5 rows: a field that fails in one block leaves an empty author
    // instead of dropping the row.
    ASSERT_EQ(before.size(), 5u);
    ASSERT_EQ(after.size(), 5u);
    EXPECT_EQ(before[4], "");
    EXPECT_NE(after[4], "");
    // The first four authors must not change between the stock pattern and the override.
    EXPECT_EQ(std::vector<std::string>(after.begin(), after.begin() + 4),
              std::vector<std::string>(before.begin(), before.begin() + 4));
}

TEST(CliTry, ABoardByItsNameReadsWithItsOwnBaseAndPatternsAsWatchDoes) {
    // A Discuz! forum of 福利吧's layout whose category links leave "&" bare:
    // the stock category pattern misses; the board's own override reads it.
    LoopbackServer server;
    std::string page = test::ForumPage(Site::FuLiBa, server.base(), 5);
    // 17 is the length of "typeid&amp;typeid". The search restarts from the start each time and
    // ends once no escaped form is left, because the replacement no longer contains it.
    for (std::size_t at; (at = page.find("typeid&amp;typeid")) != std::string::npos;)
        page.replace(at, 17, "typeid&typeid");
    // Served at the board's own address, which is the one watch fetches for the board named in the
    // config.
    server.Serve("/forum-40-1.html", page);
    TempDir dir;
    const std::string saved = dir.Write("page.html", page).string();
    // host_gap_ms = 0 removes pauses between requests. The board 分站 uses the 福利吧 layout, and its
    // category override accepts both a bare "&" and "&amp;".
    const std::string config = dir.Write("lumora.toml",
                                         "[app]\nhost_gap_ms = 0\n[[boards]]\nname = \"分站\"\nlayout = \"福利吧\"\n"
                                         "address = \"" +
                                             server.base() +
                                             "/forum-40-1.html\"\n[patterns.\"分站\"]\n"
                                             "category = '<.*?filter=typeid&(?:amp;)?typeid=.*?\">.*?</a>]</em>'\n")
                                   .string();

    // By the layout's site name, try uses the stock patterns and misses category in all 5 blocks,
    // yet still exits 0.
    const CliRun stock = RunArgs({"try", "福利吧", saved, "--config", config});
    ASSERT_EQ(stock.status, 0) << stock.err;
    EXPECT_EQ(stock.err, "lumora-cli: try: patterns.福利吧.category matched nothing in any of 5 blocks\n");

    const CliRun tried = RunArgs({"try", "分站", saved, "--config", config});
    ASSERT_EQ(tried.status, 0) << tried.err;
    EXPECT_EQ(tried.err, "");
    // Only the first row is parsed; its board field carries the board's name.
    const auto first = nlohmann::json::parse(tried.out.substr(0, tried.out.find('\n')));
    EXPECT_EQ(first["board"], "分站");
    EXPECT_EQ(first["category"], "[话费]");
    // The link is built from the board's address base; the config has no [sites] entry for 福利吧.
    EXPECT_EQ(first["link"], test::PostLink(Site::FuLiBa, server.base(), 1));
    // watch reads the board by name from the server and must print exactly what try printed from
    // the saved copy.
    const CliRun watch = RunArgs({"watch", "分站", "--cycles", "1", "--interval", "0", "--config", config});
    ASSERT_EQ(watch.status, 0) << watch.err;
    EXPECT_EQ(tried.out, watch.out);
}

TEST(CliTry, BadUsageExitsWithTwo) {
    TempDir dir;
    const std::string saved = dir.Write("saved.html", "<html></html>").string();
    // The unbalanced "(" makes the block override fail to compile. The error names the file, the
    // TOML line and the key.
    const std::string bad = dir.Write("bad.toml", "[patterns.\"福利吧\"]\nblock = '<tbody('\n").string();
    struct Row {
        const char* name;
        std::vector<std::string> args;
        std::string message;
    };
    // Messages are matched as substrings, so one kind of run can be checked for two parts of a
    // message, as the two unknown-site rows do.
    const Row rows[] = {
        {"no file", {"try", "赚客吧"}, "FILE"},
        {"unknown site", {"try", "某网", saved}, "unknown site \"某网\""},
        {"unknown site or board", {"try", "某网", saved}, "; the boards are none in the settings"},
        {"a site without parser or source", {"try", "号码", saved}, "unknown site"},
        {"missing file", {"try", "赚客吧", dir.path().string() + "/none.html"}, "cannot read"},
        {"keywords for a source", {"try", "线报吧", saved, "--keyword", "x"}, "--keyword is for board sites"},
        {"an override that does not compile",
         {"try", "福利吧", saved, "--config", bad},
         bad + ":2: key patterns.福利吧.block: does not compile"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CliRun run = RunArgs(row.args);
        // Every usage error exits with 2 and prints nothing on stdout.
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(row.message), std::string::npos) << run.err;
    }
}

TEST(CliCookies, ACookieIsSentToItsSiteAndNeverPrinted) {
    const std::string secret = "auth=QUITESECRET; saltkey=ALSOSECRET";
    LoopbackServer server;
    std::mutex mutex;
    std::vector<std::string> cookies;
    const std::string page = test::WithBase(test::ReadDataFile("forum_zhuanke_list.html"), server.base());
    // Handlers may run on the server's own threads, so the recorded Cookie headers are guarded by
    // mutex. httplib gives an empty string when the header is absent, and the final loop then
    // fails on it.
    server.Get(R"(/forum-19-\d+\.html)", [&](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(mutex);
        cookies.push_back(request.get_header_value("Cookie"));
        // Only the first page answers: the further pages fail and are reported.
        if (request.path == "/forum-19-1.html")
            response.set_content(page, "text/html");
        else
            response.status = 500;
    });
    TempDir dir;
    // 线报吧 on the same server, so that the scrape run cannot reach out either.
    const std::string config = Config(dir, "赚客吧", server.base(),
                                      "\"线报吧\" = \"" + server.base() + "\"\n[cookies]\n\"赚客吧\" = \"" + secret +
                                          "\"\n\"线报吧\" = \"" + secret + "\"\n[app]\nhost_gap_ms = 0\n");
    // "\\n" puts a TOML escape in the value, so the parsed cookie contains a newline and the
    // config is rejected.
    const std::string brokenCookie =
        dir.Write("broken.toml", "[cookies]\n\"赚客吧\" = \"" + secret + "\\n\"\n").string();

    // Covers watch, whose further pages fail with 500, try, which fetches nothing, scrape on the
    // second site, and a config rejected because of its cookie.
    const CliRun runs[] = {
        RunArgs({"watch", "1", "--cycles", "1", "--interval", "0", "--config", config}),
        RunArgs({"try", "赚客吧", dir.Write("saved.html", page).string(), "--config", config}),
        RunArgs({"scrape", "线报吧", "--config", config}),
        RunArgs({"watch", "1", "--cycles", "1", "--config", brokenCookie}),
    };
    for (const CliRun& run : runs) {
        // Neither half of the cookie may appear on stdout or stderr, in any run.
        for (const char* part : {"QUITESECRET", "ALSOSECRET"}) {
            EXPECT_EQ(run.out.find(part), std::string::npos) << run.out;
            EXPECT_EQ(run.err.find(part), std::string::npos) << run.err;
        }
    }
    EXPECT_NE(runs[0].err, "");  // the failed pages were reported, without the cookie
    // The rejected cookie is a usage error, and the message names its key without showing the
    // value.
    EXPECT_EQ(runs[3].status, 2);
    EXPECT_NE(runs[3].err.find("key cookies.赚客吧"), std::string::npos) << runs[3].err;

    // Locked because the server may still be running handlers.
    std::lock_guard lock(mutex);
    ASSERT_FALSE(cookies.empty());
    // Every request that reached the server, from watch and from scrape, carried exactly the
    // configured cookie.
    for (const std::string& cookie : cookies) EXPECT_EQ(cookie, secret);
}

}  // namespace
}  // namespace lumora

/*
 * Checks that board-pattern overrides loaded from a TOML settings file reach the parser one field
 * at a time, and that the page reader sends each site only its own cookie. Fixture pages are read
 * from data files, get kBase substituted in, and are parsed with a default-constructed keyword
 * list. Parsing with BuiltInPatterns() gives the baseline each override is compared with, record
 * by record. Load writes the TOML into a temporary directory and fails the test on any load error.
 * The cookie test uses two loopback servers and a redirect between them, recording the Cookie
 * header each request carried.
 */
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/settings.h"
#include "monitor/board_parser.h"
#include "monitor/http_page_reader.h"
#include "support/board_pages.h"
#include "support/loopback_server.h"
#include "support/temp_files.h"
#include "web/curl_transfer.h"

namespace lumora {
namespace {

using test::LoopbackServer;
using test::TempDir;

// Used only as text: it is substituted into fixture pages and passed as the base address, and
// these parse tests send it no request.
const std::string kBase = "http://127.0.0.1:8080";

struct BoardFixture {
    Site site;
    const char* file;
};

const BoardFixture kFixtures[] = {
    {Site::ZhuanKeBa, "forum_zhuanke_list.html"},         {Site::FuLiBa, "forum_fuli_list.html"},
    {Site::QiangQiangWang, "forum_qiangqiang_list.html"}, {Site::XianBaoWu, "sitemap_list.html"},
    {Site::ZhuanKeZhiJia, "article_list.html"},
};

// Throws on a site with no fixture, so a missing table entry fails the test instead of parsing
// nothing.
const BoardFixture& FixtureOf(Site site) {
    for (const BoardFixture& fixture : kFixtures)
        if (fixture.site == site) return fixture;
    throw std::logic_error("no fixture");
}

std::vector<PostRecord> Parse(Site site, const SitePatterns& patterns, FieldMatches* matches = nullptr) {
    const KeywordList keywords;
    std::vector<PostRecord> posts;
    // WithBase puts kBase into the page, so links that must sit under the base actually match it.
    const Bytes page(test::WithBase(test::ReadDataFile(FixtureOf(site).file), kBase));
    ParseBoardPage(site, kBase, keywords, posts, page, patterns, matches);
    return posts;
}

Settings Load(const std::string& toml) {
    TempDir dir;
    SettingsLoad load = LoadSettingsFile(dir.Write("lumora.toml", toml));
    EXPECT_FALSE(load.error) << *load.error;
    return load.settings;
}

// A file with [sites] and [cookies] but no [patterns] must leave the patterns equal to the
// built-ins, giving identical records for every fixture.
TEST(BoardPatternOverrides, ASettingsFileWithoutPatternsChangesNoRowOfAnyFixture) {
    const Settings settings = Load("[sites]\n\"福利吧\" = \"http://x.test\"\n[cookies]\n\"赚客吧\" = \"a=1\"\n");
    for (const BoardFixture& fixture : kFixtures) {
        SCOPED_TRACE(fixture.file);
        const std::vector<PostRecord> builtIn = Parse(fixture.site, BuiltInPatterns());
        // Guards against passing trivially: two empty results would also compare equal.
        EXPECT_FALSE(builtIn.empty());
        EXPECT_EQ(Parse(fixture.site, settings.patterns), builtIn);
    }
}

// Each row overrides one field's pattern. The expected record is the built-in one with only that
// field replaced, through a pointer to member, so a change to any other field fails the
// comparison.
TEST(BoardPatternOverrides, OverridingOneFieldChangesOnlyThatField) {
    struct Row {
        const char* name;
        Site site;
        std::string toml;  // the [patterns] table
        Text PostRecord::*field;
        std::function<Text(const PostRecord& builtIn)> expected;
    };
    auto empty = [](const PostRecord&) { return Text(); };
    const Row rows[] = {
        {"赚客吧 author reads only the cite tag", Site::ZhuanKeBa, "[patterns.\"赚客吧\"]\nauthor = '<cite>'\n",
         &PostRecord::author, empty},
        {"线报屋 category reads only the em tag", Site::XianBaoWu, "[patterns.\"线报屋\"]\ncategory = '<em>'\n",
         &PostRecord::category, empty},
        {"赚客之家 title reads only the h2 tag", Site::ZhuanKeZhiJia, "[patterns.\"赚客之家\"]\ntitle = '<h2>'\n",
         &PostRecord::title, empty},
        {"抢抢网 link of one thread under {base}", Site::QiangQiangWang,
         "[patterns.\"抢抢网\"]\nlink = 'href=\"{base}/thread-900301-1-1.html\"'\n", &PostRecord::link,
         [](const PostRecord& post) { return post.link == kBase + "/thread-900301-1-1.html" ? post.link : Text(); }},
        {"赚客吧 link under {base}, where the built-in has none", Site::ZhuanKeBa,
         "[patterns.\"赚客吧\"]\nlink = 'href=\"{base}/(thread-.*?)\"'\n", &PostRecord::link,
         [](const PostRecord& post) { return post.link; }},
        {"福利吧 author written the other way", Site::FuLiBa,
         "[patterns.\"福利吧\"]\nauthor = '<cite>\\s*<a href=\".*?>.*?</a></cite>'\n", &PostRecord::author,
         [](const PostRecord& post) { return post.author; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Settings settings = Load(row.toml);
        const std::vector<PostRecord> builtIn = Parse(row.site, BuiltInPatterns());
        const std::vector<PostRecord> overridden = Parse(row.site, settings.patterns);
        // Blocks are found independently of the field patterns, so an override must not change the
        // record count.
        ASSERT_EQ(overridden.size(), builtIn.size());
        for (std::size_t i = 0; i < builtIn.size(); ++i) {
            PostRecord expected = builtIn[i];
            expected.*row.field = row.expected(builtIn[i]);
            EXPECT_EQ(overridden[i], expected) << "row " << i + 1;
        }
    }
}

// FieldMatches counts, per pattern, how many blocks it matched. The built-in patterns match both
// blocks of the fixture for every field, and a broken author pattern drops only the author count
// to 0.
TEST(BoardPatternOverrides, FieldMatchesTellWhichPatternFoundNothing) {
    FieldMatches builtIn;
    Parse(Site::FuLiBa, BuiltInPatterns(), &builtIn);
    EXPECT_EQ(builtIn.blocks, 2);
    EXPECT_EQ(builtIn.category, 2);
    EXPECT_EQ(builtIn.title, 2);
    EXPECT_EQ(builtIn.author, 2);
    EXPECT_EQ(builtIn.link, 2);

    const Settings settings = Load("[patterns.\"福利吧\"]\nauthor = '<cite class=\"gone\">'\n");
    FieldMatches broken;
    // Counted over every block, also those the keywords would drop.
    Parse(Site::FuLiBa, settings.patterns, &broken);
    EXPECT_EQ(broken.blocks, 2);
    EXPECT_EQ(broken.author, 0);
    EXPECT_EQ(broken.title, 2);
}

// Before any test thread starts, as main() does.
const CurlGlobal curlGlobal;

// The reader gets its cookies from settings where only one site has a cookie. Requests to that
// site carry it, including /moved, but neither the other site nor the redirect target on the other
// server receives any.
TEST(BoardCookies, TheReaderSendsASiteItsOwnCookieAndNoOtherSiteOrRedirectTarget) {
    LoopbackServer zhuanKe, fuLi;
    std::mutex mutex;
    std::map<std::string, std::string> cookieSeen;  // "server path" -> Cookie header, "-" when none
    auto record = [&](const std::string& server) {
        // server is captured by value because the returned handler outlives this call. mutex and
        // cookieSeen live for the whole test.
        return [&, server](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex);
            cookieSeen[server + " " + request.path] =
                request.has_header("Cookie") ? request.get_header_value("Cookie") : "-";
            response.set_content("<html></html>", "text/html");
        };
    };
    zhuanKe.Get("/forum-19-1.html", record("zhuanke"));
    zhuanKe.Get("/moved", [&](const httplib::Request& request, httplib::Response& response) {
        record("zhuanke")(request, response);
        // Records the request before redirecting, so both the request to /moved and the following
        // request to /landing appear in the map.
        response.set_redirect(fuLi.base() + "/landing");
    });
    fuLi.Get("/forum-37-1.html", record("fuli"));
    fuLi.Get("/landing", record("fuli"));

    Settings settings = DefaultSettings();
    settings.siteBase[static_cast<int>(Site::ZhuanKeBa)] = zhuanKe.base();
    settings.siteBase[static_cast<int>(Site::FuLiBa)] = fuLi.base();
    settings.cookie[static_cast<int>(Site::ZhuanKeBa)] = "auth=k1; saltkey=s1";
    const PageReader reader = HttpPageReader({}, SiteCookies(settings));
    for (const std::string& address :
         {zhuanKe.base() + "/forum-19-1.html", fuLi.base() + "/forum-37-1.html", zhuanKe.base() + "/moved"})
        EXPECT_TRUE(reader(address, {}).ok) << address;

    const std::map<std::string, std::string> expected = {
        {"zhuanke /forum-19-1.html", "auth=k1; saltkey=s1"},
        {"zhuanke /moved", "auth=k1; saltkey=s1"},
        {"fuli /forum-37-1.html", "-"},
        {"fuli /landing", "-"},
    };
    // Handlers write the map on server threads, so it is read under the same mutex.
    std::lock_guard lock(mutex);
    EXPECT_EQ(cookieSeen, expected);
}

}  // namespace
}  // namespace lumora

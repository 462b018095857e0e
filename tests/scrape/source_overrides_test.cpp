/*
 * Checks how the [patterns] section of a settings file changes the rows that each source gets from
 * its saved page, and that each source sends only its own site's cookie. RowsOf reads a saved
 * body, or the stored page for the source that has no file. It turns that body into source text
 * and matches it with the given patterns. Built-in patterns and loaded settings are therefore
 * compared on the same bytes.
 */
#include <map>
#include <mutex>
#include <string>

#include <gtest/gtest.h>

#include "scrape/run_source.h"
#include "scrape/source_descriptor.h"
#include "scrape/source_rows.h"
#include "scrape/stored_page.h"
#include "scrape_support.h"
#include "support/loopback_server.h"
#include "support/temp_files.h"

namespace lumora {
namespace {

using test::LoopbackServer;
using test::TempDir;

// Pairs a source's page name with the data file that holds a saved copy of its page.
struct SavedSource {
    const char* page;
    const char* file;  // empty: the stored page
};

// The tests pick entries by index: 2 is 线报吧, 4 is 寻宝阁 and 7 is 号码短租.
const SavedSource kSaved[] = {
    {"小高教学网", "scrape_xiaogao_home.html"},
    {"爱Q生活网", "scrape_aiq_home.html"},
    {"线报吧", "scrape_xianbaoba_forumdisplay.html"},
    {"情圣娱乐网", "scrape_qingsheng_channel.html"},
    {"寻宝阁", "scrape_xunbaoge_home.html"},
    {"理财活动", ""},
    {"京东物品", "scrape_jd_search.html"},
    {"号码短租", "scrape_haoma_project_list.json"},
};

SourceRows RowsOf(const SavedSource& saved, const SitePatterns& patterns) {
    const SourceDescriptor& source = *FindSource(saved.page);
    // An empty file name, tested through its first character, selects StoredLendingPage instead of
    // a data file.
    const Bytes body(*saved.file ? test::ReadDataFile(saved.file) : StoredLendingPage());
    return SourceRowsOf(source, SourceTextOfBody(source, body), patterns);
}

Settings Load(const std::string& toml) {
    TempDir dir;
    SettingsLoad load = LoadSettingsFile(dir.Write("lumora.toml", toml));
    // A load error fails the test, but whatever settings were read are still returned.
    EXPECT_FALSE(load.error) << *load.error;
    return load.settings;
}

TEST(SourcePatternOverrides, ASettingsFileWithoutPatternsChangesNoRowOfAnySource) {
    // The table must name every source so that "any source" in the test's name is really checked.
    ASSERT_EQ(std::size(kSaved), Sources().size());
    // Sites and cookies are set but no patterns, so every source must keep its built-in rows.
    const Settings settings = Load("[sites]\n\"线报吧\" = \"http://x.test\"\n[cookies]\n\"线报吧\" = \"a=1\"\n");
    for (const SavedSource& saved : kSaved) {
        SCOPED_TRACE(saved.page);
        const SourceRows builtIn = RowsOf(saved, BuiltInPatterns());
        EXPECT_FALSE(builtIn.empty());
        EXPECT_EQ(RowsOf(saved, settings.patterns), builtIn);
    }
}

TEST(SourcePatternOverrides, AnOverrideReplacesTheSourcesPatternOnly) {
    const Settings settings = Load("[patterns.\"线报吧\"]\npattern = 'class=\"s xst\">(.*?)</a>'\n");
    const SourceRows builtIn = RowsOf(kSaved[2], BuiltInPatterns());
    SourceRows titles;
    // The override captures only the title group, so each expected row is the second cell of a
    // built-in row.
    for (const auto& row : builtIn) titles.push_back({row[1]});
    EXPECT_EQ(RowsOf(kSaved[2], settings.patterns), titles);
    // Every other source keeps its own.
    EXPECT_EQ(RowsOf(kSaved[4], settings.patterns), RowsOf(kSaved[4], BuiltInPatterns()));
}

TEST(SourcePatternOverrides, AProjectListPatternIsMatchedInsteadOfReadingTheJson) {
    // Built in, the answer is read as JSON: the \u escapes come out decoded.
    const SavedSource& projects = kSaved[7];
    // Row 1's first cell is decoded only because the built-in path parses the JSON.
    EXPECT_EQ(test::ToUtf8(RowsOf(projects, BuiltInPatterns()))[1][0], "快递查询");
    const Settings settings =
        Load("[patterns.\"号码短租\"]\npattern = '\"projectId\":\"(\\d+)\",\"projectName\":\"(.*?)\"'\n");
    const test::Utf8Rows rows = test::ToUtf8(RowsOf(projects, settings.patterns));
    // The six projects of the saved list, in order, with ids and names exactly as the pattern
    // captures them.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"10281", "外卖红包"}));
    EXPECT_EQ(rows[1],
              (std::vector<std::string>{"10279", "\\u5feb\\u9012\\u67e5\\u8be2"}));  // a pattern sees the escapes
}

TEST(SourceCookies, ASourceSendsItsSitesCookieAndNoOther) {
    // 线报吧 goes through the full web request, 京东物品 through the plain page read.
    LoopbackServer xianBaoBa, jingDong, xunBaoGe;
    std::mutex mutex;
    std::map<std::string, std::string> cookieSeen;
    auto record = [&](const std::string& name, LoopbackServer& server) {
        // Each server records the Cookie header of its last request, or "-" when none was sent, so
        // a missing cookie can be told apart from an empty one.
        server.Get(".*", [&, name](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex);
            cookieSeen[name] = request.has_header("Cookie") ? request.get_header_value("Cookie") : "-";
            response.set_content("", "text/html");
        });
    };
    record("线报吧", xianBaoBa);
    record("京东物品", jingDong);
    record("寻宝阁", xunBaoGe);
    // Every site points at the 寻宝阁 server first; 线报吧 and 京东物品 are then moved to their own servers,
    // each with a cookie, and 寻宝阁 is left without one.
    Settings settings = test::SettingsAt(xunBaoGe.base());
    settings.siteBase[static_cast<int>(Site::XianBaoBa)] = xianBaoBa.base();
    settings.siteBase[static_cast<int>(Site::JingDongWuPin)] = jingDong.base();
    settings.cookie[static_cast<int>(Site::XianBaoBa)] = "auth=x1; saltkey=x2";
    settings.cookie[static_cast<int>(Site::JingDongWuPin)] = "thor=j1";
    for (const char* page : {"线报吧", "京东物品", "寻宝阁"}) RunSource(*FindSource(page), settings);

    const std::map<std::string, std::string> expected = {
        {"线报吧", "auth=x1; saltkey=x2"}, {"京东物品", "thor=j1"}, {"寻宝阁", "-"}};
    std::lock_guard lock(mutex);
    EXPECT_EQ(cookieSeen, expected);
}

}  // namespace
}  // namespace lumora

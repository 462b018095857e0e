/*
 * Tests the scraping sources by running each source descriptor against a local server that serves
 * a saved copy of its site's page, and comparing the extracted rows with expected UTF-8 rows.
 * RecordingSite stores every incoming request under a mutex, so other tests can check the method,
 * target, HTTP version and headers each source sends, and that typed box texts arrive unchanged.
 * Further tests check that unreachable, empty or foreign pages add no row, and check the stored
 * lending page that is read instead of fetched. They also check the order and shape of the source
 * table, and how a form's edit boxes become SourceInputs. Rows are appended to a ListView after a
 * row already there, to show that appending keeps what was listed.
 */
#include "scrape/run_source.h"

#include <gtest/gtest.h>

#include <mutex>

#include "core/text_ops.h"
#include "scrape/source_descriptor.h"
#include "scrape/stored_page.h"
#include "controls/edit_box.h"
#include "scrape_support.h"
#include "support/loopback_server.h"
#include "support/refused_port.h"
#include "support/temp_files.h"
#include "web/http_read_page.h"
#include "web/web_request.h"

namespace lumora {
namespace {

using test::LoopbackServer;
using test::ToUtf8;
using test::Utf8Rows;

// Throws instead of returning null, so a misspelt page name fails the test with that name rather
// than dereferencing a null pointer.
const SourceDescriptor& Source(std::string_view page) {
    const SourceDescriptor* source = FindSource(page);
    if (!source) throw std::runtime_error("no source " + std::string(page));
    return *source;
}

// One saved site page, the path and content type it is served with, and the rows the source must
// extract from it, in page order.
struct FixtureCase {
    const char* page;
    const char* fixture;
    const char* path;  // where the site serves it
    const char* contentType;
    // One inner vector per row and one string per source column; the search source's rows have a
    // third cell, the price.
    Utf8Rows rows;
};

// One source appears twice, with two different fixture pages served at "/", and must give each
// page's own rows.
const FixtureCase kFixtureCases[] = {
    {"线报吧",
     "scrape_xianbaoba_forumdisplay.html",
     "/forum.php",
     "text/html; charset=gbk",
     // Every number from its own subject link: the icon and reply-count links
     // of the stock list carry "tid=N&amp;extra=" as well.
     {{"30001", "【版规】线报发布须知，违者删帖"},
      {"30588", "工行新用户领20元话费"},  // written as \u escapes
      {"30587", "招行掌上生活 100%返现 周三有效"},
      {"30585", "商城&银联 支付立减5元"},
      {"30580", "限时：扫码领随机红包"}}},
    {"爱Q生活网",
     "scrape_aiq_home.html",
     "/",
     "text/html; charset=gb2312",
     {{"/qqhd/20170612/8812.html", "QQ会员新活动 领7天超级会员"},
      {"/qqhd/20170612/8809.html", "QQ空间签到领成长值"},
      {"/qqhd/20170611/8801.html", "手游礼包免费领 附兑换码"},
      {"/qita/20170610/8790.html", "话费充值满30减5"},  // upper-case tags
      {"/qita/20170610/8788.html", "视频会员0.1元抢"}}},
    {"寻宝阁",
     "scrape_xunbaoge_home.html",
     "/",
     "text/html; charset=UTF-8",
     // The sidebar's thumbnail, seven tabs deep, is not taken.
     {{"http://www.xunbaoge.com/2231.html", "支付宝新一期集分宝，人人可领"},
      {"http://www.xunbaoge.com/2229.html", "“夏日狂欢”抽奖 100%中奖"},
      {"http://www.xunbaoge.com/2226.html", "某视频APP新人领7天会员"}}},
    {"情圣娱乐网",
     "scrape_qingsheng_channel.html",
     "/channel/",
     "text/html; charset=utf-8",
     {{"?5127.html", "端午节游戏礼包大放送"},
      {"?5126.html", "手机充值话费 立减5元"},
      {"5120.html", "老版静态页：分享得积分"}}},
    {"小高教学网",
     "scrape_xiaogao_home.html",
     "/",
     "text/html; charset=utf-8",
     // Every <li><a href> item with its own title (its text when it has no
     // title) and its own link; the dated items start "<li class=" and are not
     // taken, their "进入活动" items carry the same title and link.
     {{"首页", "/"},
      {"最新活动", "/huodong/"},
      {"教程", "/jiaocheng/"},
      {"邮储银行新户领20元", "http://www.xiaogaojiaoxue.com/huodong/501.html"},
      {"\"分享有礼\" 邀请好友得现金", "http://www.xiaogaojiaoxue.com/huodong/498.html"},
      {"新手入门", "/jiaocheng/77.html"},
      {"提现指南", "/jiaocheng/78.html"},
      {"常见问题", "/jiaocheng/79.html"}}},
    {"小高教学网",
     "scrape_xiaogao_article_list.html",
     "/",
     "text/html; charset=UTF-8",
     {{"建行龙卡 新户领50元立减金", "http://www.xiaogaojiaoxue.com/huodong/601.html"},
      {"美团外卖 – 天天领红包", "http://www.xiaogaojiaoxue.com/huodong/600.html"},  // empty title: the text
      {"“签到有礼” 连签7天得现金", "http://www.xiaogaojiaoxue.com/huodong/599.html"},
      {"京东 PLUS 会员试用", "http://www.xiaogaojiaoxue.com/?p=598&from=home"}}},  // no title: the text
    {"号码短租",
     "scrape_haoma_project_list.json",
     "/user.do",
     "application/json;charset=UTF-8",
     // Read as JSON: each project's own name and website.
     {{"外卖红包", "http://hb.waimai.example.com"},
      {"快递查询", "http://kd.example.net/reg"},  // written as \u escapes
      {"视频会员", "http://vip.example.org"},
      {"旧项目无网址", ""},
      {"打车券", "http://taxi.example.cn/h5"},
      {"银行开户", "https://bank.example.com/open?from=sms&ch=7"}}},
    {"京东物品",
     "scrape_jd_search.html",
     "/search",
     "text/html;charset=utf-8",
     // The hit linked with "https://" is passed over; so is every href before title.
     {{"轻薄款安全套 超薄12只装", "item.shop.example/1000422.html", "0.90"},
      {"旅行装 3只 & 赠品", "item.shop.example/1000387.html", "0.50"},
      {"超润滑 6只装", "item.shop.example/1000290.html", "1.00"}}},
};

// Each fixture gets a fresh server, so a case's requests only ever see that case's page.
TEST(Sources, EachSourceGivesItsRowsFromItsSitePage) {
    for (const FixtureCase& c : kFixtureCases) {
        SCOPED_TRACE(c.page);
        LoopbackServer server;
        server.Serve(c.path, test::ReadDataFile(c.fixture), c.contentType);
        const SourceDescriptor& source = Source(c.page);
        // Rows are compared through ToUtf8 so the expected rows can be written as UTF-8 literals.
        SourceRows rows = RunSource(source, test::SettingsAt(server.base()));
        EXPECT_EQ(ToUtf8(rows), c.rows);
        // Each row must have exactly one cell per declared column, even when a cell is empty, as
        // for the project without a website.
        for (const auto& row : rows) EXPECT_EQ(row.size(), source.columns().size());

        // Appended twice after a row already there: nothing cleared, sorted or merged.
        ListView list(std::string(source.list), ListColumns(source), source.colour);
        // The earlier row fills only column 0; the same page is then run and appended twice.
        list.SetCell(list.InsertRow(), 0, "earlier");
        AppendRows(list, rows);
        AppendRows(list, RunSource(source, test::SettingsAt(server.base())));
        const auto listed = list.Rows();
        // For the five forum rows this is 1 + 2 * 5 = 11 list rows.
        ASSERT_EQ(listed.size(), 1 + 2 * c.rows.size());
        EXPECT_EQ(listed[0][0], "earlier");
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            // The second run is checked against the first run's rows, so two runs over one page
            // must give identical rows in identical order.
            EXPECT_EQ(listed[1 + i], rows[i]);
            EXPECT_EQ(listed[1 + c.rows.size() + i], rows[i]);
        }
    }
}

// A copy of one incoming request; params keeps only one value per name, because repeated names
// overwrite one another in the map.
struct SeenRequest {
    std::string method;
    std::string target;
    std::string version;
    httplib::Headers headers;
    std::map<std::string, std::string> params;
};

// Answers every GET with an empty page and keeps what each request carried.
class RecordingSite {
public:
    // The handler matches every path and may run on a server thread while the test calls Seen, so
    // both take m_mutex.
    RecordingSite() {
        m_server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(m_mutex);
            SeenRequest& seen = m_seen.emplace_back();
            seen.method = request.method;
            seen.target = request.target;
            seen.version = request.version;
            seen.headers = request.headers;
            // request.params can hold a name more than once; assigning into the map keeps the last
            // value.
            for (const auto& [name, value] : request.params) seen.params[name] = value;
            response.set_content("", "text/html");
        });
    }
    std::string base() const { return m_server.base(); }
    int TotalHits() const { return m_server.TotalHits(); }
    // Returns a copy taken under the lock, so the caller can read it while further requests
    // arrive.
    std::vector<SeenRequest> Seen() const {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }

private:
    LoopbackServer m_server;
    mutable std::mutex m_mutex;
    std::vector<SeenRequest> m_seen;
};

// "(none)" tells an absent header apart from one sent with an empty value.
std::string HeaderOf(const SeenRequest& seen, const std::string& name) {
    auto it = seen.headers.find(name);
    return it == seen.headers.end() ? std::string("(none)") : it->second;
}

TEST(Sources, EachSourceRequestsItsAddressWithItsMethodAndHeaders) {
    struct Case {
        const char* page;
        SourceInputs inputs;
        std::string target;
    };
    // The test account's query fragment, in the order the project-list source must send it.
    const std::string account = std::string("uid=") + test::kUid + "&token=" + test::kToken;
    // The search source's default keyword, already percent-encoded; it must appear twice, as
    // keyword and as wq.
    const std::string keyword = "%E9%81%BF%E5%AD%95%E5%A5%97";
    // Default inputs give index=1, but explicitly empty inputs give index= with nothing, so {} is
    // not the same as empty strings.
    const Case cases[] = {
        {"小高教学网", {}, "/"},
        {"爱Q生活网", {}, "/"},
        {"线报吧", {}, "/forum.php?mod=forumdisplay&fid=36&filter=lastpost&orderby=lastpost"},
        {"情圣娱乐网", {}, "/channel/?HuoDongZiXun.html"},
        {"寻宝阁", {}, "/"},
        {"号码短租", {}, "/user.do?action=projectList&" + account + "&pid=0&name=&isc=no&index=1&status="},
        {"号码短租",
         {.page = "", .item = "", .price = ""},
         "/user.do?action=projectList&" + account + "&pid=0&name=&isc=no&index=&status="},
        {"京东物品",
         {},
         "/search?keyword=" + keyword + "&enc=utf-8&qrst=1&rt=1&stop=1&vt=2&offset=2&wq=" + keyword +
             "&ev=exprice_0-1%40&uc=0&psort=2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.page) + " " + c.target);
        RecordingSite site;
        const SourceDescriptor& source = Source(c.page);
        const Settings settings = test::SettingsAt(site.base());
        // The recording site answers with an empty page, so no source may produce a row.
        EXPECT_TRUE(RunSource(source, settings, c.inputs).empty());
        // One request, to the site itself: no URL-coding service, no second try.
        ASSERT_EQ(site.TotalHits(), 1);
        const SeenRequest seen = site.Seen().at(0);
        EXPECT_EQ(seen.method, "GET");
        EXPECT_EQ(seen.target, c.target);
        // No source sends a Cookie header.
        EXPECT_EQ(HeaderOf(seen, "Cookie"), "(none)");
        const std::string address = SourceAddress(source, settings, c.inputs);
        // SourceAddress is the base plus the request target for every case but one, whose address
        // is the bare base while its request still targets "/".
        EXPECT_EQ(address, site.base() + (std::string(c.page) == "爱Q生活网" ? "" : c.target));
        if (source.fetch == PageFetch::HttpReadPage) {
            EXPECT_EQ(seen.version, "HTTP/1.0");
            EXPECT_EQ(HeaderOf(seen, "User-Agent"), kReadPageUserAgent);
            EXPECT_EQ(HeaderOf(seen, "Accept"), "*/*");
            EXPECT_EQ(HeaderOf(seen, "Referer"), "(none)");
        } else {
            // The default header block, its Referer being the address itself.
            for (const Text& line : Split(DefaultRequestHeaders(address), "\r\n")) {
                // Each header line is "Name: value"; colon + 2 skips the separator to reach the
                // value.
                const auto colon = line.find(": ");
                EXPECT_EQ(HeaderOf(seen, line.substr(0, colon)), line.substr(colon + 2)) << line;
            }
        }
    }
}

// Both runs hit the same recording site, so seen[0] is the project-list request and seen[1] the
// search request.
TEST(Sources, TypedBoxTextsReachTheSiteAsTyped) {
    RecordingSite site;
    const Settings settings = test::SettingsAt(site.base());
    RunSource(Source("号码短租"), settings, {.page = " 2", .item = "", .price = ""});
    // The item is typed as GBK, yet it must arrive as the UTF-8 text after httplib has
    // percent-decoded the query. Its & and space must survive without splitting the query.
    RunSource(Source("京东物品"), settings, {.page = "1", .item = Utf8ToGbk("A&B 套"), .price = ""});
    const auto seen = site.Seen();
    ASSERT_EQ(seen.size(), 2u);
    // The leading space of the typed page is kept, not trimmed.
    EXPECT_EQ(seen[0].params.at("index"), " 2");
    EXPECT_EQ(seen[0].params.at("status"), "");
    EXPECT_EQ(seen[1].params.at("keyword"), "A&B 套");
    EXPECT_EQ(seen[1].params.at("wq"), "A&B 套");
    // An empty price leaves nothing between "exprice_" and "@", whereas the default range gives
    // "exprice_0-1%40".
    EXPECT_EQ(seen[1].params.at("ev"), "exprice_@");
}

TEST(Sources, AnUnreachableSiteAddsNoRow) {
    // Settings point at a port that refuses connections, so every fetch fails.
    test::RefusedPort refused;
    const Settings settings = test::SettingsAt(refused.base());
    for (const SourceDescriptor& source : Sources()) {
        // Stored-page sources make no request, so they are skipped.
        if (source.fetch == PageFetch::StoredPage) continue;
        SCOPED_TRACE(source.page);
        ListView list(std::string(source.list), ListColumns(source), source.colour);
        // The earlier row fills column 1, so each list checked here has at least two columns.
        list.SetCell(list.InsertRow(), 1, "earlier");
        AppendRows(list, RunSource(source, settings));
        EXPECT_EQ(list.RowCount(), 1);
        EXPECT_EQ(list.Cell(0, 1), "earlier");
    }
}

TEST(Sources, AnEmptyOrForeignPageAddsNoRow) {
    // Three bodies are tried: empty, a page with none of the sources' markup, and bytes that are
    // not text.
    for (const char* body : {"", "<html><body>站点维护中</body></html>", "\xFF\xFE\x00garbage"}) {
        LoopbackServer server;
        server.Get(".*", [body](const httplib::Request&, httplib::Response& response) {
            // char_traits length stops at the first zero byte, so the third body is sent only up
            // to its embedded \x00.
            response.set_content(std::string(body, std::char_traits<char>::length(body)), "text/html");
        });
        for (const SourceDescriptor& source : Sources()) {
            if (source.fetch == PageFetch::StoredPage) continue;
            SCOPED_TRACE(source.page);
            EXPECT_TRUE(RunSource(source, test::SettingsAt(server.base())).empty());
        }
    }
}

TEST(StoredLendingPage, IsThirtyThousandGbkBytesCutInsideTheFourteenthEntry) {
    const Text& page = StoredLendingPage();
    // The page is exactly 30000 bytes long and has no zero byte anywhere.
    EXPECT_EQ(page.size(), 30000u);
    EXPECT_EQ(page.find('\0'), Text::npos);
    // Fourteen activity pictures begin; the last one's listing is cut off
    // halfway through a double-byte character.
    int pictures = 0;
    // The search restarts one byte past each hit, so every occurrence of the picture-width marker
    // is counted once.
    for (std::size_t at = page.find("width=\"440\""); at != Text::npos; at = page.find("width=\"440\"", at + 1))
        ++pictures;
    EXPECT_EQ(pictures, 14);
    EXPECT_GE(static_cast<unsigned char>(page.back()), 0x80);
}

// Fourteen entries begin on the stored page but only thirteen rows come out, because the cut-off
// fourteenth entry gives no row.
TEST(Sources, TheStoredPageGivesThirteenRowsPerRunWithoutARequest) {
    const SourceDescriptor& source = Source("理财活动");
    EXPECT_EQ(source.fetch, PageFetch::StoredPage);
    // A refused port makes any request fail, so rows appearing anyway show that the page is read
    // without fetching.
    test::RefusedPort refused;
    const Settings settings = test::SettingsAt(refused.base());

    ListView list(std::string(source.list), ListColumns(source), source.colour);
    AppendRows(list, RunSource(source, settings));
    ASSERT_EQ(list.RowCount(), 13);
    const Utf8Rows rows = ToUtf8(list.Rows());
    EXPECT_EQ(rows.front(), (std::vector<std::string>{"注册送88元红包，首投满1000元返现30元", "星槎贷", "30418"}));
    EXPECT_EQ(rows.back(), (std::vector<std::string>{"新用户首投返现1.5%，单人最高150元", "晴川贷", "30385"}));

    // A second run appends the same thirteen rows again: 13 + 13 = 26, with rows 13 to 25 equal to
    // the first thirteen.
    AppendRows(list, RunSource(source, settings));
    ASSERT_EQ(list.RowCount(), 26);
    const Utf8Rows twice = ToUtf8(list.Rows());
    for (std::size_t i = 0; i < 13; ++i) EXPECT_EQ(twice[13 + i], rows[i]);
}

// Sources() has a fixed order, and FindSource returns a pointer into that same table, not a copy.
TEST(SourceTable, EverySourceHasItsPageListTriggerAndColumns) {
    const char* pages[] = {"小高教学网", "爱Q生活网", "线报吧",   "情圣娱乐网",
                           "寻宝阁",     "理财活动",  "京东物品", "号码短租"};
    ASSERT_EQ(Sources().size(), std::size(pages));
    for (std::size_t i = 0; i < std::size(pages); ++i) {
        SCOPED_TRACE(pages[i]);
        const SourceDescriptor& source = Sources()[i];
        EXPECT_EQ(source.page, pages[i]);
        EXPECT_EQ(FindSource(pages[i]), &source);
        EXPECT_FALSE(source.trigger.name.empty());
        EXPECT_FALSE(source.list.empty());
        // Every pattern's groups fill the list's columns exactly.
        const std::vector<ListView::Column> columns = ListColumns(source);
        EXPECT_EQ(columns.size(), source.columns().size());
        // The stored columnCount must agree with both the column list and the pattern's groups.
        EXPECT_EQ(static_cast<int>(columns.size()), source.columnCount);
    }
    // An unknown page name and an empty name both return null.
    EXPECT_EQ(FindSource("赚客吧"), nullptr);
    EXPECT_EQ(FindSource(""), nullptr);
    // The thumbnails must sit eight tabs deep.
    EXPECT_TRUE(SourcePattern(Source("寻宝阁")).starts_with("\t\t\t\t\t\t\t\t<a href="));
    // The pattern is held in GBK and converted to UTF-8 before searching for the fragment.
    EXPECT_NE(GbkToUtf8(SourcePattern(Source("理财活动"))).find("class=\"f_link\">(.*?)</a>】"), std::string::npos);
}

TEST(ReadSourceInputs, ReadsThePageBoxesAsTypedAndKeepsInitialTextsForMissingOnes) {
    Form form;
    // The Form holds boxes by name; only two boxes are added here, so other boxes fall back to
    // their initial texts.
    form.Add<EditBox>("编辑框20", " 7");
    form.Add<EditBox>("编辑框22", "\xC3\xE6");  // 面
    // The project-list source reads its page from this box exactly as typed, leading space
    // included.
    SourceInputs project = ReadSourceInputs(Source("号码短租"), form);
    EXPECT_EQ(project.page, " 7");
    SourceInputs search = ReadSourceInputs(Source("京东物品"), form);
    // The item comes back as the raw GBK bytes of the box, unconverted.
    EXPECT_EQ(search.item, "\xC3\xE6");
    EXPECT_EQ(search.price, "0-1");  // no 编辑框23 in this form
    EXPECT_EQ(search.page, "1");     // not one of its boxes
}

}  // namespace
}  // namespace lumora

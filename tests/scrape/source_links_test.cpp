/*
 * Checks RowLink and MenuActionText for every source. The link a row stands for is completed
 * against the site's base from the settings. Scheme-relative links and bare hosts get http, other
 * schemes stay as they are, and missing cells read as empty. Each source's context menu is checked
 * too: its open item opens the row's link, each action builds its text from that link and the
 * cells, and every menu has a distinct name and exactly one clear item.
 */
#include "scrape/source_links.h"

#include <gtest/gtest.h>

#include <set>

#include "core/charset.h"
#include "scrape/source_descriptor.h"

namespace lumora {
namespace {

// Gives four sites fixed test bases so the expected links can be written out; the table's other
// sources build their links from the cells alone or give none.
Settings SiteSettings() {
    Settings settings = DefaultSettings();
    settings.siteBase[static_cast<int>(Site::XianBaoBa)] = "http://xbb.test";
    settings.siteBase[static_cast<int>(Site::QingShengYuLe)] = "http://qs.test";
    settings.siteBase[static_cast<int>(Site::AiQShengHuo)] = "http://iq.test";
    settings.siteBase[static_cast<int>(Site::XiaoGaoJiaoXue)] = "http://xg.test";
    return settings;
}

// Rows are held as GBK, so the table's UTF-8 literals are converted before they reach RowLink.
std::vector<Text> Gbk(const std::vector<std::string>& utf8) {
    std::vector<Text> cells;
    for (const std::string& cell : utf8) cells.push_back(Utf8ToGbk(cell));
    return cells;
}

struct LinkCase {
    const char* source;
    std::vector<std::string> cells;  // UTF-8, as the source fills them
    const char* link;                // nullptr: the source's rows stand for no address
};

// Which cell holds the link depends on the source: 爱Q生活网 reads the first cell, 小高教学网 the second,
// and 线报吧 turns a bare id such as 30588 into a forum.php thread query on its base.
const LinkCase kLinks[] = {
    {"小高教学网", {"标题\">标题", "http://xg.example/3.html"}, "http://xg.example/3.html"},
    // Links relative to the site, or to its scheme, are completed.
    {"小高教学网", {"标题", "/huodong/502.html"}, "http://xg.test/huodong/502.html"},
    {"小高教学网", {"标题", "huodong/503.html"}, "http://xg.test/huodong/503.html"},
    {"小高教学网", {"标题", "//cdn.example/4.html"}, "http://cdn.example/4.html"},
    {"爱Q生活网", {"http://iq.example/qita/3.html", "标题"}, "http://iq.example/qita/3.html"},
    {"爱Q生活网", {"/qita/77.html", "标题"}, "http://iq.test/qita/77.html"},
    {"爱Q生活网", {"qita/78.html", "标题"}, "http://iq.test/qita/78.html"},
    {"线报吧",
     {"30588", "名称"},
     "http://xbb.test/forum.php?mod=viewthread&tid=30588&extra=page%3D1%26filter%3Dlastpost%26orderby%3Dlastpost"},
    {"情圣娱乐网", {"?123.html", "名称"}, "http://qs.test/info/?123.html"},
    {"寻宝阁", {"http://xbg.test/3.html", "名称"}, "http://xbg.test/3.html"},
    {"理财活动", {"奖励", "名字", "30418"}, nullptr},
    {"京东物品", {"物品", "item.shop.example/3.html", "9.9"}, "https://item.shop.example/3.html"},
    {"号码短租", {"项目", "http://sms.test/p3"}, "http://sms.test/p3"},
    // A bare host is read as plain http; another scheme stays as it is.
    {"号码短租", {"项目", "www.meituan.com"}, "http://www.meituan.com"},
    {"号码短租", {"项目", "HTTPS://shop.example/a"}, "HTTPS://shop.example/a"},
    {"号码短租", {"项目", "ftp://files.example/x"}, "ftp://files.example/x"},
    {"号码短租", {"项目", ""}, ""},
    // Cells as they stand; a missing one reads as empty.
    {"寻宝阁", {" a b\t", "名称"}, " a b\t"},
    {"京东物品", {}, "https://"},
    {"爱Q生活网", {}, ""},
};

TEST(RowLink, EverySourcesRowGivesTheLinkItsMenuOpens) {
    const Settings settings = SiteSettings();
    std::set<std::string_view> covered;
    for (const LinkCase& c : kLinks) {
        SCOPED_TRACE(c.source);
        const SourceDescriptor* source = FindSource(c.source);
        ASSERT_NE(source, nullptr);
        covered.insert(source->page);
        // RowLink returns no value only for a source whose rows stand for no address, as with
        // 理财活动; an empty cell still gives a value, as the 号码短租 case shows.
        const std::optional<Text> link = RowLink(*source, Gbk(c.cells), settings);
        if (!c.link) {
            EXPECT_FALSE(link.has_value());
            continue;
        }
        ASSERT_TRUE(link.has_value());
        EXPECT_EQ(GbkToUtf8(*link), c.link);
        // The menu's open item opens that link, unless it opens the site's home.
        for (const SourceMenuItem& item : source->menu.items) {
            if (item.action == MenuAction::OpenLink) {
                // For OpenLink, MenuActionText must return exactly the bytes that RowLink gave, so
                // the menu and the link cannot drift apart.
                EXPECT_EQ(MenuActionText(*source, item.action, Gbk(c.cells), settings), *link);
            }
        }
    }
    // Fails when a source is added to Sources() without a case in the table.
    EXPECT_EQ(covered.size(), Sources().size());
}

TEST(MenuActionText, BuildsEachActionFromTheRowsLinkAndCells) {
    const Settings settings = SiteSettings();
    const std::vector<Text> row = Gbk({"?5.html", "名称"});
    const SourceDescriptor& qingSheng = *FindSource("情圣娱乐网");
    const SourceDescriptor& search = *FindSource("京东物品");
    const SourceDescriptor& aiQ = *FindSource("爱Q生活网");
    struct Case {
        const SourceDescriptor& source;
        MenuAction action;
        const char* text;
    };
    // Link and name are joined by CR LF, in the order the action's name gives; Clear yields empty
    // text.
    const Case cases[] = {
        {qingSheng, MenuAction::OpenLink, "http://qs.test/info/?5.html"},
        {qingSheng, MenuAction::CopyLink, "http://qs.test/info/?5.html"},
        {qingSheng, MenuAction::CopyLinkAndName, "http://qs.test/info/?5.html\r\n名称"},
        {search, MenuAction::CopyNameAndLink, "?5.html\r\nhttps://名称"},
        {aiQ, MenuAction::OpenHome, "http://iq.test"},
        {qingSheng, MenuAction::Clear, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(GbkToUtf8(MenuActionText(c.source, c.action, row, settings)), c.text);
    }
}

TEST(SourceMenus, EveryListWithAMenuHasADistinctMenuAndAClearItem) {
    std::set<std::string_view> names;
    for (const SourceDescriptor& source : Sources()) {
        SCOPED_TRACE(source.page);
        // A source with no menu name must also have no menu items.
        if (source.menu.name.empty()) {
            EXPECT_TRUE(source.menu.items.empty());
            continue;
        }
        EXPECT_TRUE(names.insert(source.menu.name).second);
        int clears = 0;
        // Counts the Clear items, so a menu with none or with two fails.
        for (const SourceMenuItem& item : source.menu.items) clears += item.action == MenuAction::Clear;
        EXPECT_EQ(clears, 1);
    }
    EXPECT_EQ(names.size(), Sources().size() - 1);  // all but the stored page's list
}

}  // namespace
}  // namespace lumora

/*
 * Tests the static board table and the address helpers built on it. FindBoardSite returns a site's
 * row with its name and pattern set, or null for a site without one. IdentityOf turns a post link
 * into a key and a number by each site's rule. NextBoardPage and NextPageAddress give the
 * following list page or an empty string to stop paging. BoardPageBytes converts a fetched body
 * into the encoding the parsers expect.
 */
#include "monitor/board_site.h"

#include <gtest/gtest.h>

#include "core/site_patterns.h"
#include "monitor/board_parser.h"
#include "monitor/slot_table.h"

namespace lumora {
namespace {

// EXPECT rather than ASSERT, because gtest's fatal assertions work only in functions that return
// void. Every caller here passes a site whose row exists.
const BoardSite& Board(Site site) {
    const BoardSite* board = FindBoardSite(site);
    EXPECT_NE(board, nullptr);
    return *board;
}

TEST(BoardSites, EverySlotsSiteHasARowWithItsNameAndPatterns) {
    // Each slot's site must have a row named as SiteName gives and all five pattern fields the
    // parsers look up.
    for (const SlotDescriptor& slot : kSlotTable) {
        SCOPED_TRACE(slot.number);
        const BoardSite* board = FindBoardSite(slot.site);
        ASSERT_NE(board, nullptr);
        EXPECT_EQ(board->name, SiteName(slot.site));
        for (const char* field : {"block", "category", "title", "author", "link"})
            EXPECT_NE(FindPatternEntry(board->patternsOwner, field), nullptr) << field;
    }
    EXPECT_EQ(FindBoardSite(Site::XianBaoBa), nullptr);
    EXPECT_FALSE(HasBoardParser(Site::JingDongWuPin));
}

// As the rows show, the digits after "thread-", after "tid=" or, for the article site, after
// "post-" become both the key and the number, with leading zeros dropped: 007 gives "7" and 7.
// Otherwise the identity is the whole link with an empty number. This happens when the prefix is
// inside a word ("mythread-", "ptid="), when the rule belongs to another site, when the link is
// empty, or when 19 digits are too many for the number.
TEST(PostIdentity, TheNumberTheLinkCarriesElseTheLink) {
    struct Row {
        const char* name;
        Site site;
        Text link;
        PostIdentity identity;
    };
    const Row rows[] = {
        {"thread path", Site::ZhuanKeBa, "http://a.test/thread-123-1-1.html", {"123", 123}},
        {"relative thread path", Site::FuLiBa, "http://a.test/thread-9-2-1.html", {"9", 9}},
        {"tid parameter", Site::QiangQiangWang, "http://a.test/forum.php?mod=viewthread&tid=456&extra=", {"456", 456}},
        {"tid after an escaped ampersand", Site::ZhuanKeBa, "forum.php?mod=viewthread&amp;tid=77", {"77", 77}},
        {"sitemap thread", Site::XianBaoWu, "http://b.test/thread-900301-1-1.html", {"900301", 900301}},
        {"article post", Site::ZhuanKeZhiJia, "http://c.test/post-21289.html", {"21289", 21289}},
        {"article post without suffix", Site::ZhuanKeZhiJia, "http://c.test/post-21289", {"21289", 21289}},
        {"leading zeros", Site::ZhuanKeBa, "http://a.test/thread-007-1-1.html", {"7", 7}},
        {"no number: the link",
         Site::ZhuanKeBa,
         "http://a.test/space-uid-5.html",
         {"http://a.test/space-uid-5.html", {}}},
        {"thread- inside a word",
         Site::ZhuanKeBa,
         "http://a.test/mythread-5-1-1.html",
         {"http://a.test/mythread-5-1-1.html", {}}},
        {"ptid is not tid", Site::ZhuanKeBa, "http://a.test/x.php?ptid=5", {"http://a.test/x.php?ptid=5", {}}},
        {"post rule ignores threads",
         Site::ZhuanKeZhiJia,
         "http://c.test/thread-5-1-1.html",
         {"http://c.test/thread-5-1-1.html", {}}},
        {"thread rule ignores posts", Site::ZhuanKeBa, "http://c.test/post-5.html", {"http://c.test/post-5.html", {}}},
        {"too many digits",
         Site::ZhuanKeBa,
         "http://a.test/thread-1234567890123456789-1-1.html",
         {"http://a.test/thread-1234567890123456789-1-1.html", {}}},
        {"empty link", Site::ZhuanKeBa, "", {"", {}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(IdentityOf(Board(row.site), row.link), row.identity);
    }
}

TEST(PostIdentity, NewerPostsHaveGreaterNumbers) {
    // The numbers compare as integers, so 99 sorts before 100, although the string "99" sorts
    // after "100".
    const BoardSite& forum = Board(Site::ZhuanKeBa);
    EXPECT_LT(IdentityOf(forum, "http://a.test/thread-99-1-1.html").number,
              IdentityOf(forum, "http://a.test/thread-100-1-1.html").number);
}

// Forum sites count their forum-N-P page on. The sitemap and any address that is not a forum page
// give an empty string, so the cycle reads one page. The article site always builds base +
// "/sort/huodong/page/" with the address's last number plus one, whatever host that address has.
TEST(NextBoardPage, EachSitesPagingRule) {
    struct Row {
        const char* name;
        Site site;
        Text address;
        Text next;
    };
    const Row rows[] = {
        {"forum page number", Site::ZhuanKeBa, "http://a.test/forum-19-1.html", "http://a.test/forum-19-2.html"},
        {"福利吧 the same", Site::FuLiBa, "http://a.test/forum-37-9.html", "http://a.test/forum-37-10.html"},
        {"forum address of another shape", Site::QiangQiangWang, "http://a.test/sitemap.php", ""},
        {"sitemap: one page", Site::XianBaoWu, "http://a.test/sitemap.php", ""},
        {"article list under the base", Site::ZhuanKeZhiJia, "http://a.test/sort/huodong/page/1",
         "http://base.test/sort/huodong/page/2"},
        {"article list from anywhere", Site::ZhuanKeZhiJia, "http://a.test/elsewhere/page/9",
         "http://base.test/sort/huodong/page/10"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(NextBoardPage(Board(row.site), "http://base.test", row.address), row.next);
    }
}

TEST(NextPageAddress, CountsThePageNumberOn) {
    EXPECT_EQ(NextPageAddress("http://a.test/forum-19-1.html"), "http://a.test/forum-19-2.html");
    EXPECT_EQ(NextPageAddress("http://a.test/forum-37-9.html"), "http://a.test/forum-37-10.html");
    // Counting on can lengthen the number: 99 becomes 100 and the rest of the address is kept.
    EXPECT_EQ(NextPageAddress("http://a.test/forum-37-99.html"), "http://a.test/forum-37-100.html");
    // Not a board address: no next page, so the cycle stops paging.
    EXPECT_EQ(NextPageAddress("http://a.test/sitemap.php"), "");
    // An empty page number, a non-digit before it, or no page part before ".html" all yield the
    // empty string.
    EXPECT_EQ(NextPageAddress("http://a.test/forum-19-.html"), "");
    EXPECT_EQ(NextPageAddress("http://a.test/forum-19-x1.html"), "");
    EXPECT_EQ(NextPageAddress(".html"), "");
    EXPECT_EQ(NextPageAddress(""), "");
}

TEST(BoardPageBytes, Utf8DeclaredOnAGbkBoardIsConverted) {
    // 红包 in UTF-8 and in GBK.
    const Bytes utf8Page("<meta charset=\"utf-8\"><p>\xE7\xBA\xA2\xE5\x8C\x85</p>");
    const Bytes gbkPage("<meta charset=\"utf-8\"><p>\xBA\xEC\xB0\xFC</p>");
    // On a GBK board a UTF-8 declaration in a meta tag or in the Content-Type header converts the
    // body. The meta tag itself is left saying utf-8.
    EXPECT_EQ(BoardPageBytes(Board(Site::ZhuanKeBa), {}, utf8Page), gbkPage);
    EXPECT_EQ(BoardPageBytes(Board(Site::ZhuanKeBa), "text/html; charset=UTF-8", Bytes("\xE7\xBA\xA2")),
              Bytes("\xBA\xEC"));
    // Undeclared: left as it came.
    EXPECT_EQ(BoardPageBytes(Board(Site::FuLiBa), "text/html", Bytes("\xBA\xEC")), Bytes("\xBA\xEC"));
    // Always UTF-8: the parser converts, so nothing happens here.
    EXPECT_EQ(BoardPageBytes(Board(Site::ZhuanKeZhiJia), {}, utf8Page), utf8Page);
}

}  // namespace
}  // namespace lumora

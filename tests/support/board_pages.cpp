/*
 * Builds synthetic board list pages for parser tests and benchmarks, together with the fields a
 * parser should return for each post. BoardPage takes the layout from the site's board-site entry
 * and dispatches to ForumPage, SitemapPage or ArticlePage. Every per-post value (title, author,
 * link, user id, counts) comes from the post id through the shared helpers in detail. ExpectedPost
 * uses those same helpers, so a page and its expected posts agree for any id range. WithBase fills
 * the base address into fixture pages read from disk.
 */
#include "support/board_pages.h"

#include "monitor/board_site.h"

namespace lumora::test {

namespace detail {

// The site must have a board-site entry, since the lookup result is dereferenced without a check.
const BoardSite& BoardOf(Site site) { return *FindBoardSite(site); }

bool IsForum(Site site) { return BoardOf(site).layout == BoardLayoutKind::ForumList; }

// Odd ids get the red-packet word and even ids the check-in word. For example, id 3 gives kGbkTip
// + " 3 " + kGbkRedPacket, and id 4 ends in kGbkCheckIn.
std::string Title(int id, bool utf8) {
    const std::string number = " " + std::to_string(id) + " ";
    if (utf8) {
        return kUtf8Tip + number + (id % 2 != 0 ? kUtf8RedPacket : kUtf8CheckIn);
    }
    return kGbkTip + number + (id % 2 != 0 ? kGbkRedPacket : kGbkCheckIn);
}

// The suffix cycles through seven values, so ids 1 and 8 share one author.
std::string Author(int id, bool utf8) { return (utf8 ? kUtf8Author : kGbkAuthor) + std::to_string(id % 7); }

std::string ThreadPath(int id) { return "thread-" + std::to_string(id) + "-1-1.html"; }

// Scripts, style sheet, navigation: the bulk of a real list page around its list.
std::string ForumHead(const std::string& base) {
    // Declares the GBK charset and embeds base in SITEURL and every navigation link. It ends with
    // the thread-list table open, so ForumPage's rows fall inside it and ForumTail closes it.
    std::string head =
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
        "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\r\n"
        "<html xmlns=\"http://www.w3.org/1999/xhtml\">\r\n<head>\r\n"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\" />\r\n<title>";
    head += kGbkForum;
    head +=
        "</title>\r\n<link rel=\"stylesheet\" type=\"text/css\" href=\"data/cache/style_1_common.css?v1\" />\r\n"
        "<script type=\"text/javascript\">var STYLEID = '1', STATICURL = 'static/', IMGDIR = "
        "'static/image/common', VERHASH = 'Q7k', charset = 'gbk', discuz_uid = '0', cookiepre = 'Zk_2132_', "
        "cookiedomain = '', cookiepath = '/', showusercard = '1', attackevasive = '0', disallowfloat = "
        "'newthread', creditnotice = '', defaultstyle = '', REPORTURL = 'aHR0cDovL3d3dy5leGFtcGxl', "
        "SITEURL = '" +
        base +
        "/', JSPATH = 'data/cache/';</script>\r\n"
        "<script src=\"data/cache/common.js?Q7k\" type=\"text/javascript\"></script>\r\n</head>\r\n"
        "<body id=\"nv_forum\" class=\"pg_forumdisplay\" onkeydown=\"if(event.keyCode==27) return false;\">\r\n"
        "<div id=\"toptb\" class=\"cl\"><div class=\"wp\"><div class=\"z\">";
    // Navigation and a forum sidebar, as large as a real page's.
    for (int i = 1; i <= 310; ++i) {
        // Each of the 310 links repeats kGbkForum twice and carries its own fid, to fill the page
        // out to the size the header describes.
        const std::string fid = std::to_string(i);
        head += "<a href=\"" + base + "/forum-" + fid + "-1.html\" title=\"";
        head += kGbkForum;
        head += fid + "\" onmouseover=\"showMenu({'ctrlid':this.id,'ctrl_class':'hz'})\" id=\"fnav_" + fid +
                "\" class=\"xi2\">";
        head += kGbkForum;
        head += fid + "</a>\r\n";
    }
    head +=
        "</div></div></div>\r\n<div id=\"wp\" class=\"wp\">\r\n"
        "<div id=\"threadlist\" class=\"tl bm bmw\">\r\n<div class=\"bm_c\">\r\n"
        "<form method=\"post\" autocomplete=\"off\" name=\"moderate\" id=\"moderate\" "
        "action=\"forum.php?mod=topicadmin&amp;action=moderate&amp;fid=19&amp;infloat=yes&amp;nopost=yes\">\r\n"
        "<table summary=\"forum_19\" cellspacing=\"0\" cellpadding=\"0\" id=\"threadlisttableid\">\r\n";
    return head;
}

std::string ForumTail() {
    // Closes the table, form and divs that ForumHead opened. It then adds a pager whose links are
    // relative to the page and 40 load scripts as more bulk.
    std::string tail =
        "</table>\r\n</form>\r\n</div>\r\n</div>\r\n"
        "<div class=\"pgs mtm mbm cl\"><div class=\"pg\"><strong>1</strong>"
        "<a href=\"forum-19-2.html\">2</a><a href=\"forum-19-3.html\">3</a>"
        "<a href=\"forum-19-2.html\" class=\"nxt\">&gt;</a></div></div>\r\n</div>\r\n"
        "<div id=\"ft\" class=\"wp cl\">";
    for (int i = 0; i < 40; ++i) {
        tail +=
            "<script type=\"text/javascript\">_attachEvent(window, 'load', function () { "
            "getForbiddenFormula('" +
            std::to_string(i) + "'); }, document);</script>\r\n";
    }
    tail += "</div>\r\n</body>\r\n</html>\r\n";
    return tail;
}

// A sticky thread: the block pattern must pass it by.
std::string StickyThread(const std::string& link, int id) {
    // Its tbody id is stickthread_ rather than the normalthread_ of ordinary rows. Its title is
    // kGbkSticky followed by the id, not a Title() value.
    const std::string tid = std::to_string(id);
    std::string block = "<tbody id=\"stickthread_" + tid + "\"><tr><td class=\"icn\"><a href=\"" + link + "\" title=\"";
    block += kGbkNewWindow;
    block +=
        "\" target=\"_blank\"><img src=\"static/image/common/pin_1.gif\" alt=\"\" /></a></td><th class=\"common\">"
        "<em>[<a href=\"forum.php?mod=forumdisplay&amp;fid=19&amp;filter=typeid&amp;typeid=1\">";
    block += kGbkSticky;
    block += "</a>]</em> <a href=\"" + link + "\" onclick=\"atarget(this)\" class=\"s xst\">";
    block += kGbkSticky;
    block += tid +
             "</a>\r\n</th>\r\n<td class=\"by\"><cite><a href=\"space-uid-1.html\" c=\"1\">admin</a></cite>"
             "<em><span>2024-5-1</span></em></td>\r\n<td class=\"num\"><a href=\"" +
             link + "\" class=\"xi2\">3</a><em>900</em></td>\r\n</tr>\r\n</tbody>\r\n";
    return block;
}

}  // namespace detail

std::string WithBase(std::string page, const std::string& base) {
    static constexpr std::string_view kPlaceholder = "{BASE}";
    // The search resumes past the text just inserted, so a base that itself contains "{BASE}" is
    // not replaced again. Inserting a base of length 8 at position 10 resumes the search at 18.
    for (std::size_t at = page.find(kPlaceholder); at != std::string::npos;
         at = page.find(kPlaceholder, at + base.size())) {
        page.replace(at, kPlaceholder.size(), base);
    }
    return page;
}

std::string PostLink(Site site, const std::string& base, int id) {
    // PostNumber sites get post-N.html and every other site gets thread-N-1-1.html. The result is
    // always absolute, even for sites whose forum pages write the link relatively.
    if (detail::BoardOf(site).identity == IdentityRule::PostNumber) {
        return base + "/post-" + std::to_string(id) + ".html";
    }
    return base + "/" + detail::ThreadPath(id);
}

BoardPost ExpectedPost(Site site, const std::string& base, int id) {
    BoardPost post;
    // GBK title and author for every layout, including the article layout whose page is written in
    // UTF-8.
    post.author = detail::Author(id, false);
    post.link = PostLink(site, base, id);
    const std::string title = detail::Title(id, false);
    if (detail::IsForum(site)) {
        // Forum titles begin with the bracketed category and a space, for example "[" +
        // kGbkPhoneBill + "] " + title. Sitemap and article titles begin with only the space.
        post.category = std::string("[") + detail::kGbkPhoneBill + "]";
        post.title = post.category + " " + title;
    } else if (detail::BoardOf(site).layout == BoardLayoutKind::SitemapList) {
        post.category = detail::kGbkPhoneBill;
        post.title = " " + title;
    } else {
        post.category = detail::kGbkActivity;
        post.title = " " + title;
    }
    return post;
}

std::string ForumPage(Site site, const std::string& base, int posts, int firstId) {
    const auto link = [&](int id) {
        // Sites with linkUnderBase get a link relative to the page. The others get base plus the
        // thread path.
        return detail::BoardOf(site).linkUnderBase ? detail::ThreadPath(id) : base + "/" + detail::ThreadPath(id);
    };
    // Apart from the link form, this spacing is the only markup that differs between forum sites.
    const std::string beforeClass = site == Site::ZhuanKeBa ? "  " : " ";
    std::string page = detail::ForumHead(base);
    // Both sticky blocks and the separator row come before the normal rows whatever posts is, so
    // posts = 0 still gives a page with two stickies.
    page += detail::StickyThread(link(900001), 900001);
    page += detail::StickyThread(link(900002), 900002);
    page +=
        "<tbody id=\"separatorline\" class=\"emptb\"><tr class=\"ts\"><td>&nbsp;</td><th>&nbsp;</th>"
        "<td>&nbsp;</td><td>&nbsp;</td><td>&nbsp;</td></tr></tbody>\r\n";
    // Ids run from firstId to firstId+posts-1. For example, posts 3 with firstId 10 gives 10, 11
    // and 12.
    for (int id = firstId; id < firstId + posts; ++id) {
        const std::string tid = std::to_string(id);
        // Uses the same id % 7 cycle as Author, so a row's user id and author name change
        // together.
        const std::string uid = std::to_string(1000 + id % 7);
        page += "<tbody id=\"normalthread_" + tid + "\"><tr><td class=\"icn\"><a href=\"" + link(id) + "\" title=\"";
        page += detail::kGbkNewWindow;
        page +=
            "\" target=\"_blank\"><img src=\"static/image/common/folder_new.gif\" /></a></td>"
            "<th class=\"new\"><a href=\"javascript:;\" id=\"content_" +
            tid + "\" class=\"showcontent y\" onclick=\"CONTENT_TID='" + tid + "';CONTENT_ID='normalthread_" + tid +
            "';showMenu({'ctrlid':this.id,'menuid':'content_menu'})\"></a>"
            "<em>[<a href=\"forum.php?mod=forumdisplay&amp;fid=19&amp;filter=typeid&amp;typeid=12\">";
        page += detail::kGbkPhoneBill;
        page += "</a>]</em> <a href=\"" + link(id) + "\" onclick=\"atarget(this)\"" + beforeClass + "class=\"s xst\">";
        page += detail::Title(id, false);
        page +=
            "</a>\r\n<img src=\"static/image/filetype/image_s.gif\" alt=\"attach_img\" align=\"absmiddle\" />\r\n"
            "<img src=\"static/image/common/hot_1.gif\" align=\"absmiddle\" alt=\"heatlevel\" />\r\n"
            "<img src=\"static/image/stamp/010.small.gif\" alt=\"recommend\" align=\"absmiddle\" />\r\n"
            "<span class=\"tps\">&nbsp;...";
        // Four page anchors numbered 2 to 5 follow the title link inside the same th cell.
        for (int pageNo = 2; pageNo <= 5; ++pageNo) {
            page += "<a href=\"forum.php?mod=viewthread&amp;tid=" + tid +
                    "&amp;extra=page%3D1&amp;page=" + std::to_string(pageNo) + "\">" + std::to_string(pageNo) + "</a>";
        }
        page += "</span>\r\n<a href=\"forum.php?mod=redirect&amp;tid=" + tid +
                "&amp;goto=lastpost#lastpost\" class=\"xi1\">New</a>\r\n</th>\r\n"
                "<td class=\"by\"><cite><a href=\"space-uid-" +
                uid + ".html\" c=\"1\">";
        page += detail::Author(id, false);
        // Time, replies and views all come from the id. Id 57 gives 10:17, 17 replies and 157
        // views.
        page += "</a></cite>\r\n<em><span><span title=\"2024-5-1\">2024-5-1 10:" + std::to_string(10 + id % 50) +
                "</span></span></em></td>\r\n<td class=\"num\"><a href=\"" + link(id) + "\" class=\"xi2\">" +
                std::to_string(id % 40) + "</a><em>" + std::to_string(100 + id % 900) +
                "</em></td>\r\n<td class=\"by\"><cite><a href=\"space-username-guest" + tid + ".html\" c=\"1\">guest" +
                tid + "</a></cite>\r\n<em><a href=\"forum.php?mod=redirect&amp;tid=" + tid +
                "&amp;goto=lastpost#lastpost\"><span title=\"2024-5-1\">1&nbsp;";
        page += detail::kGbkReply;
        page += "</span></a></em>\r\n</td>\r\n</tr>\r\n</tbody>\r\n";
    }
    page += detail::ForumTail();
    return page;
}

std::string SitemapPage(const std::string& base, int posts, int firstId) {
    std::string page =
        "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"gbk\" />\r\n<title>sitemap</title>\r\n"
        "</head>\r\n<body>\r\n<div class=\"sitemap\">\r\n<ul>\r\n";
    for (int id = firstId; id < firstId + posts; ++id) {
        const std::string tid = std::to_string(id);
        page += "<li class=\"sitemap_item\"><em>[<a href=\"" + base + "/forum-2-1.html\" target=\"_blank\">";
        page += detail::kGbkPhoneBill;
        // The post link always comes from XianBaoWu's rule and is absolute. The title appears
        // twice, once in the title attribute and once as the link text.
        page += "</a>]</em> <a href=\"" + PostLink(Site::XianBaoWu, base, id) + "\" title=\"" +
                detail::Title(id, false) + "\" target=\"_blank\">" + detail::Title(id, false) +
                "</a> <cite><a href=\"" + base + "/space-uid-" + std::to_string(1000 + id % 7) + ".html\">" +
                detail::Author(id, false) + "</a></cite> <span class=\"time\">2024-05-01 10:20</span> <a href=\"" +
                base + "/forum.php?mod=redirect&amp;tid=" + tid + "&amp;goto=lastpost#lastpost\" class=\"last\">";
        page += detail::kGbkReply;
        page += "</a></li>\r\n";
    }
    page += "</ul>\r\n</div>\r\n</body>\r\n</html>\r\n";
    return page;
}

std::string ArticlePage(const std::string& base, int posts, int firstId) {
    std::string page = "<!DOCTYPE HTML>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"UTF-8\">\n<title>";
    page += detail::kUtf8Activity;
    page +=
        "</title>\n</head>\n<body class=\"archive category\">\n<section class=\"container\">\n"
        "<div class=\"content-wrap\">\n<div class=\"content\">\n";
    for (int id = firstId; id < firstId + posts; ++id) {
        // The link follows ZhuanKeZhiJia's rule. The title and author are UTF-8, unlike every
        // other builder.
        const std::string link = PostLink(Site::ZhuanKeZhiJia, base, id);
        const std::string title = detail::Title(id, true);
        // Excerpt numbers count from 1 within the page, so firstId 5 gives excerpt-1 to id 5.
        page += "<article class=\"excerpt excerpt-" + std::to_string(id - firstId + 1) +
                "\"><a class=\"focus\" href=\"" + link + "\" title=\"" + title +
                "\" target=\"_blank\"><img data-src=\"" + base +
                "/wp-content/uploads/thumb.jpg\" class=\"thumb\"></a><header><a class=\"cat\" href=\"" + base +
                "/sort/huodong\">";
        page += detail::kUtf8Activity;
        page += "<i></i></a> <h2><a href=\"" + link + "\" title=\"" + title + "\" target=\"_blank\">" + title +
                "</a></h2></header>\n<p class=\"meta\"><time><i class=\"fa fa-clock-o\"></i>2024-05-01</time>"
                "<span class=\"author\"><i class=\"fa fa-user\"></i><cite><a href=\"" +
                base + "/author/admin\">" + detail::Author(id, true) +
                "</a></cite></span><span class=\"pv\"><i class=\"fa fa-eye\"></i>";
        page += detail::kUtf8Read;
        // The view count is 100 plus the id, for example 157 for id 57.
        page += "(" + std::to_string(100 + id) + ")</span></p>\n<p class=\"note\">" + title + "</p>\n</article>\n";
    }
    page += "</div>\n</div>\n</section>\n</body>\n</html>\n";
    return page;
}

std::string BoardPage(Site site, const std::string& base, int posts, int firstId) {
    switch (detail::BoardOf(site).layout) {
    case BoardLayoutKind::ForumList:
        return ForumPage(site, base, posts, firstId);
    case BoardLayoutKind::SitemapList:
        return SitemapPage(base, posts, firstId);
    case BoardLayoutKind::ArticleList:
        return ArticlePage(base, posts, firstId);
    }
    // Reached only when the layout holds a value outside the three cases, which yields an empty
    // page.
    return {};
}

}  // namespace lumora::test

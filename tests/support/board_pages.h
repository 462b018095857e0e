#pragma once

// Builders of board list pages in the markup the board parsers read, with any
// number of posts, and the fields the parsers give back for each post.
// The benchmarks use them too.

#include <string>
#include <string_view>

#include "core/settings.h"

namespace lumora::test {

/// One post as its site's parser returns it (GBK, untrimmed).
struct BoardPost {
    std::string category;
    std::string title;
    std::string author;
    std::string link;
};

namespace detail {

// GBK: 线报
inline constexpr const char* kGbkTip = "\xCF\xDF\xB1\xA8";
// GBK: 红包
inline constexpr const char* kGbkRedPacket = "\xBA\xEC\xB0\xFC";
// GBK: 签到
inline constexpr const char* kGbkCheckIn = "\xC7\xA9\xB5\xBD";
// GBK: 作者
inline constexpr const char* kGbkAuthor = "\xD7\xF7\xD5\xDF";
// GBK: 话费
inline constexpr const char* kGbkPhoneBill = "\xBB\xB0\xB7\xD1";
// GBK: 活动
inline constexpr const char* kGbkActivity = "\xBB\xEE\xB6\xAF";
// GBK: 新窗口打开
inline constexpr const char* kGbkNewWindow = "\xD0\xC2\xB4\xB0\xBF\xDA\xB4\xF2\xBF\xAA";
// GBK: 置顶
inline constexpr const char* kGbkSticky = "\xD6\xC3\xB6\xA5";
// GBK: 回复
inline constexpr const char* kGbkReply = "\xBB\xD8\xB8\xB4";
// GBK: 网赚论坛
inline constexpr const char* kGbkForum = "\xCD\xF8\xD7\xAC\xC2\xDB\xCC\xB3";
// UTF-8: 线报, 红包, 签到, 作者, 活动, 阅读
inline constexpr const char* kUtf8Tip = "\xE7\xBA\xBF\xE6\x8A\xA5";
inline constexpr const char* kUtf8RedPacket = "\xE7\xBA\xA2\xE5\x8C\x85";
inline constexpr const char* kUtf8CheckIn = "\xE7\xAD\xBE\xE5\x88\xB0";
inline constexpr const char* kUtf8Author = "\xE4\xBD\x9C\xE8\x80\x85";
inline constexpr const char* kUtf8Activity = "\xE6\xB4\xBB\xE5\x8A\xA8";
inline constexpr const char* kUtf8Read = "\xE9\x98\x85\xE8\xAF\xBB";

// 线报 N 红包 for odd ids, 线报 N 签到 for even ones.
std::string Title(int id, bool utf8);

std::string Author(int id, bool utf8);

}  // namespace detail

/// page with every "{BASE}" replaced by base: the fixture pages under
/// tests/data hold that placeholder wherever the site's base address stands.
std::string WithBase(std::string page, const std::string& base);

/// The link the page builders give post id on site (absolute, as parsed).
std::string PostLink(Site site, const std::string& base, int id);

/// Post id as the parser of site returns it from a page of the builders below.
/// Titles are "线报 N 红包" for odd N and "线报 N 签到" for even N; the forum
/// title also holds the "[话费] " that stands before the title link, the
/// sitemap and article titles the space before it.
BoardPost ExpectedPost(Site site, const std::string& base, int id);

/// A Discuz!-style thread list (GBK) for 赚客吧, 福利吧 or 抢抢网: two sticky
/// threads, the separator row, then posts normal threads with ids firstId on.
/// 赚客吧 and 抢抢网 link absolutely under base, 福利吧 relatively; the 赚客吧
/// title link has two spaces before class=. About 150 KB for 50 posts.
std::string ForumPage(Site site, const std::string& base, int posts, int firstId = 1);

/// A 线报屋 sitemap list (GBK) with posts items, ids firstId on.
std::string SitemapPage(const std::string& base, int posts, int firstId = 1);

/// A WordPress-style article list (UTF-8) of 赚客之家 with posts articles, ids firstId on.
std::string ArticlePage(const std::string& base, int posts, int firstId = 1);

/// The list page of site's layout: ForumPage, SitemapPage or ArticlePage.
std::string BoardPage(Site site, const std::string& base, int posts, int firstId = 1);

}  // namespace lumora::test

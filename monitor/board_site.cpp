/*
 * Holds the fixed table of board sites and the rules each row implies. It looks boards up by site
 * or by layout, and derives the next list page's address. It converts a fetched body by the
 * board's charset rule and names a post by the number in its link. Every function reads only the
 * constant table and its arguments.
 */
#include "monitor/board_site.h"

#include <array>

#include "core/charset.h"
#include "core/text_ops.h"
#include "monitor/charset_sniff.h"

namespace lumora {

namespace {

using L = BoardLayoutKind;
using C = PageCharsetRule;
using N = NextPageRule;
using I = IdentityRule;

// One row per board site. A board of a known layout is one more row here plus
// its patterns in the pattern table.
constexpr std::array<BoardSite, 5> kBoardSites = {{
    {Site::ZhuanKeBa, "赚客吧", "赚客吧", L::ForumList, false, false, C::GbkUnlessDeclaredUtf8, N::PageNumberInAddress,
     "", I::ThreadNumber},
    {Site::FuLiBa, "福利吧", "福利吧", L::ForumList, true, false, C::GbkUnlessDeclaredUtf8, N::PageNumberInAddress, "",
     I::ThreadNumber},
    {Site::QiangQiangWang, "抢抢网", "抢抢网", L::ForumList, false, false, C::GbkUnlessDeclaredUtf8,
     N::PageNumberInAddress, "", I::ThreadNumber},
    {Site::XianBaoWu, "线报屋", "线报屋", L::SitemapList, false, true, C::GbkUnlessDeclaredUtf8, N::None, "",
     I::ThreadNumber},
    {Site::ZhuanKeZhiJia, "赚客之家", "赚客之家", L::ArticleList, false, false, C::AlwaysUtf8, N::PathUnderBase,
     "/sort/huodong/page/", I::PostNumber},
}};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number that follows marker in link, where marker starts a path segment
// (or a query parameter when it ends in "="); nothing when no digits follow.
std::optional<long long> NumberAfter(std::string_view link, std::string_view marker) {
    // Eighteen digits are at most 999,999,999,999,999,999, below the long long maximum, so the
    // accumulation cannot overflow.
    constexpr std::size_t kMaxDigits = 18;  // within a long long
    for (std::size_t at = link.find(marker); at != std::string_view::npos; at = link.find(marker, at + 1)) {
        // A marker at the very start of link counts as following a '/'.
        const char before = at == 0 ? '/' : link[at - 1];
        // "tid=" must follow '?', '&' or ';', and "thread-" must follow '/'. So
        // "x/thread-123-1-1.html" yields 123, while "mythread-5" is passed over and the next
        // occurrence is tried.
        const bool starts = marker.back() == '=' ? (before == '?' || before == '&' || before == ';') : before == '/';
        if (!starts) continue;
        std::size_t end = at + marker.size();
        long long number = 0;
        std::size_t digits = 0;
        while (end < link.size() && IsDigit(link[end]) && digits < kMaxDigits) {
            number = number * 10 + (link[end++] - '0');
            ++digits;
        }
        // A number of more than 18 digits stops the loop with a digit still following, so it is
        // rejected; the search then moves on to the next occurrence of marker.
        if (digits > 0 && (end == link.size() || !IsDigit(link[end]))) return number;
    }
    return std::nullopt;
}

}  // namespace

std::span<const BoardSite> BoardSites() { return kBoardSites; }

const BoardSite* FindBoardSite(Site site) {
    for (const BoardSite& board : kBoardSites)
        if (board.site == site) return &board;
    return nullptr;
}

const BoardSite* FirstBoardOf(BoardLayoutKind layout) {
    for (const BoardSite& board : kBoardSites)
        if (board.layout == layout) return &board;
    return nullptr;
}

Text NextPageAddress(const Text& address) {
    static const Text kSuffix = ".html";
    // The address must be longer than ".html" alone, which also keeps end - 1 below from
    // underflowing.
    if (address.size() <= kSuffix.size() ||
        address.compare(address.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
        return {};
    std::size_t end = address.size() - kSuffix.size();
    std::size_t dash = address.rfind('-', end - 1);
    // Needs 1 to 9 digits between the last '-' and ".html", so the page number fits. For example,
    // "forum-19-3.html" finds "3" and yields "forum-19-4.html".
    if (dash == Text::npos || dash + 1 == end || end - dash - 1 > 9) return {};
    long long page = 0;
    for (std::size_t i = dash + 1; i < end; ++i) {
        if (!IsDigit(address[i])) return {};
        page = page * 10 + (address[i] - '0');
    }
    return address.substr(0, dash + 1) + std::to_string(page + 1) + kSuffix;
}

Text NextBoardPage(const BoardSite& board, std::string_view base, const Text& address) {
    switch (board.nextPage) {
    case NextPageRule::None:
        return {};
    case NextPageRule::PageNumberInAddress:
        return NextPageAddress(address);
    case NextPageRule::PathUnderBase: {
        // The address box may point anywhere; further pages come from the base.
        std::size_t slash = address.rfind('/');
        // Only the last path segment is read. For example, ".../page/4" gives base + nextPagePath
        // + "5"; the long long cast keeps page + 1 from overflowing int.
        int page = ToNumber(slash == Text::npos ? address : address.substr(slash + 1));
        return std::string(base) + std::string(board.nextPagePath) + std::to_string(static_cast<long long>(page) + 1);
    }
    }
    return {};
}

Bytes BoardPageBytes(const BoardSite& board, std::string_view contentType, Bytes body) {
    // Only GbkUnlessDeclaredUtf8 boards are converted, and an empty body is returned as it came.
    if (board.charset == PageCharsetRule::GbkUnlessDeclaredUtf8 && !body.empty() && DeclaresUtf8(contentType, body))
        return Bytes(Utf8ToAnsi(body));
    return body;
}

PostIdentity IdentityOf(const BoardSite& board, const Text& link) {
    std::optional<std::int64_t> number;
    switch (board.identity) {
    case IdentityRule::ThreadNumber:
        // "thread-" is tried before "tid=", so a link carrying both is named by its thread-
        // number.
        number = NumberAfter(link, "thread-");
        if (!number) number = NumberAfter(link, "tid=");
        break;
    case IdentityRule::PostNumber:
        number = NumberAfter(link, "post-");
        break;
    }
    // The key is the number re-printed in decimal, so "thread-007-1-1.html" gets key "7".
    if (number) return {std::to_string(*number), number};
    // Without a number, the whole link is the key and no number is given.
    return {link, std::nullopt};
}

}  // namespace lumora

#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/settings.h"
#include "core/text.h"
#include "state/state_types.h"

namespace lumora {

/// How a board's list page is cut into posts.
enum class BoardLayoutKind {
    ForumList,    // Discuz!-style thread list
    SitemapList,  // one list item per thread
    ArticleList,  // a blog's article elements
};

/// Which bytes a board's pages are in.
enum class PageCharsetRule {
    GbkUnlessDeclaredUtf8,  // a forum that moved to UTF-8 says so
    AlwaysUtf8,
};

/// Where a cycle reads after the page it has just read.
enum class NextPageRule {
    None,
    PageNumberInAddress,  // "...-N.html" → "...-(N+1).html"
    PathUnderBase,        // base + nextPagePath + (the address's last number + 1)
};

/// Which number in a post link names the post.
enum class IdentityRule {
    ThreadNumber,  // "thread-123-1-1.html" or "tid=123"
    PostNumber,    // "post-123"
};

/// Everything the program knows about one board site, in one value.
struct BoardSite {
    Site site;                       // whose base address the settings hold
    std::string_view name;           // as shown, UTF-8
    std::string_view patternsOwner;  // the name [patterns."…"] overrides it under
    BoardLayoutKind layout;
    bool linkUnderBase;          // links are relative: base + "/" goes in front
    bool categoryLosesBrackets;  // the category match takes the "]" after it
    PageCharsetRule charset;
    NextPageRule nextPage;
    std::string_view nextPagePath;  // for PathUnderBase
    IdentityRule identity;
};

/// The board sites, in site order.
std::span<const BoardSite> BoardSites();

/// The board site of site; nullptr when site has no board.
const BoardSite* FindBoardSite(Site site);

/// The first board of that layout; nullptr when none has it.
const BoardSite* FirstBoardOf(BoardLayoutKind layout);

/// The address after address in board's paging; empty when there is none.
Text NextBoardPage(const BoardSite& board, std::string_view base, const Text& address);

/// The body as the board's parser takes it: a page that is UTF-8 by the
/// board's rule (its Content-Type or markup says so) converted to GBK; others
/// unchanged. Always-UTF-8 boards are converted by their parser.
Bytes BoardPageBytes(const BoardSite& board, std::string_view contentType, Bytes body);

/// The identity of the post at link on board (PostIdentity is the store's):
/// the thread or post number when the link carries one (key is then that
/// number in decimal), else the link itself.
PostIdentity IdentityOf(const BoardSite& board, const Text& link);

/// The next list page of a forum board address ("...-N.html" → "...-(N+1).html");
/// empty when the address is not of that shape.
Text NextPageAddress(const Text& address);

}  // namespace lumora

#include "monitor/sitemap_parser.h"

#include "monitor/board_parser.h"

namespace lumora {

// One list item per thread:
//
//   <li ...><em>[<a href="BASE/forum-2-1.html">CATEGORY</a>]</em> <a href="BASE/thread-123-1-1.html"
//   title="TITLE">TITLE</a> <cite><a href="...">AUTHOR</a></cite> ... </a></li>
//
// The category match runs from its link to "</em>", so it takes the closing
// "]" with it; every "]" is deleted from it (a GBK trail byte 0x5D as well).
// The title keeps the space that stands after "</em>".

int ParseSitemapList(const std::string& baseAddress, const KeywordList& keywords, std::vector<PostRecord>& posts,
                     const Bytes& page, const SitePatterns& patterns, FieldMatches* matches) {
    return ParseBoardPage(*FirstBoardOf(BoardLayoutKind::SitemapList), baseAddress, keywords, posts, page, patterns,
                          matches);
}

}  // namespace lumora

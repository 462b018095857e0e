#include "monitor/sitemap_parser.h"

#include "core/board_pattern.h"
#include "monitor/board_layout.h"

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
    detail::BoardLayout layout = detail::LayoutOf(Site::XianBaoWu, baseAddress, patterns);
    layout.categoryLosesBrackets = true;
    return detail::ParseWithLayout(layout, TextFromBytes(page), keywords, posts, matches);
}

}  // namespace lumora

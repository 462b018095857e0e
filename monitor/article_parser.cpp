#include "monitor/article_parser.h"

#include "monitor/board_parser.h"

namespace lumora {

// One article element per post, as the blog's theme writes it:
//
//   <article class="excerpt"> ... <header><a class="cat" href="...">CATEGORY<i></i></a>
//   <h2><a href="BASE/post-123.html" title="TITLE">TITLE</a></h2></header>
//   ... <cite><a href="...">AUTHOR</a></cite> ... </article>
//
// The title pattern begins with the space before "<h2>": a title element
// written without it gives an empty title, and a kept title starts with that
// space.

int ParseArticleList(const std::string& baseAddress, const KeywordList& keywords, std::vector<PostRecord>& posts,
                     const Bytes& page, const SitePatterns& patterns, FieldMatches* matches) {
    return ParseBoardPage(*FirstBoardOf(BoardLayoutKind::ArticleList), baseAddress, keywords, posts, page, patterns,
                          matches);
}

}  // namespace lumora

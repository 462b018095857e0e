#include "monitor/forum_parser.h"

#include "monitor/board_parser.h"

namespace lumora {

// The thread-list markup these patterns read (one block per thread; sticky
// threads are "stickthread_" blocks and are passed by):
//
//   <tbody id="normalthread_123"><tr><td class="icn"><a href="LINK" ...>...</a></td>
//   <th class="new">...<em>[<a
//   href="forum.php?mod=forumdisplay&amp;fid=19&amp;filter=typeid&amp;typeid=12">CATEGORY</a>]</em> <a href="LINK"
//   onclick="atarget(this)" class="s xst">TITLE</a> ...</th> <td class="by"><cite><a href="space-uid-5.html"
//   c="1">AUTHOR</a></cite> ...</td> ... </tbody>
//
// Every pattern is lazy and "." crosses lines, so a field is the shortest text
// from its first start marker in the block to its end marker. The category
// and title therefore also carry the text that stands before them in the
// block (the title: "[CATEGORY] TITLE"). The patterns themselves live in the
// site pattern table.

int ParseForumList(Site variant, const std::string& baseAddress, const KeywordList& keywords,
                   std::vector<PostRecord>& posts, const Bytes& page, const SitePatterns& patterns,
                   FieldMatches* matches) {
    const BoardSite* board = FindBoardSite(variant);
    if (!board || board->layout != BoardLayoutKind::ForumList) return 0;
    return ParseBoardPage(*board, baseAddress, keywords, posts, page, patterns, matches);
}

}  // namespace lumora

#pragma once

#include <cstddef>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/board_pattern.h"
#include "core/settings.h"
#include "core/site_patterns.h"
#include "monitor/board_site.h"
#include "monitor/keyword_list.h"
#include "monitor/post_record.h"

namespace lumora {

/// How many post blocks a page had, and in how many of them each field
/// pattern found something; a field at 0 while blocks is not is a pattern
/// that no longer fits the page.
struct FieldMatches {
    int blocks = 0;
    int category = 0;
    int title = 0;
    int author = 0;
    int link = 0;
};

/// The most blocks of one page whose links a cycle hands on: a real list page
/// has under a hundred, a hostile one must not turn into a flood of rows.
inline constexpr std::size_t kMaxLinksPerPage = 1000;

namespace detail {

/// The patterns of one list layout: a block per post, then the fields looked
/// up inside each block.
struct BoardLayout {
    BoardPattern block;
    BoardPattern category;
    BoardPattern title;
    BoardPattern author;
    BoardPattern link;
    bool categoryLosesBrackets = false;  // the sitemap's "]" after its category link
    std::string linkPrefix;              // put in front of the cleaned link
};

/// board's five patterns as they stand in patterns, "{base}" read as
/// baseAddress, compiled case-insensitively (a lookup for a pattern seen
/// before), with the board's link and category rules.
BoardLayout LayoutOf(const BoardSite& board, std::string_view baseAddress, const SitePatterns& patterns);

/// Appends a PostRecord for every block whose title KeepPost keeps, in page
/// order; returns the number of blocks found, kept or not. A field whose
/// pattern finds nothing in its block is empty. When matches is given, every
/// field is looked up in every block, kept or not, and counted there.
/// Every search is bounded, so a stop is seen within one block's work; the
/// posts found before it are kept. When links is given, the link of every
/// block, kept or not, is appended to it, for the first kMaxLinksPerPage blocks.
int ParseWithLayout(const BoardLayout& layout, std::string_view page, const KeywordList& keywords,
                    std::vector<PostRecord>& posts, FieldMatches* matches = nullptr, std::stop_token stop = {},
                    std::vector<Text>* links = nullptr);

/// Takes each kept post in page order; a cycle that shows only a few posts
/// counts the rest here without storing them.
using PostSink = std::function<void(PostRecord&& post)>;

/// As above, handing every kept post to sink instead of a list.
int ParseWithLayout(const BoardLayout& layout, std::string_view page, const KeywordList& keywords, const PostSink& sink,
                    FieldMatches* matches = nullptr, std::stop_token stop = {}, std::vector<Text>* links = nullptr);

}  // namespace detail
}  // namespace lumora

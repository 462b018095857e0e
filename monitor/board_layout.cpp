/*
 * Builds a BoardLayout from a board's configured patterns and uses it to cut a list page into
 * PostRecords. LayoutOf compiles the block pattern and the four field patterns with the base
 * address expanded. ParseWithLayout finds every block first. In each block it takes the first
 * match of every field, strips tags and decodes character references. Posts whose title KeepPost
 * accepts go to a sink. The vector overload is that same parse, with a sink that appends to the
 * list. The helper patterns are function-local statics, compiled once on first use and shared by
 * every call.
 */
#include "monitor/board_layout.h"

#include <optional>
#include <utility>

#include "core/html_entities.h"
#include "monitor/keyword_filter.h"

namespace lumora::detail {

namespace {

const BoardPattern& TagPattern() {
    // Lazy, so each tag is removed on its own; a greedy "<.*>" would also swallow the text between
    // the first '<' and the last '>'.
    static const BoardPattern pattern("<.*?>");
    return pattern;
}

const BoardPattern& HrefPattern() {
    static const BoardPattern pattern("href=");
    return pattern;
}

const BoardPattern& QuotePattern() {
    static const BoardPattern pattern("\"");
    return pattern;
}

const BoardPattern& BracketPattern() {
    static const BoardPattern pattern("]");
    return pattern;
}

// The first match of field in block (empty when none), as MatchedText cuts it.
std::string_view FieldMatch(const BoardPattern& field, std::string_view block) {
    // A zero-length match counts as no match, so a field pattern that can match empty text yields
    // an empty field rather than an empty slice.
    const PatternMatch match = field.FindFirst(block, 1);
    if (!match || match.length <= 0) return {};
    return block.substr(static_cast<std::size_t>(match.offset), static_cast<std::size_t>(match.length));
}

Text StrippedField(const BoardPattern& field, std::string_view block) {
    // Tags are removed only after the field is cut, so a match such as "<a href=X>Title</a>"
    // becomes "Title".
    return ReplaceAllMatches(FieldMatch(field, block), TagPattern(), "");
}

void CountFields(const BoardLayout& layout, std::string_view block, FieldMatches& matches) {
    // Counts presence, not occurrences: a block where the title pattern matches twice still adds
    // 1.
    auto found = [&](const BoardPattern& field) { return field.FindFirst(block, 1) ? 1 : 0; };
    matches.category += found(layout.category);
    matches.title += found(layout.title);
    matches.author += found(layout.author);
    matches.link += found(layout.link);
}

Text LinkOf(const BoardLayout& layout, std::string_view block) {
    // The matched text loses "href=" and every double quote before references are decoded, so
    // `href="forum.php?a=1&amp;b=2"` becomes `forum.php?a=1&b=2`, with linkPrefix put in front.
    return layout.linkPrefix +
           DecodeCharacterReferences(ReplaceAllMatches(
               ReplaceAllMatches(FieldMatch(layout.link, block), HrefPattern(), ""), QuotePattern(), ""));
}

}  // namespace

BoardLayout LayoutOf(const BoardSite& board, std::string_view baseAddress, const SitePatterns& patterns) {
    auto compiled = [&](std::string_view field) {
        // Each field's pattern is looked up under board.patternsOwner, not the site, with "{base}"
        // replaced by baseAddress before compiling.
        return BoardPattern(ExpandBase(patterns.Get(board.patternsOwner, field), baseAddress));
    };
    // Positional aggregate initialisation: the order must follow BoardLayout's members (block,
    // category, title, author, link, brackets flag, prefix), or fields get the wrong patterns.
    BoardLayout layout{compiled("block"),
                       compiled("category"),
                       compiled("title"),
                       compiled("author"),
                       compiled("link"),
                       board.categoryLosesBrackets,
                       {}};
    // Only relative-link boards get a prefix; with base B a matched "thread-1-1-1.html" becomes
    // "B/thread-1-1-1.html".
    if (board.linkUnderBase) layout.linkPrefix = std::string(baseAddress) + "/";
    return layout;
}

int ParseWithLayout(const BoardLayout& layout, std::string_view page, const KeywordList& keywords,
                    std::vector<PostRecord>& posts, FieldMatches* matches, std::stop_token stop,
                    std::vector<Text>* links) {
    return ParseWithLayout(
        layout, page, keywords, [&posts](PostRecord&& post) { posts.push_back(std::move(post)); }, matches,
        std::move(stop), links);
}

int ParseWithLayout(const BoardLayout& layout, std::string_view page, const KeywordList& keywords, const PostSink& sink,
                    FieldMatches* matches, std::stop_token stop, std::vector<Text>* links) {
    // All blocks are found before any is parsed, so blocks counts and the return value cover the
    // whole page even when a stop ends the loop early.
    const std::vector<PatternMatch> blocks = layout.block.FindAll(page, stop);
    if (matches) matches->blocks += static_cast<int>(blocks.size());
    std::size_t linked = 0;
    for (const PatternMatch& match : blocks) {
        if (stop.stop_requested()) break;
        const std::string_view block =
            page.substr(static_cast<std::size_t>(match.offset), static_cast<std::size_t>(match.length));
        // Counted before the keyword check, so field counts include blocks whose posts are
        // dropped.
        if (matches) CountFields(layout, block, *matches);
        // The title decides first; the other fields are only cut for kept posts.
        // Fields show what the browser shows: references decoded after the tags
        // (and the sitemap's brackets) are gone, and before the keywords look.
        Text title = DecodeCharacterReferences(StrippedField(layout.title, block));
        // Every block's link names a post the board shows, whatever the keywords say.
        std::optional<Text> link;
        // The linked counter caps the list at kMaxLinksPerPage entries. Blocks past the cap are
        // still parsed; their links are computed only if the post is kept.
        if (links && linked < kMaxLinksPerPage) {
            link = LinkOf(layout, block);
            links->push_back(*link);
            ++linked;
        }
        if (!KeepPost(title, keywords)) {
            continue;
        }
        PostRecord post;
        post.title = std::move(title);
        post.category = StrippedField(layout.category, block);
        // Brackets are removed before decoding, so a "]" written as a character reference in the
        // category survives.
        if (layout.categoryLosesBrackets) {
            post.category = ReplaceAllMatches(post.category, BracketPattern(), "");
        }
        post.category = DecodeCharacterReferences(post.category);
        post.author = DecodeCharacterReferences(StrippedField(layout.author, block));
        // Reuses the link computed above when there is one; otherwise (no links list, or past the
        // cap) computes it now.
        post.link = link ? std::move(*link) : LinkOf(layout, block);
        sink(std::move(post));
    }
    return static_cast<int>(blocks.size());
}

}  // namespace lumora::detail

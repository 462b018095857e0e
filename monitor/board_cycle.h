#pragma once

#include <chrono>
#include <stop_token>
#include <string>
#include <vector>

#include "core/site_patterns.h"
#include "core/text.h"
#include "monitor/board_site.h"
#include "monitor/keyword_list.h"
#include "monitor/page_reader.h"
#include "monitor/post_record.h"
#include "state/state_types.h"
#include "web/curl_transfer.h"

namespace lumora {

/// What one cycle over one board reads from.
struct BoardCycleInput {
    const BoardSite& board;
    std::string base;   // the board site's base address
    Text startAddress;  // the address box's text
    const KeywordList& keywords;
    const std::vector<std::string>& exclude;  // GBK; a kept post whose title holds one is dropped
    const SitePatterns& patterns;
    const PageReader& reader;
    std::stop_token stop;
};

/// What one cycle read and kept.
struct BoardCycleResult {
    std::vector<PostRecord> posts;  // the first kPostsStored kept posts, in page order
    int postsKept = 0;              // every kept post, also those beyond the stored ones
    /// Every post parsed on every page read, kept or not, by its identity and
    /// page index (at most kMaxLinksPerPage per page); what "new" is judged on.
    std::vector<SeenPost> parsed;
    int pagesTried = 0;
    int pagesRead = 0;                      // transfers that completed with a 2xx (or unknown) status
    bool endOfBoard = false;                // a further page answered 404: the board has no more pages
    std::chrono::milliseconds hostWait{0};  // spent waiting for the host's gap, all reads together
    int pagesWithoutBlocks = 0;             // read with content, but no post block found
    std::string lastFailure;                // plain words of the last failed read, empty if none
    std::vector<std::string> failures;      // "ADDRESS: words" for every failed read, in order
    TransferFailure lastFailureKind = TransferFailure::None;  // of the last read that broke off
    int lastFailureStatus = 0;                                // of the last read answered with an error status
    int refusedStatus = 0;                                    // 403, 429 or 503 that ended the paging, 0 if none
    std::chrono::seconds retryAfter{0};                       // the refusal's Retry-After
    bool stopped = false;                                     // stop was requested: the rest is partial
};

/// The posts a cycle looks for before it stops paging, and how many further
/// pages it tries for them.
inline constexpr int kPostsWanted = 30;
inline constexpr int kFurtherPages = 5;
/// The posts a cycle keeps in memory: what a grid shows (49 rows). The rest
/// are only counted, so a page of a hundred thousand tiny posts costs no more.
inline constexpr int kPostsStored = 49;

/// One cycle of one board: reads the start address through the reader, then
/// further pages by the board's rule until kPostsWanted posts are kept,
/// kFurtherPages more were tried, a read is refused or times out, a further
/// page is missing (404: the board's end) or stop is requested; a stop also
/// ends a parse under way.
/// Each page goes through the board's charset rule, parser and the exclude
/// words. Touches nothing but its inputs; the calling thread does the reads.
BoardCycleResult RunBoardCycle(const BoardCycleInput& input);

}  // namespace lumora

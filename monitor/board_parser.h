#pragma once

#include <stop_token>
#include <string>
#include <vector>

#include "core/settings.h"
#include "core/site_patterns.h"
#include "core/text.h"
#include "monitor/board_layout.h"
#include "monitor/board_site.h"
#include "monitor/keyword_list.h"
#include "monitor/post_record.h"

namespace lumora {

/// Cuts the posts out of one list page of board and appends those that
/// KeepPost keeps, in page order. The page is GBK read up to its first NUL,
/// or UTF-8 converted to GBK (malformed bytes become "?") on an always-UTF-8
/// board. Returns the number of post blocks found, kept or not. Any thread;
/// keywords are read per post. matches, when given, counts what each field
/// pattern found; links, when given, gets every block's link (kept or not,
/// at most kMaxLinksPerPage).
int ParseBoardPage(const BoardSite& board, const std::string& baseAddress, const KeywordList& keywords,
                   std::vector<PostRecord>& posts, const Bytes& page, const SitePatterns& patterns = BuiltInPatterns(),
                   FieldMatches* matches = nullptr, std::vector<Text>* links = nullptr);

/// As above, handing every kept post to sink; a stop ends the parse within
/// one block's work, keeping what came before it. Takes the page over, so a
/// page near the size cap is held once, not twice.
int ParseBoardPage(const BoardSite& board, const std::string& baseAddress, const KeywordList& keywords,
                   const detail::PostSink& sink, Bytes page, const SitePatterns& patterns, std::stop_token stop,
                   std::vector<Text>* links = nullptr);

/// As above for site's board; a site without one appends nothing and returns 0.
int ParseBoardPage(Site site, const std::string& baseAddress, const KeywordList& keywords,
                   std::vector<PostRecord>& posts, const Bytes& page, const SitePatterns& patterns = BuiltInPatterns(),
                   FieldMatches* matches = nullptr);

/// True for the sites that have a board parser.
bool HasBoardParser(Site site);

}  // namespace lumora

#include "monitor/board_parser.h"

#include "monitor/article_parser.h"
#include "monitor/forum_parser.h"
#include "monitor/sitemap_parser.h"

namespace lumora {

int ParseBoardPage(Site site, const std::string& baseAddress, const KeywordList& keywords,
                   std::vector<PostRecord>& posts, const Bytes& page, const SitePatterns& patterns,
                   FieldMatches* matches) {
    switch (site) {
    case Site::ZhuanKeBa:
    case Site::FuLiBa:
    case Site::QiangQiangWang:
        return ParseForumList(site, baseAddress, keywords, posts, page, patterns, matches);
    case Site::XianBaoWu:
        return ParseSitemapList(baseAddress, keywords, posts, page, patterns, matches);
    case Site::ZhuanKeZhiJia:
        return ParseArticleList(baseAddress, keywords, posts, page, patterns, matches);
    default:
        return 0;
    }
}

bool HasBoardParser(Site site) {
    switch (site) {
    case Site::ZhuanKeBa:
    case Site::FuLiBa:
    case Site::QiangQiangWang:
    case Site::XianBaoWu:
    case Site::ZhuanKeZhiJia:
        return true;
    default:
        return false;
    }
}

}  // namespace lumora

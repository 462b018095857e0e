#include "scrape/source_links.h"

#include <cctype>

namespace lumora {
namespace {

constexpr const char* kCrLf = "\r\n";

Text Cell(const std::vector<Text>& cells, std::size_t column) { return column < cells.size() ? cells[column] : Text(); }

// "scheme://" at the start, whatever the scheme.
bool HasScheme(const Text& link) {
    const std::size_t end = link.find("://");
    if (end == Text::npos || end == 0) return false;
    for (std::size_t i = 0; i < end; ++i) {
        const unsigned char c = static_cast<unsigned char>(link[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

// A link as a page gives it: absolute, scheme-relative ("//host/...") or
// relative to the site, completed with the site's base address.
Text OnSite(Text link, const Text& base) {
    if (link.empty() || HasScheme(link)) return link;
    if (link.rfind("//", 0) == 0) return "http:" + link;
    if (link.front() != '/') link.insert(link.begin(), '/');
    return base + link;
}

}  // namespace

namespace link_rules {

Text Cell0(const std::vector<Text>& cells, const Settings&) { return Cell(cells, 0); }

// The search gives the item's host and path without the scheme.
Text HttpsCell1(const std::vector<Text>& cells, const Settings&) { return "https://" + Cell(cells, 1); }

// The source puts the article's own link in column 0 and its title in
// column 1, so the link is column 0; a link the page gave relative to the
// site is completed with the site's address.
Text AiQArticle(const std::vector<Text>& cells, const Settings& settings) {
    return OnSite(Cell(cells, 0), settings.Base(Site::AiQShengHuo));
}

// The home page links some articles relative to the site.
Text XiaoGaoArticle(const std::vector<Text>& cells, const Settings& settings) {
    return OnSite(Cell(cells, 1), settings.Base(Site::XiaoGaoJiaoXue));
}

// The platform lists a project's site as it was typed, often a bare host
// ("www.example.com"); such an address is read as plain http.
Text ProjectAddress(const std::vector<Text>& cells, const Settings&) {
    const Text link = Cell(cells, 1);
    if (link.empty() || HasScheme(link)) return link;
    if (link.rfind("//", 0) == 0) return "http:" + link;
    return "http://" + link;
}

// Column 0 holds the thread number the board list links with.
Text XianBaoBaThread(const std::vector<Text>& cells, const Settings& settings) {
    return settings.Base(Site::XianBaoBa) + "/forum.php?mod=viewthread&tid=" + Cell(cells, 0) +
           "&extra=page%3D1%26filter%3Dlastpost%26orderby%3Dlastpost";
}

// Column 0 holds the article key after "/info/", question mark included.
Text QingShengInfo(const std::vector<Text>& cells, const Settings& settings) {
    return settings.Base(Site::QingShengYuLe) + "/info/" + Cell(cells, 0);
}

}  // namespace link_rules

std::optional<Text> RowLink(const SourceDescriptor& source, const std::vector<Text>& cells, const Settings& settings) {
    if (!source.link) return std::nullopt;
    return source.link(cells, settings);
}

Text MenuActionText(const SourceDescriptor& source, MenuAction action, const std::vector<Text>& cells,
                    const Settings& settings) {
    const Text link = RowLink(source, cells, settings).value_or(Text());
    switch (action) {
    case MenuAction::OpenLink:
    case MenuAction::CopyLink:
        return link;
    case MenuAction::CopyLinkAndName:
        return link + kCrLf + Cell(cells, 1);
    case MenuAction::CopyNameAndLink:
        return Cell(cells, 0) + kCrLf + link;
    case MenuAction::OpenHome:
        return source.site ? settings.Base(*source.site) : Text();
    case MenuAction::Clear:
        return {};
    }
    return {};
}

}  // namespace lumora

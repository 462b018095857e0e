/*
 * Holds the fixed table of scraping sources and the lookups over it. Each SourceDescriptor entry
 * ties a page name to its start control, list view and columns. It also records how the page is
 * fetched and decoded, the address function that builds the request, the context-menu entries and
 * the rule that turns a row into a link. The page name is the key: FindSource looks entries up by
 * it, and SourcePattern uses it to get the entry's pattern from the site patterns. A second entry
 * under the same name would never be found.
 */
#include "scrape/source_descriptor.h"

#include "core/charset.h"
#include "scrape/source_address.h"
#include "scrape/source_links.h"

namespace lumora {
namespace {

// Adapts ProjectListAddress to the address-function signature. The descriptor is unused, and the
// page number comes from the page input box.
std::string ProjectList(const SourceDescriptor&, const Settings& settings, const SourceInputs& inputs) {
    return ProjectListAddress(settings, inputs.page);
}

// The same kind of adapter for the price search, passing on the item and price inputs.
std::string PriceSearch(const SourceDescriptor&, const Settings& settings, const SourceInputs& inputs) {
    return PriceSearchAddress(settings, inputs.item, inputs.price);
}

using M = MenuAction;
namespace rule = link_rules;

// The start control's place, shared by the five sources whose trigger stands at the same spot.
constexpr Place kStartPlace{576, 24, 88, 24};

// Each input box pairs a form name with the SourceInputs member that ReadSourceInputs fills from
// it, plus the box's place. This one supplies inputs.page.
constexpr SourceInputBox kProjectListInputs[] = {{"编辑框20", &SourceInputs::page, {480, 24, 33, 24}}};
constexpr SourceLabel kProjectListLabels[] = {{"查看第", {433, 24, 40, 24}},
                                              {"页项目（第一页为最新）", {521, 24, 128, 24}}};
// Two boxes feed inputs.item and inputs.price, which PriceSearch turns into the search address.
constexpr SourceInputBox kPriceSearchInputs[] = {
    {"编辑框22", &SourceInputs::item, {464, 24, 49, 24}},
    {"编辑框23", &SourceInputs::price, {569, 24, 48, 24}},
};
constexpr SourceLabel kPriceSearchLabels[] = {{"物品名字", {408, 24, 52, 24}}, {"物品价格", {520, 24, 52, 24}}};

// Each menu entry pairs a caption with the MenuAction it triggers; the same actions recur across
// sources under different captions.
constexpr SourceMenuItem kProjectListMenu[] = {
    {"复制活动地址", M::CopyLink}, {"打开活动地址", M::OpenLink}, {"删除所有", M::Clear}};
constexpr SourceMenuItem kXiaoGaoMenu[] = {{"打开查看", M::OpenLink}, {"清空列表", M::Clear}};
constexpr SourceMenuItem kAiQMenu[] = {{"打开活动网址", M::OpenHome}, {"清空", M::Clear}, {"复制链接", M::CopyLink}};
constexpr SourceMenuItem kPriceSearchMenu[] = {
    {"打开链接查看", M::OpenLink}, {"删除所有列表", M::Clear}, {"复制名字+链接", M::CopyNameAndLink}};
constexpr SourceMenuItem kXianBaoBaMenu[] = {
    {"打开查看活动详情", M::OpenLink}, {"复制活动链接+活动名称", M::CopyLinkAndName}, {"删除所有信息", M::Clear}};
constexpr SourceMenuItem kQingShengMenu[] = {
    {"打开地址", M::OpenLink}, {"复制地址+名称", M::CopyLinkAndName}, {"清除信息", M::Clear}};
constexpr SourceMenuItem kXunBaoGeMenu[] = {
    {"复制所有消息", M::CopyLinkAndName}, {"删除所有消息", M::Clear}, {"打开活动链接", M::OpenLink}};

// FindSource walks the entries in this order. Five fixed-page sources build their address with
// FixedAddress from site and path, and each decodes with either Utf8ToAnsi or UnicodeEscapes. The
// stored-page entry has no site, address function, menu or link rule, so SourceAddress gives it an
// empty address and FetchBody returns the stored bytes. The price search fetches with HttpReadPage
// rather than WebRequest. It and the project list build their addresses from typed inputs through
// the adapters above.
constexpr SourceDescriptor kSources[] = {
    {.page = "小高教学网",
     .trigger = {"单选框11", TriggerKind::Radio, kStartCaption, kStartPlace},
     .list = "超级列表框2",
     .columnSlots = {{{"活动标题", 380}, {"活动地址", 350}}},
     .columnCount = 2,
     .colour = {255, 0, 0},
     .inputs = {},
     .labels = {},
     .fetch = PageFetch::WebRequest,
     .method = "GET",
     .site = Site::XiaoGaoJiaoXue,
     .path = "/",
     .address = FixedAddress,
     .decoding = PageDecoding::Utf8ToAnsi,
     .menu = {"菜单1", kXiaoGaoMenu},
     .link = rule::XiaoGaoArticle},
    {.page = "爱Q生活网",
     .trigger = {"单选框12", TriggerKind::Radio, kStartCaption, kStartPlace},
     .list = "超级列表框3",
     .columnSlots = {{{"活动标题", 380}, {"发稿时间", 350}}},
     .columnCount = 2,
     .colour = {255, 0, 0},
     .inputs = {},
     .labels = {},
     .fetch = PageFetch::WebRequest,
     .method = "GET",
     .site = Site::AiQShengHuo,
     .path = "",
     .address = FixedAddress,
     .decoding = PageDecoding::UnicodeEscapes,
     .menu = {"菜单2", kAiQMenu},
     .link = rule::AiQArticle},
    {.page = "线报吧",
     .trigger = {"单选框15", TriggerKind::Radio, kStartCaption, kStartPlace},
     .list = "超级列表框6",
     .columnSlots = {{{"活动编号", 120}, {"活动名称", 610}}},
     .columnCount = 2,
     .colour = {255, 128, 0},
     .inputs = {},
     .labels = {},
     .fetch = PageFetch::WebRequest,
     .method = "GET",
     .site = Site::XianBaoBa,
     .path = "/forum.php?mod=forumdisplay&fid=36&filter=lastpost&orderby=lastpost",
     .address = FixedAddress,
     .decoding = PageDecoding::UnicodeEscapes,
     .menu = {"菜单4", kXianBaoBaMenu},
     .link = rule::XianBaoBaThread},
    {.page = "情圣娱乐网",
     .trigger = {"单选框16", TriggerKind::Radio, kStartCaption, kStartPlace},
     .list = "超级列表框7",
     .columnSlots = {{{"活动编号", 120}, {"活动名称", 610}}},
     .columnCount = 2,
     .colour = {60, 182, 196},
     .inputs = {},
     .labels = {},
     .fetch = PageFetch::WebRequest,
     .method = "GET",
     .site = Site::QingShengYuLe,
     .path = "/channel/?HuoDongZiXun.html",
     .address = FixedAddress,
     .decoding = PageDecoding::Utf8ToAnsi,
     .menu = {"菜单5", kQingShengMenu},
     .link = rule::QingShengInfo},
    {.page = "寻宝阁",
     .trigger = {"单选框17", TriggerKind::Radio, kStartCaption, kStartPlace},
     .list = "超级列表框8",
     .columnSlots = {{{"活动编号", 230}, {"活动名称", 500}}},
     .columnCount = 2,
     .colour = {144, 0, 255},
     .inputs = {},
     .labels = {},
     .fetch = PageFetch::WebRequest,
     .method = "GET",
     .site = Site::XunBaoGe,
     .path = "/",
     .address = FixedAddress,
     .decoding = PageDecoding::Utf8ToAnsi,
     .menu = {"菜单6", kXunBaoGeMenu},
     .link = rule::Cell0},
    // Its list has no menu, and its rows name no address of their own.
    {.page = "理财活动",
     .trigger = {"按钮15", TriggerKind::Button, kStartCaption, {577, 24, 88, 24}},
     .list = "超级列表框9",
     .columnSlots = {{{"活动奖励", 250}, {"活动名字", 230}, {"活动ID", 250}}},
     .columnCount = 3,
     .colour = {192, 96, 0},
     .inputs = {},
     .labels = {},
     .fetch = PageFetch::StoredPage,
     .method = "",
     .site = std::nullopt,
     .path = "",
     .address = nullptr,
     .decoding = PageDecoding::None,
     .menu = {},
     .link = nullptr},
    {.page = "京东物品",
     .trigger = {"单选框14", TriggerKind::Radio, kStartCaption, {632, 24, 88, 24}},
     .list = "超级列表框4",
     .columnSlots = {{{"物品名字", 390}, {"活动地址（物品ID）", 220}, {"价格", 120}}},
     .columnCount = 3,
     .colour = {192, 96, 0},
     .inputs = kPriceSearchInputs,
     .labels = kPriceSearchLabels,
     .fetch = PageFetch::HttpReadPage,
     .method = "GET",
     .site = Site::JingDongWuPin,
     .path = "",
     .address = PriceSearch,
     .decoding = PageDecoding::Utf8ToAnsi,
     .menu = {"菜单3", kPriceSearchMenu},
     .link = rule::HttpsCell1},
    {.page = "号码短租",
     .trigger = {"单选框10", TriggerKind::Radio, "开始查看", {649, 24, 88, 24}},
     .list = "超级列表框1",
     .columnSlots = {{{"项目名字", 150}, {"活动地址", 580}}},
     .columnCount = 2,
     .colour = {255, 0, 0},
     .inputs = kProjectListInputs,
     .labels = kProjectListLabels,
     .fetch = PageFetch::WebRequest,
     .method = "GET",
     .site = Site::HaoMaDuanZu,
     .path = "",
     .address = ProjectList,
     .decoding = PageDecoding::Utf8ToAnsi,
     .menu = {"菜单", kProjectListMenu},
     .link = rule::ProjectAddress},
};

}  // namespace

// The whole table in declaration order; the span views the static array, so it stays valid for the
// program's life.
std::span<const SourceDescriptor> Sources() { return kSources; }

// Searches the table in order for an exact page name. The first entry with that name wins, and an
// unknown name gives nullptr.
const SourceDescriptor* FindSource(std::string_view page) {
    for (const SourceDescriptor& source : kSources)
        if (source.page == page) return &source;
    return nullptr;
}

Text SourcePattern(const SourceDescriptor& source, const SitePatterns& patterns) {
    // Patterns are keyed by the page name under the fixed key "pattern", so renaming a page also
    // needs its pattern stored under the new name.
    return patterns.Get(source.page, "pattern");
}

std::vector<ListView::Column> ListColumns(const SourceDescriptor& source) {
    std::vector<ListView::Column> columns;
    // Titles are kept as UTF-8 in the table and converted to GBK here for the list view; widths
    // pass through unchanged.
    for (const SourceColumn& column : source.columns()) columns.push_back({Utf8ToGbk(column.title), column.width});
    return columns;
}

}  // namespace lumora

#include "scrape/source_descriptor.h"

#include "core/charset.h"
#include "scrape/source_address.h"

namespace lumora {
namespace {

std::string ProjectList(const SourceDescriptor&, const Settings& settings, const SourceInputs& inputs) {
    return ProjectListAddress(settings, inputs.page);
}

std::string PriceSearch(const SourceDescriptor&, const Settings& settings, const SourceInputs& inputs) {
    return PriceSearchAddress(settings, inputs.item, inputs.price);
}

constexpr SourceInputBoxes kNoInputs{};

constexpr SourceDescriptor kSources[] = {
    {"小高教学网", "单选框11", "超级列表框2", {{{"活动标题", 380}, {"活动地址", 350}}}, 2, {255, 0, 0}, kNoInputs,
     PageFetch::WebRequest, "GET", Site::XiaoGaoJiaoXue, "/", FixedAddress, PageDecoding::Utf8ToAnsi},
    {"爱Q生活网", "单选框12", "超级列表框3", {{{"活动标题", 380}, {"发稿时间", 350}}}, 2, {255, 0, 0}, kNoInputs,
     PageFetch::WebRequest, "GET", Site::AiQShengHuo, "", FixedAddress, PageDecoding::UnicodeEscapes},
    {"线报吧", "单选框15", "超级列表框6", {{{"活动编号", 120}, {"活动名称", 610}}}, 2, {255, 128, 0}, kNoInputs,
     PageFetch::WebRequest, "GET", Site::XianBaoBa, "/forum.php?mod=forumdisplay&fid=36&filter=lastpost&orderby=lastpost",
     FixedAddress, PageDecoding::UnicodeEscapes},
    {"情圣娱乐网", "单选框16", "超级列表框7", {{{"活动编号", 120}, {"活动名称", 610}}}, 2, {60, 182, 196}, kNoInputs,
     PageFetch::WebRequest, "GET", Site::QingShengYuLe, "/channel/?HuoDongZiXun.html", FixedAddress,
     PageDecoding::Utf8ToAnsi},
    {"寻宝阁", "单选框17", "超级列表框8", {{{"活动编号", 230}, {"活动名称", 500}}}, 2, {144, 0, 255}, kNoInputs,
     PageFetch::WebRequest, "GET", Site::XunBaoGe, "/", FixedAddress, PageDecoding::Utf8ToAnsi},
    {"理财活动", "按钮15", "超级列表框9", {{{"活动奖励", 250}, {"活动名字", 230}, {"活动ID", 250}}}, 3, {192, 96, 0},
     kNoInputs, PageFetch::StoredPage, "", std::nullopt, "", nullptr, PageDecoding::None},
    {"京东物品", "单选框14", "超级列表框4", {{{"物品名字", 390}, {"活动地址（物品ID）", 220}, {"价格", 120}}}, 3,
     {192, 96, 0}, {.page = "", .item = "编辑框22", .price = "编辑框23"}, PageFetch::HttpReadPage, "GET", Site::JingDongWuPin, "",
     PriceSearch, PageDecoding::Utf8ToAnsi},
    {"号码短租", "单选框10", "超级列表框1", {{{"项目名字", 150}, {"活动地址", 580}}}, 2, {255, 0, 0},
     {.page = "编辑框20", .item = "", .price = ""}, PageFetch::WebRequest, "GET", Site::HaoMaDuanZu, "", ProjectList,
     PageDecoding::Utf8ToAnsi},
};

}  // namespace

std::span<const SourceDescriptor> Sources() { return kSources; }

const SourceDescriptor* FindSource(std::string_view page) {
    for (const SourceDescriptor& source : kSources)
        if (source.page == page) return &source;
    return nullptr;
}

Text SourcePattern(const SourceDescriptor& source, const SitePatterns& patterns) {
    return patterns.Get(source.page, "pattern");
}

std::vector<ListView::Column> ListColumns(const SourceDescriptor& source) {
    std::vector<ListView::Column> columns;
    for (const SourceColumn& column : source.columns()) columns.push_back({Utf8ToGbk(column.title), column.width});
    return columns;
}

}  // namespace lumora

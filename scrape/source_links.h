#pragma once

#include <optional>
#include <vector>

#include "core/settings.h"
#include "core/text.h"
#include "scrape/source_descriptor.h"

namespace lumora {

/// The address the row stands for by the source's link rule (GBK), cells as
/// they stand; none when the source has no link rule.
std::optional<Text> RowLink(const SourceDescriptor& source, const std::vector<Text>& cells, const Settings& settings);

/// The text a menu action builds from the row (GBK): what is copied or
/// opened; empty for Clear.
Text MenuActionText(const SourceDescriptor& source, MenuAction action, const std::vector<Text>& cells,
                    const Settings& settings);

/// The link rules of the sources whose rows stand for an address.
namespace link_rules {
Text Cell0(const std::vector<Text>& cells, const Settings& settings);
Text HttpsCell1(const std::vector<Text>& cells, const Settings& settings);
Text XiaoGaoArticle(const std::vector<Text>& cells, const Settings& settings);
Text ProjectAddress(const std::vector<Text>& cells, const Settings& settings);
Text AiQArticle(const std::vector<Text>& cells, const Settings& settings);
Text XianBaoBaThread(const std::vector<Text>& cells, const Settings& settings);
Text QingShengInfo(const std::vector<Text>& cells, const Settings& settings);
}  // namespace link_rules

}  // namespace lumora

#pragma once

#include <span>
#include <string_view>

#include "controls/place.h"

namespace lumora {

/// The main window's fixed layout, one table: which control lies on which page,
/// where, with which caption. Texts are UTF-8; places are from the tab
/// control's corner (the pages cover the whole control). A source's own
/// controls (its list, start control and input boxes) come from its
/// descriptor, not from here.
enum class ControlKind { Label, EditBox, Button, Radio, Grid };

struct ControlSpec {
    std::string_view name;  // form name; empty for the notice labels of the scrape pages and their input captions
    ControlKind kind;
    std::string_view page;
    Place place;
    std::string_view caption;  // label, button and radio text; an edit box's initial text
    bool hidden = false;
};

inline constexpr std::string_view kMainCaption = "Lumora 活动线报采集工具V1.0  by:Tessaly";
inline constexpr int kMainWidth = 757;
inline constexpr int kMainHeight = 473;
inline constexpr std::string_view kTabControlName = "活动线报";
inline constexpr Place kTabControlPlace{-1, 0, 753, 424};
inline constexpr std::string_view kNotice = "仅提供网络信息采集 如有使用违法途径本人不承担后果";
/// Every source's page: its notice and its list.
inline constexpr Place kSourceNoticePlace{16, 24, 385, 24};
inline constexpr Place kListPlace{8, 56, 737, 360};
/// The tray icon's popup menu and its one item; the lists' menus are their sources'.
inline constexpr std::string_view kTrayMenu = "托盘";
inline constexpr std::string_view kQuitItem = "退出";
/// Controls at or below this top on a page lie under the tab control's edge.
inline constexpr int kOutOfSightTop = 448;

/// The monitor pages, then one page per source in the sources' order.
std::span<const std::string_view> PageCaptions();
std::span<const ControlSpec> ControlSpecs();

}  // namespace lumora

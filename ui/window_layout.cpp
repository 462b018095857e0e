/*
 * Holds the main window's fixed layout table and its page list. The five monitor pages each carry
 * a notice, an interval label and box, a start radio, a stop button, a grid and a hidden address
 * box. Six scrape pages carry only an interval label, box and stop button, and their other
 * controls come from their sources. PageCaptions appends each source's page name to the monitor
 * captions, building the list once on first call; ControlSpecs hands out the table as it stands.
 */
#include "ui/window_layout.h"

#include <vector>

#include "scrape/source_descriptor.h"

namespace lumora {
namespace {

using K = ControlKind;

// Shared captions, so every page's interval label and stop button read alike.
constexpr std::string_view kInterval = "监控间隔";
constexpr std::string_view kStart = kStartCaption;
constexpr std::string_view kStop = "取消监控";

// The order here is the tab order of the monitor pages, ahead of every source page.
constexpr std::string_view kMonitorPages[] = {"活动线报", "大家谈", "赚品交换", "线报屋", "赚客之家"};

// Monitor pages: notice, "监控间隔", interval box, start, stop, grid, hidden
// address box. The other slots' controls on "活动线报" lie below the tab
// control's lower edge or are hidden.
constexpr ControlSpec kControls[] = {
    {"标签10", K::Label, "活动线报", {17, 24, 392, 24}, "本软件仅采集网络上信息 如出现问题 本人不承担后果"},
    {"标签1", K::Label, "活动线报", {453, 23, 52, 24}, kInterval},
    {"编辑框2", K::EditBox, "活动线报", {512, 24, 49, 24}, "10"},
    {"单选框1", K::Radio, "活动线报", {584, 23, 64, 24}, kStart},
    {"按钮2", K::Button, "活动线报", {672, 23, 64, 24}, kStop},
    {"高级表格1", K::Grid, "活动线报", {8, 56, 737, 360}, ""},
    {"编辑框1", K::EditBox, "活动线报", {8, 448, 432, 24}, "", true},

    {"编辑框5", K::EditBox, "活动线报", {8, 448, 432, 24}, "", true},
    {"编辑框6", K::EditBox, "活动线报", {512, 448, 49, 24}, "10"},
    {"单选框3", K::Radio, "活动线报", {584, 448, 64, 24}, kStart},
    {"高级表格3", K::Grid, "活动线报", {8, 520, 737, 360}, ""},

    {"编辑框7", K::EditBox, "活动线报", {8, 472, 432, 24}, "", true},
    {"编辑框8", K::EditBox, "活动线报", {512, 472, 49, 24}, "10", true},
    {"单选框4", K::Radio, "活动线报", {584, 472, 64, 24}, kStart, true},
    {"按钮8", K::Button, "活动线报", {672, 472, 64, 24}, kStop, true},
    {"高级表格4", K::Grid, "活动线报", {8, 520, 737, 360}, "", true},

    {"编辑框12", K::EditBox, "活动线报", {8, 496, 432, 24}, "", true},
    {"编辑框11", K::EditBox, "活动线报", {512, 496, 49, 24}, "10"},
    {"单选框6", K::Radio, "活动线报", {584, 496, 64, 24}, kStart},
    {"按钮1", K::Button, "活动线报", {672, 496, 64, 24}, kStop},
    {"高级表格6", K::Grid, "活动线报", {8, 520, 737, 360}, ""},

    {"编辑框13", K::EditBox, "活动线报", {8, 496, 432, 24}, "", true},
    {"编辑框14", K::EditBox, "活动线报", {512, 496, 49, 24}, "10"},
    {"单选框7", K::Radio, "活动线报", {584, 496, 64, 24}, kStart},
    {"按钮3", K::Button, "活动线报", {672, 496, 64, 24}, kStop},
    {"高级表格7", K::Grid, "活动线报", {8, 520, 737, 360}, ""},

    {"标签11", K::Label, "大家谈", {16, 24, 392, 24}, kNotice},
    {"标签2", K::Label, "大家谈", {453, 23, 52, 24}, kInterval},
    {"编辑框4", K::EditBox, "大家谈", {512, 24, 49, 24}, "10"},
    {"单选框2", K::Radio, "大家谈", {584, 23, 64, 24}, kStart},
    {"按钮4", K::Button, "大家谈", {672, 23, 64, 24}, kStop},
    {"高级表格2", K::Grid, "大家谈", {8, 56, 737, 360}, ""},
    {"编辑框3", K::EditBox, "大家谈", {8, 448, 432, 24}, "", true},

    {"标签14", K::Label, "赚品交换", {16, 24, 392, 24}, kNotice},
    {"标签5", K::Label, "赚品交换", {453, 23, 52, 24}, kInterval},
    {"编辑框9", K::EditBox, "赚品交换", {512, 24, 49, 24}, "10"},
    {"单选框5", K::Radio, "赚品交换", {584, 23, 64, 24}, kStart},
    {"按钮9", K::Button, "赚品交换", {672, 23, 64, 24}, kStop},
    {"高级表格5", K::Grid, "赚品交换", {8, 56, 737, 360}, ""},
    {"编辑框10", K::EditBox, "赚品交换", {8, 448, 432, 24}, "", true},

    {"标签17", K::Label, "线报屋", {16, 24, 392, 24}, kNotice},
    {"标签8", K::Label, "线报屋", {453, 23, 52, 24}, kInterval},
    {"编辑框16", K::EditBox, "线报屋", {512, 24, 49, 24}, "10"},
    {"单选框8", K::Radio, "线报屋", {584, 23, 64, 24}, kStart},
    {"按钮5", K::Button, "线报屋", {672, 23, 64, 24}, kStop},
    {"高级表格8", K::Grid, "线报屋", {8, 56, 737, 360}, ""},
    {"编辑框15", K::EditBox, "线报屋", {8, 448, 432, 24}, "", true},

    {"标签18", K::Label, "赚客之家", {16, 24, 392, 24}, kNotice},
    {"标签9", K::Label, "赚客之家", {453, 23, 52, 24}, kInterval},
    {"编辑框18", K::EditBox, "赚客之家", {512, 24, 49, 24}, "10"},
    {"单选框9", K::Radio, "赚客之家", {584, 23, 64, 24}, kStart},
    {"按钮7", K::Button, "赚客之家", {672, 23, 64, 24}, kStop},
    {"高级表格9", K::Grid, "赚客之家", {8, 56, 737, 360}, ""},
    {"编辑框17", K::EditBox, "赚客之家", {8, 448, 432, 24}, "", true},

    // Scrape pages (their notice and their source's controls come from the
    // sources): the first six also carry an interval box and a "取消监控"
    // button that nothing reads.
    {"标签23", K::Label, "小高教学网", {456, 24, 52, 24}, kInterval},
    {"编辑框19", K::EditBox, "小高教学网", {512, 24, 49, 24}, "10"},
    {"按钮12", K::Button, "小高教学网", {680, 24, 64, 24}, kStop},

    {"标签25", K::Label, "爱Q生活网", {456, 24, 52, 24}, kInterval},
    {"编辑框21", K::EditBox, "爱Q生活网", {512, 24, 49, 24}, "10"},
    {"按钮10", K::Button, "爱Q生活网", {680, 24, 64, 24}, kStop},

    {"标签12", K::Label, "线报吧", {456, 24, 52, 24}, kInterval},
    {"编辑框24", K::EditBox, "线报吧", {512, 24, 49, 24}, "10"},
    {"按钮13", K::Button, "线报吧", {680, 24, 64, 24}, kStop},

    {"标签26", K::Label, "情圣娱乐网", {456, 24, 52, 24}, kInterval},
    {"编辑框25", K::EditBox, "情圣娱乐网", {512, 24, 49, 24}, "10"},
    {"按钮14", K::Button, "情圣娱乐网", {680, 24, 64, 24}, kStop},

    {"标签13", K::Label, "寻宝阁", {456, 24, 52, 24}, kInterval},
    {"编辑框26", K::EditBox, "寻宝阁", {512, 24, 49, 24}, "10"},
    {"按钮6", K::Button, "寻宝阁", {680, 24, 64, 24}, kStop},

    {"标签29", K::Label, "理财活动", {456, 24, 52, 24}, kInterval},
    {"编辑框28", K::EditBox, "理财活动", {512, 24, 49, 24}, "10"},
    {"按钮16", K::Button, "理财活动", {680, 24, 64, 24}, kStop},
};

}  // namespace

std::span<const std::string_view> PageCaptions() {
    // A function-local static, so the list is built once, on the first call, and that build is
    // thread-safe under C++.
    static const std::vector<std::string_view> pages = [] {
        std::vector<std::string_view> all(std::begin(kMonitorPages), std::end(kMonitorPages));
        for (const SourceDescriptor& source : Sources()) all.push_back(source.page);
        return all;
    }();
    return pages;
}

// The span covers the whole constexpr array, so callers see every row, including the hidden ones.
std::span<const ControlSpec> ControlSpecs() { return kControls; }

}  // namespace lumora

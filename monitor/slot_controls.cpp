#include "monitor/slot_controls.h"

#include <string>

namespace lumora {

namespace {

const char* const kColumnTitles[] = {
    "\xB1\xEA\xC7\xA9",                                                   // 标签
    "\xB1\xEA\xCC\xE2 \xCB\xAB\xBB\xF7\xB4\xF2\xBF\xAA\xCD\xF8\xD6\xB7",  // 标题 双击打开网址
    "\xCC\xE1\xB3\xF6\xD5\xDF",                                           // 提出者
};
constexpr int kColumnWidths[] = {50, 500, 100, 0};

}  // namespace

Text DefaultAddress(const SlotDescriptor& slot, const Settings& settings) {
    return settings.Base(slot.site) + std::string(slot.defaultPath);
}

MonitorControls AddMonitorControls(Form& form, const Settings& settings) {
    MonitorControls controls;
    for (const SlotDescriptor& slot : kSlotTable) {
        SlotControls& made = controls[static_cast<std::size_t>(slot.number - 1)];
        made.address = &form.Add<EditBox>(std::string(slot.addressBox), DefaultAddress(slot, settings));
        made.interval = &form.Add<EditBox>(std::string(slot.intervalBox), kDefaultInterval);
        made.start = &form.Add<RadioButton>(std::string(slot.startButton),
                                            "\xBF\xAA\xCA\xBC\xBC\xE0\xBF\xD8");  // 开始监控
        made.grid = &form.Add<Grid>(std::string(slot.grid), kGridTagBase + slot.number, kMonitorGridShape);
    }
    return controls;
}

MonitorControls FindMonitorControls(const Form& form) {
    MonitorControls controls;
    for (const SlotDescriptor& slot : kSlotTable) {
        SlotControls& found = controls[static_cast<std::size_t>(slot.number - 1)];
        found.address = form.Find<EditBox>(std::string(slot.addressBox));
        found.interval = form.Find<EditBox>(std::string(slot.intervalBox));
        found.start = form.Find<RadioButton>(std::string(slot.startButton));
        found.grid = form.Find<Grid>(std::string(slot.grid));
    }
    return controls;
}

void SetUpMonitorGrid(Grid& grid) {
    for (int column = 1; column <= 3; ++column) grid.SetColumnTitle(kColumnTitles[column - 1], column);
    for (int column = 1; column <= 4; ++column) grid.SetColumnWidth(column, kColumnWidths[column - 1]);
}

}  // namespace lumora

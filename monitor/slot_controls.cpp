/*
 * Creates and looks up the edit boxes, radio button and grid behind each monitor. The nine fixed
 * slots come first, named as their kSlotTable rows give them, and then one set per user board,
 * named after the board. AddMonitorControls builds both sets in a form and then calls
 * FindMonitorControls, which walks the same two sequences in the same order. A monitor's index in
 * the result therefore follows slot number first and then the board order in the settings.
 * SetUpMonitorGrid sets a grid's column titles and widths separately.
 */
#include "monitor/slot_controls.h"

#include <string>

namespace lumora {

namespace {

// Titles for grid columns 1 to 3, read by SetUpMonitorGrid as kColumnTitles[column - 1]; column 4
// gets a width but no title.
const char* const kColumnTitles[] = {
    "\xB1\xEA\xC7\xA9",                                                   // 标签
    "\xB1\xEA\xCC\xE2 \xCB\xAB\xBB\xF7\xB4\xF2\xBF\xAA\xCD\xF8\xD6\xB7",  // 标题 双击打开网址
    "\xCC\xE1\xB3\xF6\xD5\xDF",                                           // 提出者
};
// Widths for columns 1 to 4, indexed the same way as the titles.
constexpr int kColumnWidths[] = {50, 500, 100, 0};

// A board's control names: its name and what the control is, so that no two
// boards' (nor a slot's) can meet.
std::string BoardControlName(const UserBoard& board, std::string_view what) {
    return board.name + "\xC2\xB7" + std::string(what);  // NAME·what
}
constexpr std::string_view kAddressName = "\xE5\x9C\xB0\xE5\x9D\x80";      // 地址
constexpr std::string_view kIntervalName = "\xE9\x97\xB4\xE9\x9A\x94";     // 间隔
constexpr std::string_view kStartName = "\xE5\xBC\x80\xE5\xA7\x8B";        // 开始
constexpr std::string_view kGridName = "\xE8\xA1\xA8\xE6\xA0\xBC";         // 表格
constexpr const char* kStartCaption = "\xBF\xAA\xCA\xBC\xBC\xE0\xBF\xD8";  // 开始监控 (GBK)

}  // namespace

// The base comes from the slot's site in the settings, so changing that base moves every slot of
// the site; the path is appended as it stands.
Text DefaultAddress(const SlotDescriptor& slot, const Settings& settings) {
    return settings.Base(slot.site) + std::string(slot.defaultPath);
}

MonitorControls AddMonitorControls(Form& form, const Settings& settings) {
    for (const SlotDescriptor& slot : kSlotTable) {
        form.Add<EditBox>(std::string(slot.addressBox), DefaultAddress(slot, settings));
        form.Add<EditBox>(std::string(slot.intervalBox), kDefaultInterval);
        form.Add<RadioButton>(std::string(slot.startButton), kStartCaption);
        form.Add<Grid>(std::string(slot.grid), kGridTagBase + slot.number, kMonitorGridShape);
    }
    AddBoardControls(form, settings);
    return FindMonitorControls(form, settings);
}

void AddBoardControls(Form& form, const Settings& settings) {
    // Board monitors are numbered on from the last slot. With nine slots the first board is number
    // 10, and its grid gets tag kGridTagBase + 10 = 100.
    int number = kSlotCount;
    for (const UserBoard& board : settings.boards) {
        ++number;
        form.Add<EditBox>(BoardControlName(board, kAddressName), Text(board.address));
        form.Add<EditBox>(BoardControlName(board, kIntervalName), Text(board.interval));
        form.Add<RadioButton>(BoardControlName(board, kStartName), kStartCaption);
        form.Add<Grid>(BoardControlName(board, kGridName), kGridTagBase + number, kMonitorGridShape);
    }
}

MonitorControls FindMonitorControls(const Form& form, const Settings& settings) {
    MonitorControls controls;
    // Slots come first and boards second, matching the order AddMonitorControls created them in. A
    // name the form lacks leaves that pointer null rather than failing.
    for (const SlotDescriptor& slot : kSlotTable) {
        SlotControls& found = controls.emplace_back();
        found.address = form.Find<EditBox>(std::string(slot.addressBox));
        found.interval = form.Find<EditBox>(std::string(slot.intervalBox));
        found.start = form.Find<RadioButton>(std::string(slot.startButton));
        found.grid = form.Find<Grid>(std::string(slot.grid));
    }
    for (const UserBoard& board : settings.boards) {
        SlotControls& found = controls.emplace_back();
        found.address = form.Find<EditBox>(BoardControlName(board, kAddressName));
        found.interval = form.Find<EditBox>(BoardControlName(board, kIntervalName));
        found.start = form.Find<RadioButton>(BoardControlName(board, kStartName));
        found.grid = form.Find<Grid>(BoardControlName(board, kGridName));
    }
    return controls;
}

void SetUpMonitorGrid(Grid& grid) {
    // Columns are numbered from 1 here while the arrays start at 0, hence the - 1.
    for (int column = 1; column <= 3; ++column) grid.SetColumnTitle(kColumnTitles[column - 1], column);
    for (int column = 1; column <= 4; ++column) grid.SetColumnWidth(column, kColumnWidths[column - 1]);
}

}  // namespace lumora

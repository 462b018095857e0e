#pragma once

#include <vector>

#include "controls/edit_box.h"
#include "controls/form.h"
#include "controls/grid.h"
#include "core/settings.h"
#include "monitor/slot_table.h"

namespace lumora {

/// A monitor grid: a title row and 49 post rows.
inline constexpr int kGridRows = 50;
/// The grid column that holds a post's link; the window opens it on a double click.
inline constexpr int kLinkColumn = 4;
inline constexpr Grid::Shape kMonitorGridShape{
    .rows = kGridRows, .fixedRows = 1, .columns = 2, .fixedColumns = 1, .defaultWidth = 60, .rowHeight = 24};
/// An interval box's text before the user changes it.
inline constexpr const char* kDefaultInterval = "10";

/// The controls one monitor slot reads and writes; owned by the form that
/// holds them, which outlives the monitors.
struct SlotControls {
    EditBox* address = nullptr;
    EditBox* interval = nullptr;
    RadioButton* start = nullptr;
    Grid* grid = nullptr;
};

/// Monitor N's controls at index N - 1: the nine slots, then the user's boards.
using MonitorControls = std::vector<SlotControls>;

/// What slot's address box holds at first: its site's base and board path.
Text DefaultAddress(const SlotDescriptor& slot, const Settings& settings);

/// Creates every monitor's controls in form: the slots' named as the window
/// names them (address boxes with DefaultAddress, interval boxes "10", start
/// radios, grids tagged 91 to 99), then the user boards' (AddBoardControls);
/// for the command line and the tests.
MonitorControls AddMonitorControls(Form& form, const Settings& settings);

/// Creates the user boards' controls in form, which no layout draws: named
/// after the board, its address and interval boxes holding the settings'
/// values, its grid tagged kGridTagBase + its monitor number.
void AddBoardControls(Form& form, const Settings& settings);

/// Every monitor's controls that form already holds (the window made the
/// slots' from its layout, the boards' with AddBoardControls); a missing one
/// is a null pointer.
MonitorControls FindMonitorControls(const Form& form, const Settings& settings);

/// Gives a monitor grid its columns (标签, 标题 双击打开网址, 提出者, the link)
/// and widths; once, when the window is created.
void SetUpMonitorGrid(Grid& grid);

}  // namespace lumora

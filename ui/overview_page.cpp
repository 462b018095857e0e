/*
 * Shows every monitor in a table and the posts of one monitor in a grid, with buttons to start and
 * stop them. OverviewModel answers each cell from Monitors when a view asks, mapping row r to
 * monitor r + 1, and Refresh just tells views that every cell changed. OverviewPage builds the
 * controls, turns button clicks into startRequested or stopRequested with monitor numbers, and
 * turns a change of the table's current row into ShowMonitor, which swaps the grid's content and
 * emits currentChanged.
 */
#include "ui/overview_page.h"

#include <algorithm>
#include <chrono>

#include <QBrush>
#include <QColor>
#include <QDateTime>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include "monitor/monitors.h"
#include "ui/grid_view.h"
#include "ui/qt_text.h"
#include "ui/window_layout.h"

namespace lumora {
namespace {

// The page shares the monitor pages' frame: the notice top left, the controls
// to its right, then the table over the grid, all inside the tab control.
constexpr Place kStartPlace{449, 24, 60, 24};
constexpr Place kStopPlace{513, 24, 60, 24};
constexpr Place kStartAllPlace{577, 24, 80, 24};
constexpr Place kStopAllPlace{661, 24, 80, 24};
// Table and grid share the width; the grid starts 4 px below the table's bottom edge (52 + 164 =
// 216, grid at 220).
constexpr Place kTablePlace{8, 52, 737, 164};
constexpr Place kGridPlace{8, 220, 737, 196};
// Fixed row height in px; the table's 164 px show about eight rows below the header.
constexpr int kTableRowHeight = 20;
// The name takes what the others leave.
constexpr int kColumnWidths[OverviewModel::kColumnCount] = {0, 100, 100, 60, 80, 60, 60};

// Drawn on the state text of a running monitor that warns.
const QColor kWarningColour(200, 30, 30);

// Besides the geometry, each widget gets an object name, so it can be looked up by that name.
void PlaceWidget(QWidget* widget, const char* name, const Place& at) {
    widget->setObjectName(QString::fromUtf8(name));
    widget->setGeometry(at.left, at.top, at.width, at.height);
}

// The last cycle read no page at all: the site is down, moved or unreachable.
bool ReadNothing(const SlotHealth& health) {
    // A cycle must have run and a failure must be recorded; zero pages read with no failure text
    // is not a read failure.
    return health.cycles > 0 && health.pagesRead == 0 && !health.lastFailure.empty();
}

// The same three conditions that make StateText show something other than 运行中 for a running
// monitor, so the warning colour falls exactly on those captions.
bool Warns(const SlotHealth& health) { return health.markupChanged || health.backingOff || ReadNothing(health); }

// The order decides which single state shows when several hold at once: markup change, then
// backing off, then read failure.
QString StateText(bool running, const SlotHealth& health) {
    if (!running) return QStringLiteral("已停止");
    // The markup change needs the user; backing off passes on its own.
    if (health.markupChanged) return QStringLiteral("页面结构已变");
    if (health.backingOff) return QStringLiteral("退避中");
    if (ReadNothing(health)) return QStringLiteral("读取失败");
    return QStringLiteral("运行中");
}

QString ClockText(std::chrono::system_clock::time_point at) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(at.time_since_epoch()).count();
    // Whole seconds in the local time zone, time of day only: the date is not shown.
    return QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("HH:mm:ss"));
}

}  // namespace

OverviewModel::OverviewModel(const Monitors& monitors, QObject* parent)
    : QAbstractTableModel(parent), m_monitors(monitors) {}

int OverviewModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_monitors.Count(); }

int OverviewModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant OverviewModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    // Row 0 is monitor 1.
    const int number = index.row() + 1;
    const int column = index.column();
    if (role == Qt::TextAlignmentRole) {
        // Figures are right-aligned; the clock column and texts stay left.
        const bool figure = column == kInterval || column == kPosts || column == kNew;
        return QVariant::fromValue(Qt::Alignment((figure ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    }
    if (role == Qt::ToolTipRole) {
        // Only the state cell has a tooltip, and only when the health text is non-empty.
        if (column != kState) return {};
        const std::string health = HealthText(m_monitors.HealthOf(number));
        return health.empty() ? QVariant() : QVariant(Utf8(health));
    }
    if (role == Qt::ForegroundRole) {
        // Stopped monitors never show red, matching StateText, which reports 已停止 for them whatever
        // their health.
        if (column != kState || !m_monitors.IsRunning(number) || !Warns(m_monitors.HealthOf(number))) return {};
        return QBrush(kWarningColour);
    }
    if (role != Qt::DisplayRole) return {};
    switch (column) {
    case kName:
        return Utf8(m_monitors.TargetOf(number).name);
    case kSite:
        return Utf8(m_monitors.TargetOf(number).board->name);
    case kState:
        return StateText(m_monitors.IsRunning(number), m_monitors.HealthOf(number));
    case kInterval:
        // The interval as typed in the monitor's interval box, flattened to one line.
        return OneLine(ToQt(m_monitors.IntervalBoxOf(number).ReadText()));
    case kLastSuccess: {
        const auto success = m_monitors.HealthOf(number).lastSuccess;
        // A monitor that has never succeeded shows an empty cell.
        return success ? ClockText(*success) : QString();
    }
    case kPosts: {
        const SlotHealth health = m_monitors.HealthOf(number);
        // Blank until a first cycle has run, so a 0 here means cycles ran and kept no post.
        return health.cycles > 0 ? QString::number(health.postsKept) : QString();
    }
    case kNew:
        // Always a number, 0 included.
        return QString::number(m_monitors.UnacknowledgedCount(number));
    default:
        return {};
    }
}

QVariant OverviewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only column captions; rows have no header text.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case kName:
        return QStringLiteral("名称");
    case kSite:
        return QStringLiteral("站点");
    case kState:
        return QStringLiteral("状态");
    case kInterval:
        return QStringLiteral("间隔");
    case kLastSuccess:
        return QStringLiteral("最近成功");
    case kPosts:
        return QStringLiteral("帖子");
    case kNew:
        return QStringLiteral("新帖");
    default:
        return {};
    }
}

void OverviewModel::Refresh() {
    // One signal spans every cell; with no rows the guard avoids building an invalid index from
    // row -1. Rows are not inserted or removed here.
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, kColumnCount - 1));
}

OverviewPage::OverviewPage(const Monitors& monitors, QWidget* page)
    : QObject(page), m_monitors(monitors), m_model(new OverviewModel(monitors, this)) {
    // The notice uses the shared place from the window layout, like the monitor pages.
    auto* notice = new QLabel(Utf8(kNotice), page);
    notice->setGeometry(kSourceNoticePlace.left, kSourceNoticePlace.top, kSourceNoticePlace.width,
                        kSourceNoticePlace.height);

    auto addButton = [page](const char* caption, const char* name, const Place& at) {
        auto* button = new QPushButton(QString::fromUtf8(caption), page);
        PlaceWidget(button, name, at);
        return button;
    };
    // The selection is read when the button is clicked, not when it is built.
    connect(addButton("开始", "总览开始", kStartPlace), &QPushButton::clicked, this,
            [this] { emit startRequested(SelectedMonitors()); });
    connect(addButton("停止", "总览停止", kStopPlace), &QPushButton::clicked, this,
            [this] { emit stopRequested(SelectedMonitors()); });
    connect(addButton("全部开始", "总览全部开始", kStartAllPlace), &QPushButton::clicked, this,
            [this] { emit startRequested(AllMonitors()); });
    connect(addButton("全部停止", "总览全部停止", kStopAllPlace), &QPushButton::clicked, this,
            [this] { emit stopRequested(AllMonitors()); });

    m_table = new QTableView(page);
    PlaceWidget(m_table, "总览列表", kTablePlace);
    m_table->setAccessibleName(QStringLiteral("监控总览"));
    m_table->setModel(m_model);
    // Read-only, whole rows selected, several rows at once with Shift or Ctrl.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setWordWrap(false);
    // Tab moves focus out of the table rather than from cell to cell.
    m_table->setTabKeyNavigation(false);
    m_table->setTextElideMode(Qt::ElideRight);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Lowering the minimum lets the fixed 20 px row height hold even where the style's own minimum
    // is larger.
    m_table->verticalHeader()->setMinimumSectionSize(1);
    m_table->verticalHeader()->setDefaultSectionSize(kTableRowHeight);
    m_table->horizontalHeader()->setHighlightSections(false);
    // The loop skips the name column: its listed width is unused because it stretches.
    for (int column = OverviewModel::kName + 1; column < OverviewModel::kColumnCount; ++column)
        m_table->setColumnWidth(column, kColumnWidths[column]);
    m_table->horizontalHeader()->setSectionResizeMode(OverviewModel::kName, QHeaderView::Stretch);

    // m_current starts at 1, so the grid is first built on monitor 1's posts.
    m_grid = new GridWidget(monitors.GridOf(m_current), page);
    PlaceWidget(m_grid, "总览表格", kGridPlace);
    m_grid->setAccessibleName(QStringLiteral("监控总览"));
    connect(m_grid, &GridWidget::doubleClickedInside, this, &OverviewPage::gridDoubleClicked);

    // Moving the current row, by mouse, keys or SelectMonitor, is what swaps the grid.
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid()) ShowMonitor(current.row() + 1);
            });
    // This makes row 0 current and fires the handler, but ShowMonitor returns at once because
    // m_current is already 1, so construction emits no currentChanged.
    m_table->selectionModel()->setCurrentIndex(m_model->index(0, 0),
                                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void OverviewPage::SelectMonitor(int number) {
    // Numbers outside 1 to Count are ignored.
    if (number < 1 || number > m_monitors.Count()) return;
    const QModelIndex row = m_model->index(number - 1, 0);
    m_table->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_table->scrollTo(row);
    // Setting the current index has usually already called ShowMonitor; this repeat is absorbed by
    // its guard.
    ShowMonitor(number);
}

QList<int> OverviewPage::SelectedMonitors() const {
    QList<int> numbers;
    // selectedRows follows the order rows were selected in, so the numbers are sorted before going
    // out.
    for (const QModelIndex& row : m_table->selectionModel()->selectedRows()) numbers << row.row() + 1;
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

QList<int> OverviewPage::AllMonitors() const {
    QList<int> numbers;
    for (int number = 1; number <= m_monitors.Count(); ++number) numbers << number;
    return numbers;
}

void OverviewPage::ShowMonitor(int number) {
    // Guard: the grid is not rebuilt and currentChanged is not emitted when the monitor is already
    // shown.
    if (number == m_current) return;
    m_current = number;
    m_grid->ShowGrid(m_monitors.GridOf(number));
    emit currentChanged(number);
}

}  // namespace lumora

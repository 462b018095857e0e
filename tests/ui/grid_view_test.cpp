/*
 * Exercises GridWidget against the Grid it shows, with writes made through the grid's own calls
 * and from worker threads. Grid rows and columns count from 1 for data, with column 0 the fixed
 * column, so grid cell (1,1) is view index (0,0) and grid row r is view row r-1. Writes from
 * another thread reach the view only after DrainEvents runs the queued update, so each check of
 * model roles follows a drain. The double-click tests use a shown WindowUnderTest, whose desktop
 * records each link opened and each program started, to see which row's link leaves the window and
 * by which route.
 */
#include <thread>

#include <QHeaderView>

#include <gtest/gtest.h>

#include "tests/ui/ui_support.h"
#include "ui/grid_view.h"
#include "ui/qt_text.h"
#include "ui/tab_control.h"

namespace lumora::test {
namespace {

// Lets expectations be written as UTF-8 literals in Chinese.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Titles data columns 1 to 3 and gives column 4, which receives each row's fourth value, a width
// of 0.
Grid& SetUpGrid(Form& form) {
    Grid& grid = form.Add<Grid>("高级表格1", 91, Grid::Shape{});
    GridSetColumnTitle(grid, "a", 1);
    GridSetColumnTitle(grid, "b", 2);
    GridSetColumnTitle(grid, "c", 3);
    GridSetColumnWidth(grid, 4, 0);
    return grid;
}

// Display drops the leading line breaks so the row stays one line high, the tooltip carries the
// full text through ToQt, and the grid keeps its bytes unchanged; a cell never written (view row
// 1) has no tooltip value at all.
TEST(GridViewTest, CellShowsOneLineAndKeepsItsTextInTheTooltip) {
    Form form;
    Grid& grid = SetUpGrid(form);
    GridWidget view(grid, nullptr);
    const Text category = "\n\n\n\n\n\n\n\n[\xBA\xEC\xB0\xFC]";  // GBK: eight line breaks, [红包]
    GridSetCell(grid, 1, 1, category);
    DrainEvents();
    const QModelIndex cell = view.model()->index(0, 0);
    EXPECT_EQ(view.model()->data(cell, Qt::DisplayRole).toString(), U("[红包]"));
    EXPECT_EQ(view.model()->data(cell, Qt::ToolTipRole).toString(), ToQt(category));
    EXPECT_EQ(GridGetCell(grid, 1, 1), category) << "the text itself stays as written";
    EXPECT_FALSE(view.model()->data(view.model()->index(1, 0), Qt::ToolTipRole).isValid());
}

// SetRow from a worker thread must not emit dataChanged on that thread. The 49 writes made before
// the drain are merged into one signal spanning view rows 0 to 48, which are grid rows 1 to 49.
TEST(GridViewTest, WorkerWritesReachTheViewInOneQueuedRepaint) {
    Form form;
    Grid& grid = SetUpGrid(form);
    GridWidget view(grid, nullptr);
    std::vector<std::pair<int, int>> changed;  // first and last view row of each repaint
    QObject::connect(
        view.model(), &QAbstractItemModel::dataChanged,
        [&](const QModelIndex& first, const QModelIndex& last) { changed.emplace_back(first.row(), last.row()); });
    std::thread worker([&grid] {
        for (int row = 1; row <= 49; ++row) grid.SetRow(row, 1, {"c", "title " + std::to_string(row), "a", "l"});
    });
    worker.join();
    // Checked after join but before draining, so any signal recorded here would have been emitted
    // from the worker thread.
    EXPECT_TRUE(changed.empty()) << "nothing is drawn from the worker's thread";
    DrainEvents();
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0], std::make_pair(0, 48));
    EXPECT_EQ(view.model()->data(view.model()->index(48, 1)).toString(), QStringLiteral("title 49"));
}

// SetRowMarked changes only what the view shows. View row 1 (grid row 2) gets 新 in its header and
// a background on the header and all three cells, while row 0 stays plain. Unmarking restores
// both.
TEST(GridViewTest, AMarkedRowShowsNewInTheFixedColumnAndIsTinted) {
    Form form;
    Grid& grid = SetUpGrid(form);
    GridWidget view(grid, nullptr);
    grid.SetRow(1, 1, {"c", "t1", "a", "l1"});
    grid.SetRow(2, 1, {"c", "t2", "a", "l2"});
    std::thread worker([&grid] { grid.SetRowMarked(2, true); });
    worker.join();
    DrainEvents();
    auto* model = view.model();
    EXPECT_EQ(model->headerData(1, Qt::Vertical, Qt::DisplayRole).toString(), U("新"));
    EXPECT_TRUE(model->headerData(1, Qt::Vertical, Qt::BackgroundRole).isValid());
    for (int column = 0; column < 3; ++column)
        EXPECT_TRUE(model->data(model->index(1, column), Qt::BackgroundRole).isValid()) << column;
    EXPECT_EQ(model->data(model->index(1, 1)).toString(), QStringLiteral("t2")) << "the cells keep their text";
    EXPECT_TRUE(model->headerData(0, Qt::Vertical, Qt::DisplayRole).toString().isEmpty());
    EXPECT_FALSE(model->data(model->index(0, 1), Qt::BackgroundRole).isValid());
    // Column 0 of grid row 2 stays empty, so the header text comes from the mark and not from a
    // cell.
    EXPECT_EQ(GridGetCell(grid, 2, 0), "") << "the mark is not written into the grid";

    grid.SetRowMarked(2, false);
    DrainEvents();
    EXPECT_TRUE(model->headerData(1, Qt::Vertical, Qt::DisplayRole).toString().isEmpty());
    EXPECT_FALSE(model->data(model->index(1, 1), Qt::BackgroundRole).isValid());
}

// The view is destroyed while the worker's repaint is still queued. Draining must not crash, and a
// later write with no view attached must still reach the grid.
TEST(GridViewTest, ViewGoneBeforeAQueuedRepaintIsSafe) {
    Form form;
    Grid& grid = SetUpGrid(form);
    {
        GridWidget view(grid, nullptr);
        std::thread worker([&grid] { grid.SetCell(1, 1, "x"); });
        worker.join();
    }
    DrainEvents();
    std::thread later([&grid] { grid.SetCell(2, 1, "y"); });
    later.join();
    DrainEvents();
    EXPECT_EQ(GridGetCell(grid, 2, 1), "y");
}

// Works on the real window, so double-clicks go through widget events. The grid is found by its
// object name, and view row n is grid row n+1.
class GridDoubleClickTest : public testing::Test {
protected:
    GridDoubleClickTest() { ui.window->show(); }

    GridWidget& View() { return *ui.window->findChild<GridWidget*>(U("高级表格1")); }
    Grid& Model() { return View().grid(); }
    // Aims at the center of column 1 so the click lands on a data cell rather than the fixed
    // column.
    void DoubleClickRow(int viewRow) {
        GridWidget& view = View();
        const QRect cell = view.visualRect(view.model()->index(viewRow, 1));
        DoubleClick(view.viewport(), cell.center());
    }

    WindowUnderTest ui;
};

// Double-clicking view row 1 makes grid row 2 current and passes its fourth value to the desktop's
// open call exactly once; with no browser setting, no program is started.
TEST_F(GridDoubleClickTest, OpensTheRowsLinkWithTheDesktop) {
    Model().SetRow(1, 1, {"c", "t1", "a", "http://www.example.com/thread-1-1-1.html"});
    Model().SetRow(2, 1, {"c", "t2", "a", "http://www.example.com/thread-2-1-1.html"});
    DrainEvents();
    DoubleClickRow(1);
    EXPECT_EQ(GridCurrentRow(Model()), 2);
    ASSERT_EQ(ui.desktop.opened.size(), 1u);
    EXPECT_EQ(ui.desktop.opened[0], QStringLiteral("http://www.example.com/thread-2-1-1.html"));
    EXPECT_TRUE(ui.desktop.started.empty());
}

// With settings.browser set, the link goes to that program as one argument, its query string with
// & and %3D unchanged, and the desktop opener is not used.
TEST(GridDoubleClickBrowserTest, StartsTheBrowserSettingWithTheLinkAsOneArgument) {
    WindowConfig config;
    config.settings.browser = "/opt/browser/bin/browser";
    WindowUnderTest ui(std::move(config));
    ui.window->show();
    auto& view = *ui.window->findChild<GridWidget*>(U("高级表格1"));
    const std::string link = "http://www.example.com/forum.php?mod=viewthread&tid=7&extra=page%3D1";
    view.grid().SetRow(1, 1, {"c", "t", "a", link});
    DrainEvents();
    DoubleClick(view.viewport(), view.visualRect(view.model()->index(0, 1)).center());
    ASSERT_EQ(ui.desktop.started.size(), 1u);
    EXPECT_EQ(ui.desktop.started[0].program, QStringLiteral("/opt/browser/bin/browser"));
    EXPECT_EQ(ui.desktop.started[0].arguments, QStringList{QString::fromStdString(link)});
    EXPECT_TRUE(ui.desktop.opened.empty());
}

// Each link fails the web-address check: empty, two schemes other than http, a relative path, and
// an address containing a space. Every double-click still moves the current row, so after five
// clicks it is grid row 5, yet nothing is opened or started.
TEST_F(GridDoubleClickTest, LinksThatAreNotWebAddressesAreNotOpened) {
    const std::vector<std::string> links = {"", "javascript:alert(1)", "file:///etc/passwd", "thread-1-1-1.html",
                                            "http://www.example.com/a b"};
    int row = 1;
    for (const std::string& link : links) Model().SetRow(row++, 1, {"c", "t", "a", link});
    DrainEvents();
    for (int i = 0; i < static_cast<int>(links.size()); ++i) DoubleClickRow(i);
    EXPECT_EQ(GridCurrentRow(Model()), static_cast<int>(links.size()));
    EXPECT_TRUE(ui.desktop.opened.empty());
    EXPECT_TRUE(ui.desktop.started.empty());
}

// Double-clicks on the two headers leave the current row at -1, so no row's link is read, nothing
// opens and the window stays shown.
TEST_F(GridDoubleClickTest, WithoutACurrentRowNothingOpens) {
    Model().SetRow(1, 1, {"c", "t", "a", "http://www.example.com/thread-1-1-1.html"});
    DrainEvents();
    ASSERT_EQ(GridCurrentRow(Model()), -1);
    DoubleClick(View().horizontalHeader()->viewport());
    DoubleClick(View().verticalHeader()->viewport(), QPoint(5, 5));
    EXPECT_TRUE(ui.desktop.opened.empty());
    EXPECT_TRUE(ui.window->isVisible());
}

}  // namespace
}  // namespace lumora::test

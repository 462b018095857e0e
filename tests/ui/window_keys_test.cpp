// The window without a mouse, and what assistive tools are told of it.

#include <QAccessible>
#include <QMenuBar>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include "controls/toolkit.h"
#include "tests/ui/ui_support.h"
#include "ui/grid_view.h"
#include "ui/keyword_window.h"
#include "ui/list_view_widget.h"
#include "ui/tab_control.h"
#include "ui/window_layout.h"

namespace lumora::test {
namespace {

// Turns a UTF-8 literal into a QString, because the control and menu names looked up below are
// Chinese.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

class WindowKeysTest : public testing::Test {
protected:
    // Making the window active and draining posted events lets focus and key events reach its
    // widgets before any keys are sent.
    WindowKeysTest() {
        ui = std::make_unique<WindowUnderTest>();
        window().show();
        QApplication::setActiveWindow(&window());
        DrainEvents();
    }
    MainWindow& window() { return *ui->window; }
    TabControl& tabs() { return window().tabs(); }
    // Selects the tab whose page is the widget's direct parent. A widget nested more deeply would
    // match no tab, and the current page would stay as it was.
    void ShowPageOf(QWidget* widget) {
        for (int i = 0; i < tabs().count(); ++i)
            if (tabs().page(i) == widget->parentWidget()) tabs().setCurrentIndex(i);
    }

    std::unique_ptr<WindowUnderTest> ui;
};

TEST_F(WindowKeysTest, CtrlTabAndCtrlPageKeysSwitchPagesFromAnywhere) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int from;
        int to;
    };
    // last is the final page index. Ctrl+Tab from last and Ctrl+Shift+Tab from 0 check that page
    // switching wraps around in both directions.
    const int last = tabs().count() - 1;
    const Case cases[] = {
        {Qt::Key_Tab, Qt::ControlModifier, 0, 1},
        {Qt::Key_Tab, Qt::ControlModifier, last, 0},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 1, 0},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 0, last},
        {Qt::Key_PageDown, Qt::ControlModifier, 4, 5},
        {Qt::Key_PageUp, Qt::ControlModifier, 5, 4},
    };
    for (const Case& c : cases) {
        // Renders the key and modifiers as text so a failing case names itself, for example
        // "Ctrl+Tab from 0".
        SCOPED_TRACE(QKeySequence(c.key | c.modifiers).toString().toStdString() + " from " + std::to_string(c.from));
        tabs().setCurrentIndex(c.from);
        // From inside the page's list or grid, where the keys matter most.
        QWidget* inside = tabs().page(c.from)->findChild<QTableView*>();
        ASSERT_NE(inside, nullptr);
        inside->setFocus();
        QTest::keyClick(inside, c.key, c.modifiers);
        EXPECT_EQ(tabs().currentIndex(), c.to);
    }
}

// Tab would normally move between cells inside a table view. Here focus must leave the view
// instead, both forward with Tab and back with Shift+Tab.
TEST_F(WindowKeysTest, TabLeavesListsAndGrids) {
    for (const char* name : {"高级表格1", "超级列表框6"}) {
        SCOPED_TRACE(name);
        auto* view = window().findChild<QTableView*>(U(name));
        ShowPageOf(view);
        view->setFocus();
        ASSERT_TRUE(view->hasFocus());
        QTest::keyClick(view, Qt::Key_Tab);
        EXPECT_FALSE(view->hasFocus()) << "Tab moved on";
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_FALSE(view->hasFocus()) << "Shift+Tab moved back";
    }
}

TEST_F(WindowKeysTest, EnterOnAGridRowOpensItAsADoubleClickDoes) {
    Grid& grid = window().monitors().GridOf(1);
    // Row 2, column 4 holds the address that Enter must open, just as a double-click on the row
    // would.
    GridSetCell(grid, 2, 4, "http://board.test/thread-2.html");
    DrainEvents();
    auto* view = window().findChild<GridWidget*>(U("高级表格1"));
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Down);  // from the first row, where the focus put it
    // Return must open the current row's address through the desktop, recorded as exactly one URL
    // and nothing else.
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(ui->desktop.opened, std::vector<QString>{QStringLiteral("http://board.test/thread-2.html")});
}

TEST_F(WindowKeysTest, MenuKeyAndShiftF10OpenAListsMenuOnItsCurrentRow) {
    auto* view = window().findChild<ListViewWidget*>(U("超级列表框8"));
    ListView& list = view->list();
    // Three rows give the keyboard room to move: two Down presses from row 0 reach row 2.
    for (int r = 0; r < 3; ++r)
        ListViewSetCell(list, ListViewInsertRow(list), 0, "http://xbg.test/" + std::to_string(r));
    DrainEvents();
    ShowPageOf(view);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Menu);
    QTest::keyClick(view, Qt::Key_F10, Qt::ShiftModifier);
    // The Menu key and Shift+F10 each pop up the same menu, so it is recorded twice. The selected
    // row must be the one reached by the keyboard.
    EXPECT_EQ(ui->popups, (std::vector<QString>{U("菜单6"), U("菜单6")}));
    EXPECT_EQ(ListViewSelectedRow(list), 2) << "the keyboard's row";
}

TEST_F(WindowKeysTest, AltLetterOpensTheMenus) {
    // Alt+T and Alt+S must activate these two menus even though the captions shown carry no
    // accelerator mark.
    for (auto [key, menu] : {std::pair{Qt::Key_T, "工具"}, std::pair{Qt::Key_S, "设置"}}) {
        SCOPED_TRACE(menu);
        QTest::keyClick(&window(), key, Qt::AltModifier);
        QAction* active = window().menuBar()->activeAction();
        ASSERT_NE(active, nullptr);
        EXPECT_EQ(active->text(), U(menu));
        // Escape goes to the open popup if there is one, otherwise to the window, so the next case
        // starts with no menu active.
        QTest::keyClick(QApplication::activePopupWidget() ? QApplication::activePopupWidget() : &window(),
                        Qt::Key_Escape);
    }
    EXPECT_EQ(window().menuBar()->actions()[0]->text(), U("工具")) << "captions stay as drawn";
}

// Assistive tools see the same window the eye does.
TEST_F(WindowKeysTest, RolesAndNamesForAssistiveTools) {
    // Each of the three start radios must report the radio role, its caption as its name, and a
    // checkable but unchecked state, because nothing has started.
    for (const char* name : {"单选框1", "单选框15", "单选框10"}) {
        SCOPED_TRACE(name);
        auto* radio = window().findChild<QRadioButton*>(U(name));
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(radio);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->role(), QAccessible::RadioButton);
        EXPECT_EQ(face->text(QAccessible::Name), radio->text());
        EXPECT_TRUE(face->state().checkable);
        EXPECT_FALSE(face->state().checked);
    }
    // For each page caption, every table view shown on that page must carry the caption as its
    // accessible name. Hidden views and views placed at or below kOutOfSightTop are skipped, and
    // at least one view must be checked per page.
    for (std::string_view caption : PageCaptions()) {
        const QString page = QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size()));
        SCOPED_TRACE(page.toStdString());
        QWidget* shown = nullptr;
        for (int i = 0; i < tabs().count(); ++i)
            if (tabs().tabText(i) == page) shown = tabs().page(i);
        ASSERT_NE(shown, nullptr);
        bool named = false;
        for (QTableView* view : shown->findChildren<QTableView*>()) {
            if (view->isHidden() || view->y() >= kOutOfSightTop) continue;
            EXPECT_EQ(view->accessibleName(), page);
            named = true;
        }
        EXPECT_TRUE(named);
    }

    // The keyword window is a separate top-level window, so it must report the window role with
    // its own title as its name.
    window().OpenKeywordWindow();
    KeywordWindow* keywords = window().keywordWindow();
    ASSERT_NE(keywords, nullptr);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(keywords);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::Window);
    EXPECT_EQ(face->text(QAccessible::Name), U("关键词设置工具"));
    // Closing the window and draining events lets its deferred deletion run before the fixture is
    // torn down.
    keywords->close();
    DrainEvents();
}

// Pressing a start control through its accessible action starts the monitor.
TEST_F(WindowKeysTest, TheAccessiblePressStartsAMonitor) {
    auto* radio = window().findChild<QRadioButton*>(U("单选框1"));
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(radio);
    ASSERT_NE(face, nullptr);
    ASSERT_NE(face->actionInterface(), nullptr);
    // The accessible press action must start the monitor in the same way a click does, so the
    // radio and its accessible state both read as checked afterwards.
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(window().monitors().IsRunning(1));
    EXPECT_TRUE(radio->isChecked());
    EXPECT_TRUE(face->state().checked);
    // Stops the started monitor before the fixture destroys the window.
    window().monitors().StopAll();
}

}  // namespace
}  // namespace lumora::test

/*
 * A tab control made of a QTabBar and page widgets that each fill the whole control, with the bar
 * laid over their top strip; switching tabs shows only the matching page. Each page's plain
 * caption is kept as its object name, so the bar's text can carry a count and still be rebuilt
 * from the caption. Warnings are kept per index and shown as the tab's text colour, and paintEvent
 * draws the pane's frame below the bar.
 */
#include "ui/tab_control.h"

#include <algorithm>

#include <QColor>
#include <QPainter>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>

namespace lumora {

TabControl::TabControl(QWidget* parent) : QWidget(parent), m_bar(new QTabBar(this)) {
    m_bar->setDrawBase(false);
    m_bar->setExpanding(false);
    m_bar->setUsesScrollButtons(true);
    m_bar->setElideMode(Qt::ElideNone);
    connect(m_bar, &QTabBar::currentChanged, this, [this](int index) {
        // Only the page at the new index stays visible (an index of -1 hides all); pages overlap
        // the bar, so it is raised back over them.
        for (std::size_t i = 0; i < m_pages.size(); ++i) m_pages[i]->setVisible(static_cast<int>(i) == index);
        m_bar->raise();
        emit currentChanged(index);
    });
}

QWidget* TabControl::AddPage(const QString& caption) {
    auto* page = new QWidget(this);
    page->setObjectName(caption);
    m_pages.push_back(page);
    m_bar->addTab(caption);
    // Only the first page added becomes visible, since the bar makes its first tab current; later
    // pages start hidden.
    page->setVisible(m_bar->currentIndex() == count() - 1);
    Layout();
    return page;
}

int TabControl::count() const { return static_cast<int>(m_pages.size()); }

QString TabControl::tabText(int index) const {
    const QWidget* shown = page(index);
    return shown ? shown->objectName() : QString();
}

QString TabControl::shownText(int index) const { return m_bar->tabText(index); }

void TabControl::SetCount(int index, int count) {
    if (!page(index)) return;
    const QString caption = tabText(index);
    // "线报吧" with count 3 shows "线报吧 (3)"; a count of zero or less shows the plain caption again.
    m_bar->setTabText(index, count > 0 ? QStringLiteral("%1 (%2)").arg(caption).arg(count) : caption);
}

// A colour rather than an icon: an icon would widen the tab and push the
// thirteen tabs out of their one strip.
void TabControl::SetWarning(int index, bool warning) {
    if (!page(index)) return;
    // The flags grow to the page count only when a warning is set, so HasWarning is false for
    // pages never set.
    m_warnings.resize(m_pages.size());
    m_warnings[static_cast<std::size_t>(index)] = warning;
    // An invalid colour is the style's own.
    m_bar->setTabTextColor(index, warning ? QColor(0xC0, 0x30, 0x00) : QColor());
}

bool TabControl::HasWarning(int index) const {
    const auto at = static_cast<std::size_t>(index);
    return index >= 0 && at < m_warnings.size() && m_warnings[at];
}

QWidget* TabControl::page(int index) const {
    return index >= 0 && index < count() ? m_pages[static_cast<std::size_t>(index)] : nullptr;
}

int TabControl::indexOf(const QWidget* page) const {
    auto found = std::find(m_pages.begin(), m_pages.end(), page);
    return found == m_pages.end() ? -1 : static_cast<int>(found - m_pages.begin());
}

int TabControl::currentIndex() const { return m_bar->currentIndex(); }

void TabControl::setCurrentIndex(int index) { m_bar->setCurrentIndex(index); }

void TabControl::resizeEvent(QResizeEvent*) { Layout(); }

void TabControl::Layout() {
    // Every page covers the whole control, bar strip included, which is why the bar is raised
    // after each layout.
    for (QWidget* page : m_pages) page->setGeometry(rect());
    m_bar->setGeometry(0, 0, width(), m_bar->sizeHint().height());
    m_bar->raise();
}

void TabControl::paintEvent(QPaintEvent*) {
    // The pane's frame below the strip; the pages are transparent over it.
    QPainter painter(this);
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    // The frame's top sits the style's overlap above the bar's bottom, so its edge meets the tabs.
    const int top = m_bar->height() - style()->pixelMetric(QStyle::PM_TabBarBaseOverlap, nullptr, this);
    frame.rect = rect().adjusted(0, top, 0, 0);
    frame.shape = QTabBar::RoundedNorth;
    frame.tabBarSize = m_bar->size();
    frame.selectedTabRect = m_bar->tabRect(m_bar->currentIndex());
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &painter, this);
}

}  // namespace lumora

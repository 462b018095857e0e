/*
 * Bridges a ListView model to Qt's item views. ListTableModel mirrors the list's row count and
 * cells and is updated by a ChangeRelay callback; ListViewWidget draws it as a read-only table
 * with one whole row selectable. Selection flows both ways: the view writes its selected row into
 * the list, and after a model reset it selects the list's row again. Menu requests from the mouse
 * or the keyboard end in menuRequested with a global position.
 */
#include "ui/list_view_widget.h"

#include <algorithm>

#include <QBrush>
#include <QColor>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>

#include "ui/change_relay.h"
#include "ui/qt_text.h"

namespace lumora {

ListTableModel::ListTableModel(ListView& list, QObject* parent)
    : QAbstractTableModel(parent), m_list(list), m_rows(list.RowCount()) {
    m_relay = new ChangeRelay(
        list,
        [this](const ChangeRelay::Pending& pending) {
            const int rows = m_list.RowCount();
            // A whole change or any shrink resets the model, because the relay does not say which
            // rows went.
            if (pending.whole || rows < m_rows) {
                beginResetModel();
                m_rows = rows;
                endResetModel();
                return;
            }
            // Growth is announced as rows appended at the end: going from 10 to 13 rows inserts
            // rows 10 through 12.
            if (rows > m_rows) {
                beginInsertRows({}, m_rows, rows - 1);
                m_rows = rows;
                endInsertRows();
            }
            // The changed range is clipped to the rows the model now has: a range of 12 to 15 with
            // 13 rows refreshes only row 12, and a range wholly past the end emits nothing.
            const int last = std::min(pending.lastRow, m_rows - 1);
            if (pending.firstRow <= last) emit dataChanged(index(pending.firstRow, 0), index(last, columnCount() - 1));
        },
        this);
}

int ListTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows; }

int ListTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_list.columns().size());
}

QVariant ListTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    switch (role) {
    case Qt::DisplayRole:
        // Display shows the cell on one line. The tooltip carries the full text but is left out
        // for blank cells, so no empty tip appears.
        return OneLine(ToQt(m_list.Cell(index.row(), index.column())));
    case Qt::ToolTipRole: {
        QString text = ToQt(m_list.Cell(index.row(), index.column()));
        if (text.trimmed().isEmpty()) return {};
        return text;
    }
    case Qt::ForegroundRole: {
        // Every cell uses the list's one text colour.
        const auto colour = m_list.textColour();
        return QBrush(QColor(colour.red, colour.green, colour.blue));
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

QVariant ListTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Headers exist only for horizontal sections inside the column range.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    if (role == Qt::DisplayRole) return ToQt(m_list.columns()[static_cast<std::size_t>(section)].title);
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    return {};
}

ListViewWidget::ListViewWidget(ListView& list, QWidget* parent)
    : QTableView(parent), m_model(new ListTableModel(list, this)) {
    setObjectName(QString::fromStdString(list.name()));
    setModel(m_model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setShowGrid(true);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Starting widths come from the list's column specs; Interactive lets the user resize the
    // columns afterwards.
    for (std::size_t column = 0; column < list.columns().size(); ++column)
        setColumnWidth(static_cast<int>(column), list.columns()[column].width);
    // Base and alternate base are both white, so rows are never banded.
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::white);
    colours.setColor(QPalette::AlternateBase, Qt::white);
    setPalette(colours);
    // The smallest selected row is taken, or -1 when no row is selected, which tells the list that
    // nothing is selected.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QModelIndexList rows = selectionModel()->selectedRows();
        int first = -1;
        for (const QModelIndex& row : rows) first = first < 0 ? row.row() : std::min(first, row.row());
        this->list().SetSelectedRow(first);
    });
    // A reset drops the view's selection, so the list's remembered row is selected again.
    connect(m_model, &QAbstractItemModel::modelReset, this, &ListViewWidget::SelectFromModel);
}

void ListViewWidget::SelectFromModel() {
    const int row = list().SelectedRow();
    if (row < 0)
        clearSelection();
    else
        selectRow(row);
}

void ListViewWidget::contextMenuEvent(QContextMenuEvent* event) {
    QPoint at = event->globalPos();
    // A right click selects the row under the cursor first, so the menu's actions read that row.
    if (event->reason() == QContextMenuEvent::Mouse) {
        const QModelIndex under = indexAt(event->pos());  // viewport coordinates
        if (under.isValid()) {
            setCurrentIndex(under);
            selectRow(under.row());
        } else {
            clearSelection();
            // Below the last row, the list is told directly that no row is selected, so the menu's
            // actions see empty cells.
            list().SetSelectedRow(-1);
        }
    } else {
        // From the keyboard: under the current row, or the list's corner.
        const QRect row = visualRect(currentIndex());
        // With no current index the rectangle is invalid, and the menu opens at the viewport's
        // top-left corner.
        at = viewport()->mapToGlobal(row.isValid() ? row.bottomLeft() : QPoint(0, 0));
    }
    emit menuRequested(at);
    event->accept();
}

void ListViewWidget::keyPressEvent(QKeyEvent* event) {
    const bool shiftF10 = event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier;
    if (event->key() == Qt::Key_Menu || shiftF10) {
        // The Menu key, and F10 with exactly Shift held, become a keyboard context-menu event that
        // is handled as above; every other key goes to the table.
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(), QPoint(), event->modifiers());
        contextMenuEvent(&menu);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

}  // namespace lumora

/*
 * Presents a Grid model in a QTableView. GridTableModel hides the grid's fixed rows and columns
 * behind the headers by offsetting every index by the fixed counts. A ChangeRelay turns the grid's
 * change notices into either a full reset or dataChanged and headerDataChanged for the touched
 * rows. GridWidget lays out heights, widths and hidden columns from the grid and writes the view's
 * current row back to the grid. It can also switch to another grid by swapping in a new model.
 */
#include "ui/grid_view.h"

#include <algorithm>

#include <QBrush>
#include <QColor>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>

#include "ui/change_relay.h"
#include "ui/qt_text.h"

namespace lumora {
namespace {

// A new post's row: a warm tint that the selection colour still shows through
// differently, and the mark in the fixed column.
const QColor kNewRowTint(255, 236, 196);
const QColor kNewMarkColour(200, 30, 30);

}  // namespace

GridTableModel::GridTableModel(Grid& grid, QObject* parent) : QAbstractTableModel(parent), m_grid(grid) {
    Reload();
    m_relay = new ChangeRelay(
        grid,
        [this](const ChangeRelay::Pending& pending) {
            // A whole change may alter the row, column or fixed counts, so they are reread between
            // the begin and the end of the reset. shapeChanged then lets the view reapply sizes.
            if (pending.whole) {
                beginResetModel();
                Reload();
                endResetModel();
                emit shapeChanged();
                return;
            }
            // Grid rows below m_fixedRows are the title row, which this model shows as the
            // horizontal header.
            if (pending.firstRow < m_fixedRows) emit headerDataChanged(Qt::Horizontal, 0, std::max(0, m_columns - 1));
            // Grid rows become view rows and are clipped to the model. With one fixed row and 10
            // view rows, a notice for grid rows 0 to 12 gives first = max(0, 1) - 1 = 0 and last =
            // min(11, 9) = 9.
            const int first = std::max(pending.firstRow, m_fixedRows) - m_fixedRows;
            const int last = std::min(pending.lastRow - m_fixedRows, m_rows - 1);
            // An empty range, such as a notice for the title row only, or a grid without data
            // columns, emits nothing more.
            if (first > last || m_columns == 0) return;
            emit dataChanged(index(first, 0), index(last, m_columns - 1));
            // Without a fixed column, ApplyShape gives the vertical header zero width, so it is
            // not refreshed.
            if (m_fixedColumns > 0) emit headerDataChanged(Qt::Vertical, first, last);
        },
        this);
}

void GridTableModel::Reload() {
    // Clamping the fixed counts to the real counts keeps m_rows and m_columns from going negative.
    m_fixedRows = std::min(m_grid.FixedRows(), m_grid.RowCount());
    m_fixedColumns = std::min(m_grid.FixedColumns(), m_grid.ColumnCount());
    m_rows = m_grid.RowCount() - m_fixedRows;
    m_columns = m_grid.ColumnCount() - m_fixedColumns;
}

int GridTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows; }

int GridTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_columns; }

QVariant GridTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    switch (role) {
    case Qt::DisplayRole:
        return OneLine(ToQt(m_grid.Cell(index.row() + m_fixedRows, index.column() + m_fixedColumns)));
    // The tooltip carries the full, unflattened text; a blank or whitespace-only cell gets none.
    case Qt::ToolTipRole: {
        QString text = ToQt(m_grid.Cell(index.row() + m_fixedRows, index.column() + m_fixedColumns));
        if (text.trimmed().isEmpty()) return {};
        return text;
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    case Qt::BackgroundRole:
        // RowMarked takes a grid row, hence the offset from the view row.
        if (m_grid.RowMarked(index.row() + m_fixedRows)) return QBrush(kNewRowTint);
        return {};
    default:
        return {};
    }
}

QVariant GridTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // A marked row shows "新" in its fixed column, over whatever the cell holds
    // (the monitors leave it empty), and carries the row's tint.
    if (orientation == Qt::Vertical && m_grid.RowMarked(section + m_fixedRows)) {
        switch (role) {
        case Qt::DisplayRole:
            return QStringLiteral("新");
        case Qt::BackgroundRole:
            return QBrush(kNewRowTint);
        case Qt::ForegroundRole:
            return QBrush(kNewMarkColour);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        default:
            break;
        }
    }
    // Marked rows reach here for the roles not handled above, unmarked rows for every role.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    // The fixed row holds the column titles, the fixed column the row marks.
    const Text cell = orientation == Qt::Horizontal
                          ? (m_fixedRows > 0 ? m_grid.Cell(0, section + m_fixedColumns) : Text())
                          : (m_fixedColumns > 0 ? m_grid.Cell(section + m_fixedRows, 0) : Text());
    // An empty header cell gives no tooltip rather than an empty one.
    if (role == Qt::ToolTipRole) return cell.empty() ? QVariant() : QVariant(ToQt(cell));
    return OneLine(ToQt(cell));
}

GridWidget::GridWidget(Grid& grid, QWidget* parent) : QTableView(parent) {
    setObjectName(QString::fromStdString(grid.name()));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setTextElideMode(Qt::ElideRight);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Fixed resize modes keep the user from dragging sizes away from the grid's own, which
    // ApplyShape sets.
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setHighlightSections(false);
    Attach(new GridTableModel(grid, this));
}

void GridWidget::ShowGrid(Grid& grid) {
    if (&grid == &this->grid()) return;
    GridTableModel* old = m_model;
    QItemSelectionModel* oldSelection = selectionModel();
    // setModel replaces the selection model without deleting the old one, so it is deleted here
    // once the view has let go of it. The old model goes after it.
    Attach(new GridTableModel(grid, this));
    delete oldSelection;
    delete old;
    scrollToTop();
}

void GridWidget::Attach(GridTableModel* model) {
    m_model = model;
    setModel(m_model);
    connect(m_model, &GridTableModel::shapeChanged, this, &GridWidget::ApplyShape);
    // A reset leaves the view without a current index, so the grid's current row is cleared to -1
    // to match.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { this->grid().SetCurrentRow(-1); });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        // A view row becomes a grid row by adding the fixed rows: view row 0 under one title row
        // is grid row 1.
        this->grid().SetCurrentRow(current.isValid() ? current.row() + this->grid().FixedRows() : -1);
    });
    ApplyShape();
}

void GridWidget::SyncCurrentRow() {
    const QModelIndex current = currentIndex();
    if (current.isValid()) grid().SetCurrentRow(current.row() + grid().FixedRows());
}

void GridWidget::ApplyShape() {
    Grid& model = grid();
    const int height = model.RowHeight();
    // Lowering the minimum to 1 lets heights and widths smaller than Qt's default minimum apply as
    // given.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(height);
    // A header of zero size disappears; the fixed column takes grid column 0's width.
    horizontalHeader()->setFixedHeight(model.FixedRows() > 0 ? height : 0);
    verticalHeader()->setFixedWidth(model.FixedColumns() > 0 ? model.ColumnWidth(0) : 0);
    horizontalHeader()->setMinimumSectionSize(1);
    for (int column = 0; column < m_model->columnCount(); ++column) {
        const int width = model.ColumnWidth(column + model.FixedColumns());
        // Width 0 hides the column instead of sizing it, so a hidden column keeps its last width.
        setColumnHidden(column, width == 0);
        if (width > 0) setColumnWidth(column, width);
    }
}

void GridWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableView::mouseDoubleClickEvent(event);
    // Only the left button opens the row; the base handler has already run for every button.
    if (event->button() != Qt::LeftButton) return;
    SyncCurrentRow();
    emit doubleClickedInside();
}

void GridWidget::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Only bare Enter or Return is taken over. Accepting it keeps the key from reaching the
    // parent; with modifiers it goes to the table view.
    if (enter && event->modifiers() == Qt::NoModifier) {
        SyncCurrentRow();
        emit doubleClickedInside();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

}  // namespace lumora

#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QObject>

class QTableView;
class QWidget;

namespace lumora {

class GridWidget;
class Monitors;

/// Every monitor as a table row, row r for monitor r + 1: 名称, 站点, 状态,
/// 间隔, 最近成功, 帖子, 新帖. Cells are asked of the monitors when drawn, so
/// a refresh costs nothing per post and nothing for rows out of view.
/// Window's thread only.
class OverviewModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { kName, kSite, kState, kInterval, kLastSuccess, kPosts, kNew, kColumnCount };

    OverviewModel(const Monitors& monitors, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    /// The monitors have moved on: every row is drawn again.
    void Refresh();

private:
    const Monitors& m_monitors;
};

/// The page "监控总览": the table of every monitor, buttons that start and
/// stop the selected ones or all, and the grid of the monitor whose row is
/// current. Starting and stopping are the window's to do; this page only asks.
class OverviewPage : public QObject {
    Q_OBJECT
public:
    /// Builds the controls on page, which outlives this (and is its parent).
    OverviewPage(const Monitors& monitors, QWidget* page);

    /// The monitor whose posts the grid shows.
    int CurrentMonitor() const { return m_current; }
    /// Makes number the only selected row and shows its grid.
    void SelectMonitor(int number);
    /// The selected rows' monitor numbers, in order.
    QList<int> SelectedMonitors() const;
    void Refresh() { m_model->Refresh(); }

    QTableView& table() const { return *m_table; }
    GridWidget& grid() const { return *m_grid; }

signals:
    void startRequested(const QList<int>& numbers);
    void stopRequested(const QList<int>& numbers);
    /// Another monitor's grid is shown.
    void currentChanged(int number);
    /// A double-click or Enter on a row of the shown grid.
    void gridDoubleClicked();

private:
    void ShowMonitor(int number);
    QList<int> AllMonitors() const;

    const Monitors& m_monitors;
    OverviewModel* m_model;
    QTableView* m_table;
    GridWidget* m_grid;
    int m_current = 1;
};

}  // namespace lumora

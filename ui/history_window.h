#pragma once

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <QWidget>

#include "state/state_types.h"

class QLabel;
class QLineEdit;
class QTableWidget;
class QTimer;

namespace lumora {

class Desktop;

/// "历史记录": the kept posts of this and earlier runs, newest first, with a
/// search over their titles. Searches run on a thread of the window's own, with
/// their own read connection, and list at most kHistoryRows entries, so a large
/// history never holds up the main window. A double-click opens the row's link
/// as a grid row's does. Owned by the main window, not modal; deletes itself
/// when closed. Made and used on the window's thread.
class HistoryWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHistoryRows = 500;
    /// The typing pause after which the search runs.
    static constexpr int kSearchDelayMs = 250;

    /// file nullopt: this run keeps nothing, and the window says so.
    HistoryWindow(std::optional<std::filesystem::path> file, Desktop& desktop, QString browser, QWidget* owner);
    ~HistoryWindow() override;

    QLineEdit& searchBox() const { return *m_search; }
    QTableWidget& table() const { return *m_table; }
    /// Searches again now with the box's text (also what a menu reopening does).
    void Refresh();

private:
    void Search(std::stop_token stop);
    void Show(std::uint64_t generation, const std::vector<HistoryEntry>& entries, const QString& problem);
    void OpenRow(int row);

    std::optional<std::filesystem::path> m_file;
    Desktop& m_desktop;
    QString m_browser;
    QLineEdit* m_search;
    QLabel* m_status;
    QTableWidget* m_table;
    QTimer* m_delay;

    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::optional<Text> m_query;     // the search waiting to run
    std::uint64_t m_generation = 0;  // of the latest search asked for
    std::jthread m_searcher;         // last: it stops and joins before anything it reaches goes
};

}  // namespace lumora

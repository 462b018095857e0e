/*
 * Lists saved history entries matching a title search, run on a worker thread. Refresh, on the
 * window's thread, stores the query under the mutex, bumps a generation counter and wakes the
 * worker. Search takes the latest query, runs it on a HistoryReader it alone owns, and posts the
 * result to Show, which drops any result whose generation is no longer current. Typing restarts a
 * single-shot timer, while Return searches at once; double-clicking a row opens the link kept on
 * its time cell. Without a history file, searching is disabled and no worker starts.
 */
#include "ui/history_window.h"

#include <string>

#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "state/history_reader.h"
#include "ui/desktop.h"
#include "ui/qt_text.h"

namespace lumora {
namespace {

enum Column { kTime, kBoard, kCategory, kTitle, kAuthor, kColumnCount };

// Each cell shows one line with the full text as its tooltip, and is selectable but not editable.
QTableWidgetItem* Cell(const QString& text) {
    auto* item = new QTableWidgetItem(OneLine(text));
    item->setToolTip(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

}  // namespace

HistoryWindow::HistoryWindow(std::optional<std::filesystem::path> file, Desktop& desktop, QString browser,
                             QWidget* owner)
    : QWidget(owner, Qt::Window), m_file(std::move(file)), m_desktop(desktop), m_browser(std::move(browser)) {
    // Closing deletes the window, and the destructor then stops the worker.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("历史记录"));
    setWindowTitle(QStringLiteral("历史记录"));
    resize(760, 480);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("搜索"));
    m_search->setPlaceholderText(QStringLiteral("搜索标题"));
    m_search->setClearButtonEnabled(true);
    m_search->setAccessibleName(QStringLiteral("搜索标题"));
    m_status = new QLabel(this);
    m_table = new QTableWidget(0, kColumnCount, this);
    m_table->setObjectName(QStringLiteral("历史"));
    m_table->setAccessibleName(QStringLiteral("历史记录"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("时间"), QStringLiteral("版块"), QStringLiteral("分类"),
                                        QStringLiteral("标题 双击打开网址"), QStringLiteral("提出者")});
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->setWordWrap(false);
    QHeaderView* header = m_table->horizontalHeader();
    header->resizeSection(kTime, 120);
    header->resizeSection(kBoard, 80);
    header->resizeSection(kCategory, 80);
    header->resizeSection(kTitle, 330);
    header->setStretchLastSection(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_search);
    layout->addWidget(m_table);
    layout->addWidget(m_status);

    // Typing runs one search once the keys pause, not one per key.
    m_delay = new QTimer(this);
    m_delay->setSingleShot(true);
    m_delay->setInterval(kSearchDelayMs);
    connect(m_delay, &QTimer::timeout, this, &HistoryWindow::Refresh);
    // Each text change restarts the timer, so Refresh runs kSearchDelayMs after the last key.
    connect(m_search, &QLineEdit::textChanged, m_delay, qOverload<>(&QTimer::start));
    connect(m_search, &QLineEdit::returnPressed, this, &HistoryWindow::Refresh);
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { OpenRow(row); });

    if (!m_file) {
        m_search->setEnabled(false);
        m_status->setText(QStringLiteral("未保存历史：本次运行不保存状态（[app] state = \"\"）"));
        return;
    }
    // The worker starts only after the widgets exist, and the first search is queued at once.
    m_searcher = std::jthread([this](std::stop_token stop) { Search(stop); });
    Refresh();
}

HistoryWindow::~HistoryWindow() {
    // request_stop wakes the stop-aware wait in Search, so join returns even while the worker is
    // idle. Joining in the body, before any member is destroyed, keeps the worker from using
    // m_mutex, m_wake or m_query after they are gone.
    if (m_searcher.joinable()) {
        m_searcher.request_stop();
        m_searcher.join();
    }
}

void HistoryWindow::Refresh() {
    if (!m_file) return;
    // Stopping a pending timer keeps Return from running the same search a second time when the
    // timer fires.
    m_delay->stop();
    {
        std::lock_guard lock(m_mutex);
        m_query = FromQt(m_search->text().trimmed());
        // Only the latest query is kept: one not yet taken by the worker is overwritten. The new
        // generation makes results of every older query stale in Show.
        ++m_generation;
    }
    m_wake.notify_one();
    m_status->setText(QStringLiteral("正在搜索…"));
}

// The searcher's thread: the reader is opened here and used only here.
void HistoryWindow::Search(std::stop_token stop) {
    std::unique_ptr<HistoryReader> reader;
    std::string openMessage;
    for (;;) {
        Text search;
        std::uint64_t generation = 0;
        {
            std::unique_lock lock(m_mutex);
            // The wait returns false once stop is requested, ending the thread; otherwise it
            // returns when a query is waiting.
            if (!m_wake.wait(lock, stop, [this] { return m_query.has_value(); })) return;
            search = std::move(*m_query);
            m_query.reset();
            // The query and its generation are taken under one lock, so the result is tagged with
            // the generation of the query it answers.
            generation = m_generation;
        }
        std::vector<HistoryEntry> entries;
        QString problem;
        // A reader that failed to open is retried on each search, and openMessage holds the reason
        // shown.
        if (!reader) reader = HistoryReader::Open(*m_file, openMessage);
        try {
            if (reader)
                entries = reader->Search(HistoryQuery{.search = search, .limit = kHistoryRows});
            else
                problem = QString::fromStdString(openMessage);
        } catch (const std::exception& error) {
            problem = QString::fromStdString(error.what());
            reader.reset();  // opened afresh for the next search
        }
        // Show touches widgets, so the result is posted into the window's thread with this as the
        // context object; entries are moved into the call.
        QMetaObject::invokeMethod(
            this, [this, generation, entries = std::move(entries), problem] { Show(generation, entries, problem); },
            Qt::QueuedConnection);
    }
}

void HistoryWindow::Show(std::uint64_t generation, const std::vector<HistoryEntry>& entries, const QString& problem) {
    {
        std::lock_guard lock(m_mutex);
        if (generation != m_generation) return;  // a newer search is on its way
    }
    // Updates are suspended while rows are rebuilt, so the table repaints once.
    m_table->setUpdatesEnabled(false);
    m_table->clearContents();
    m_table->setRowCount(static_cast<int>(entries.size()));
    for (int row = 0; row < static_cast<int>(entries.size()); ++row) {
        const HistoryEntry& entry = entries[static_cast<std::size_t>(row)];
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(entry.firstSeen.time_since_epoch());
        auto* time = Cell(QDateTime::fromSecsSinceEpoch(seconds.count()).toString(QStringLiteral("yyyy-MM-dd HH:mm")));
        // The link rides on the time cell under Qt::UserRole, where OpenRow reads it.
        time->setData(Qt::UserRole, ToQt(entry.link));
        m_table->setItem(row, kTime, time);
        m_table->setItem(row, kBoard, Cell(ToQt(entry.site)));
        m_table->setItem(row, kCategory, Cell(ToQt(entry.category)));
        m_table->setItem(row, kTitle, Cell(ToQt(entry.title)));
        m_table->setItem(row, kAuthor, Cell(ToQt(entry.author)));
    }
    m_table->setUpdatesEnabled(true);
    if (!problem.isEmpty())
        m_status->setText(problem);
    else if (entries.size() >= static_cast<std::size_t>(kHistoryRows))
        m_status->setText(QStringLiteral("最新的 %1 条").arg(kHistoryRows));
    else
        m_status->setText(QStringLiteral("共 %1 条").arg(entries.size()));
}

void HistoryWindow::OpenRow(int row) {
    // A row without a time item opens nothing.
    if (const QTableWidgetItem* time = m_table->item(row, kTime))
        OpenLink(m_desktop, m_browser, time->data(Qt::UserRole).toString());
}

}  // namespace lumora

#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QList>
#include <QMainWindow>
#include <QPoint>
#include <QPointer>

#include "controls/form.h"
#include "core/settings.h"
#include "monitor/keyword_list.h"
#include "monitor/monitors.h"
#include "ui/keyword_store.h"
#include "ui/keyword_window.h"

class QMenu;

namespace lumora {

class Desktop;
class HistoryWindow;
class HookRunner;
class NewPostMarks;
class OverviewPage;
class StateStore;
class WindowMemory;
class ScrapeRunner;
class TabControl;
class Tray;
struct SourceDescriptor;

/// The program's main window: menu bar, the tab control `活动线报` with its
/// thirteen pages and the overview of every monitor, the hidden popup menus,
/// the tray icon. It owns the control models of its form and the monitors over
/// them: the nine slots and the user's boards. Everything here runs on the
/// window's thread.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    struct Options {
        PageReader reader;
        PauseFunction pause = InterruptiblePause;
        std::filesystem::path keywordFile = kKeywordFileName;
        /// Runs the one-shot sources; none: the start controls only tick.
        ScrapeRunner* scrapes = nullptr;
        /// Shows a popup menu; empty: at the cursor, 3 px right and down.
        std::function<void(QMenu& menu)> popup;
        /// How long a monitor's page must stay in front of the user before
        /// its new-post marks go.
        std::chrono::milliseconds markSeenAfter = std::chrono::minutes(1);
        /// Keeps the window's choices and the monitors' cycles; nullptr keeps
        /// nothing. Outlives the window.
        StateStore* store = nullptr;
        /// The store's file, which the history window reads; nullopt: none.
        std::optional<std::filesystem::path> stateFile;
        /// Why the store could not be opened (UTF-8), shown once; empty: nothing to say.
        std::string stateMessage;
    };

    MainWindow(Settings settings, Desktop& desktop, Tray& tray, Options options);
    ~MainWindow() override;

    Form& form() { return m_form; }
    Monitors& monitors() { return *m_monitors; }
    KeywordStore& keywords() { return m_keywordStore; }
    const KeywordList& keywordList() const { return m_keywordList; }
    const Settings& settings() const { return m_settings; }
    TabControl& tabs() const { return *m_tabs; }
    /// The page "监控总览", the tab control's last.
    OverviewPage& overview() const { return *m_overview; }
    /// A hidden popup menu by name ("托盘", "菜单" ... "菜单6"); nullptr if none.
    QMenu* popupMenu(const std::string& name) const;
    /// The keyword window while it is open.
    KeywordWindow* keywordWindow() const { return m_keywordWindow; }
    /// What the tray icon's tooltip says now: running monitors, new posts
    /// waiting to be seen, the last failure.
    QString StatusTip() const;
    /// Whether the source on this page (its caption, UTF-8) is reading now.
    bool SourceBusy(std::string_view page) const { return m_busySources.count(page) > 0; }
    /// The history window while it is open.
    HistoryWindow* historyWindow() const;

    /// A tray event: 1 shows the window and removes the icon, 3 pops up "托盘",
    /// 4 (the new-post message clicked) brings the window up on that monitor's
    /// page, or on the overview with its row selected when it has none.
    void OnTrayEvent(int code);
    /// The monitor whose grid is in front of the user now: a slot's page, or
    /// the overview's current row; 0 for none.
    int VisibleSlot() const;
    /// "设置关键字": reads the keyword file once per run, then opens the
    /// keyword window or brings the open one to the front.
    void OpenKeywordWindow();
    /// "历史记录": opens the history window or brings the open one to the front.
    void OpenHistoryWindow();
    /// A message that needs no answer, in the status bar, for shownMs (0:
    /// until the next message).
    void ShowStatus(const QString& message, int shownMs = 0);
    /// "退出": stops every monitor, removes the tray icon, ends the program.
    void Quit();

signals:
    /// The program should end now; the window has stopped every monitor.
    void quitRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct PostState;

    /// Runs what the workers have posted; the window's thread.
    Q_INVOKABLE void RunPostedTasks();

    void BuildMenus();
    void BuildKeys();
    void StartPushes();
    void BuildPages();
    void BuildOverview();
    void StartMonitors(const QList<int>& numbers);
    void StopMonitors(const QList<int>& numbers);
    void BuildSourceControls(const SourceDescriptor& source, QWidget* page);
    void WireListActions();
    void ShowPopup(QMenu& menu, std::optional<QPoint> at = std::nullopt);
    void OnGridDoubleClicked(const Grid& grid);
    void StartScrape(const SourceDescriptor& source);
    void ScrapeFinished(const SourceDescriptor& source, int rows);
    /// The tabs' new-post counts and warnings, and the tray's tooltip.
    void UpdateStatus();
    /// A monitor cycle has finished; on the window's thread.
    void OnCycleFinished(const CycleReport& report);
    void AlertNewPosts(int number, const std::vector<PostRecord>& posts);
    void BringUpSlot(int number);
    void UpdateVisibleSlot();

    Settings m_settings;
    Desktop& m_desktop;
    Tray& m_tray;
    Options m_options;
    Form m_form;
    KeywordList m_keywordList;
    KeywordStore m_keywordStore;
    std::unique_ptr<Monitors> m_monitors;
    std::shared_ptr<PostState> m_post;
    TabControl* m_tabs = nullptr;
    NewPostMarks* m_marks = nullptr;
    OverviewPage* m_overview = nullptr;
    // By monitor number, 0 unused: the page a slot has to itself (none for the
    // slots whose controls lie out of sight, nor for a user board), and its
    // start radio button.
    std::vector<QWidget*> m_slotPages;
    std::vector<QWidget*> m_startButtons;
    int m_alertSlot = 0;                                    // the monitor of the last message shown
    std::vector<char> m_slotWarning;                        // by monitor number: backing off or markup changed
    QString m_lastFailure;                                  // "page words" of the last failed read
    std::set<std::string_view, std::less<>> m_busySources;  // pages whose source is reading
    std::map<std::string, QMenu*> m_popupMenus;
    QPointer<KeywordWindow> m_keywordWindow;
    QPointer<QWidget> m_historyWindow;
    std::unique_ptr<WindowMemory> m_memory;
    std::unique_ptr<HookRunner> m_hooks;  // the [notify] exec pushes; none without a command
    bool m_quitting = false;
};

}  // namespace lumora

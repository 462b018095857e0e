/*
 * Builds and runs the main window: tabbed pages made from the control specs and the slot table,
 * source pages with scrape lists and popup menus, and a last overview page over all monitors.
 * Workers of the monitors, push hooks and scrapes reach the window only through the shared
 * PostState queue, whose tasks run on the window's thread in RunPostedTasks. Cycle reports feed
 * the new-post marks, tab counts and warnings, the tray tooltip, pushes and alerts. Closing hides
 * the window to the tray when one is available; Quit stops everything once and asks the
 * application to end.
 */
#include "ui/main_window.h"

#include <deque>
#include <mutex>

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QKeySequence>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTabBar>

#include "controls/toolkit.h"
#include "core/charset.h"
#include "monitor/hook_runner.h"
#include "monitor/slot_controls.h"
#include "monitor/slot_table.h"
#include "scrape/source_descriptor.h"
#include "ui/accessibility.h"
#include "ui/app_icon.h"
#include "ui/bound_widgets.h"
#include "ui/desktop.h"
#include "ui/grid_view.h"
#include "ui/history_window.h"
#include "ui/keyword_window.h"
#include "ui/list_actions.h"
#include "ui/list_view_widget.h"
#include "ui/new_post_marks.h"
#include "ui/overview_page.h"
#include "ui/qt_text.h"
#include "ui/scrape_runner.h"
#include "ui/tab_control.h"
#include "ui/tray.h"
#include "ui/window_layout.h"
#include "ui/window_memory.h"

namespace lumora {
namespace {

// How long a passing status (a source read, a dead link) stays in the bar.
constexpr int kPassingMessageMs = 8000;

// Each of these four lookups scans kSlotTable for the first slot whose control name matches, and
// gives null when none does.
const SlotDescriptor* SlotWithStart(std::string_view name) {
    for (const auto& slot : kSlotTable)
        if (slot.startButton == name) return &slot;
    return nullptr;
}

const SlotDescriptor* SlotWithStop(std::string_view name) {
    for (const auto& slot : kSlotTable)
        if (slot.stopButton == name) return &slot;
    return nullptr;
}

const SlotDescriptor* SlotWithAddressBox(std::string_view name) {
    for (const auto& slot : kSlotTable)
        if (slot.addressBox == name) return &slot;
    return nullptr;
}

const SlotDescriptor* SlotWithGrid(std::string_view name) {
    for (const auto& slot : kSlotTable)
        if (slot.grid == name) return &slot;
    return nullptr;
}

QString Name(std::string_view utf8) { return Utf8(utf8); }

// Centres the outer frame on the available area of the window's screen; with no screen the window
// stays where it is.
void CentreOnScreen(QWidget& window) {
    if (QScreen* screen = window.screen()) {
        QRect place = window.frameGeometry();
        place.moveCenter(screen->availableGeometry().center());
        window.move(place.topLeft());
    }
}

void CentreOn(QWidget& window, const QWidget& owner) {
    QRect place = window.frameGeometry();
    place.moveCenter(owner.frameGeometry().center());
    window.move(place.topLeft());
}

// Short enough for the tray's tooltip.
QString FailureWords(const SlotHealth& health) {
    // An HTTP status wins over the failure kind. With neither, a recorded failure text gives the
    // generic words, and no failure gives the empty text, which OnCycleFinished takes as nothing
    // to record.
    if (health.lastFailureStatus != 0) return QStringLiteral("HTTP %1").arg(health.lastFailureStatus);
    switch (health.lastFailureKind) {
    case TransferFailure::Connect:
        return QStringLiteral("连接失败");
    case TransferFailure::Timeout:
        return QStringLiteral("超时");
    case TransferFailure::Tls:
        return QStringLiteral("加密连接失败");
    case TransferFailure::BadAddress:
        return QStringLiteral("地址无效");
    case TransferFailure::BrokenOff:
        return QStringLiteral("连接中断");
    case TransferFailure::TooManyRedirects:
        return QStringLiteral("重定向过多");
    default:
        return health.lastFailure.empty() ? QString() : QStringLiteral("读取失败");
    }
}

}  // namespace

// Shared with the monitors' and the scrape layer's workers, which may post
// after the window is gone. Tasks wait here and run, and are destroyed, on the
// window's thread; the queued call only wakes the window and carries nothing,
// so no worker ever frees what the window has used.
struct MainWindow::PostState {
    std::mutex mutex;
    // Null from the start of the window's destructor onward; Post then drops every task.
    QObject* receiver = nullptr;
    std::deque<std::function<void()>> tasks;

    /// Any thread; dropped once the window is going.
    void Post(std::function<void()> task) {
        std::lock_guard lock(mutex);
        if (!receiver) return;
        // Only a push onto an empty queue asks for a wake-up. Later pushes wait for the pending
        // RunPostedTasks call, which takes every queued task at once.
        const bool wake = tasks.empty();
        tasks.push_back(std::move(task));
        // Invoked by name through a queued connection, so RunPostedTasks must stay invokable by
        // the meta-object system.
        if (wake) QMetaObject::invokeMethod(receiver, "RunPostedTasks", Qt::QueuedConnection);
    }
};

MainWindow::MainWindow(Settings settings, Desktop& desktop, Tray& tray, Options options)
    : m_settings(std::move(settings)),
      m_desktop(desktop),
      m_tray(tray),
      m_options(std::move(options)),
      m_keywordStore(m_keywordList, m_options.keywordFile),
      m_post(std::make_shared<PostState>()),
      m_slotPages(static_cast<std::size_t>(MonitorCount(m_settings)) + 1),
      m_startButtons(m_slotPages.size()),
      m_slotWarning(m_slotPages.size()) {
    // Set before the monitors are made below, so their first reports find a receiver.
    m_post->receiver = this;
    Monitors::Options monitorOptions;
    monitorOptions.reader = m_options.reader;
    monitorOptions.pause = m_options.pause;
    monitorOptions.store = m_options.store;
    // On the worker's thread: the report crosses as a value; the task is
    // dropped when the window is gone by then.
    monitorOptions.onCycle = [this, state = m_post](const CycleReport& report) {
        state->Post([this, report] { OnCycleFinished(report); });
    };

    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(Name(kMainCaption));
    setWindowIcon(AppIcon());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(kMainWidth, kMainHeight);

    // When marks report links seen in a slot, the monitors acknowledge them and the status is
    // redrawn; m_monitors is made further down.
    m_marks = new NewPostMarks(
        MonitorCount(m_settings), m_options.markSeenAfter,
        [this](int slot, const std::vector<Text>& links) {
            m_monitors->AcknowledgeLinks(slot, links);
            UpdateStatus();
        },
        this);

    InstallAccessibility();
    // In the band under the tab control: it moves none of the fixed controls.
    statusBar()->setObjectName(QStringLiteral("状态栏"));
    statusBar()->setSizeGripEnabled(false);
    // Menus come before the pages, because source pages look up their popup menus by name. Pages
    // come before the monitors, which find their controls in m_form.
    BuildMenus();
    BuildKeys();
    BuildPages();
    AddBoardControls(m_form, m_settings);
    m_monitors = std::make_unique<Monitors>(FindMonitorControls(m_form, m_settings), m_settings, m_keywordList,
                                            std::move(monitorOptions));
    // The overview is added last, so it is always the last tab; UpdateStatus, VisibleSlot and
    // BringUpSlot rely on count() - 1.
    BuildOverview();
    WireListActions();
    connect(m_tabs, &TabControl::currentChanged, this, &MainWindow::UpdateVisibleSlot);
    m_tray.SetEventHandler([this](int code) { OnTrayEvent(code); });
    CentreOnScreen(*this);

    // The creation handler.
    m_keywordStore.SetFilePending(true);
    m_monitors->SetUpMonitorGrids();

    // Pushes are set up before monitors can be resumed below, so posts from the first cycles can
    // be pushed too.
    StartPushes();
    // As the window was left: keywords, intervals, and the monitors that ran.
    m_memory = std::make_unique<WindowMemory>(m_options.store);
    // Restore gives the numbers of the monitors that ran before; they start again only when the
    // settings ask for resume.
    const std::vector<int> running = m_memory->Restore(m_keywordStore, *m_monitors);
    m_memory->Watch(m_keywordStore, *m_monitors);
    if (m_settings.resume) StartMonitors(QList<int>(running.begin(), running.end()));
    if (!m_options.stateMessage.empty()) ShowStatus(Utf8(m_options.stateMessage));
}

void MainWindow::StartPushes() {
    // With no notify command no HookRunner is made, and m_hooks stays null, which OnCycleFinished
    // and the destructor check.
    if (m_settings.notifyExec.empty()) return;
    HookRunner::Options hookOptions;
    hookOptions.command = m_settings.notifyExec;
    // What a push prints has no reader here; a push that failed is said where the user looks.
    hookOptions.onLost = [this, state = m_post](const HookJob& job, const std::string& what) {
        // The message is built on the worker's thread, and only the finished string crosses to the
        // window.
        QString message = Utf8(job.tag + ": " + what + ": " + job.link);
        state->Post([this, message] { ShowStatus(message); });
    };
    m_hooks = std::make_unique<HookRunner>(std::move(hookOptions));
}

MainWindow::~MainWindow() {
    {
        // Cleared under the lock first, so later posts are dropped and tasks still queued never
        // run on a window being torn down.
        std::lock_guard lock(m_post->mutex);
        m_post->receiver = nullptr;
        m_post->tasks.clear();
    }
    m_tray.SetEventHandler({});
    m_tray.Remove();
    m_memory->Detach();
    // Monitors and hooks stop before the widgets and models they report to are destroyed.
    m_monitors->StopAll();
    if (m_hooks) m_hooks->Stop();
    // The widgets draw models of m_form: they go before it.
    delete m_keywordWindow;
    delete m_historyWindow;
    // With tab signals cut and m_tabs null, UpdateStatus and UpdateVisibleSlot do nothing while
    // the central widget is torn down.
    disconnect(m_tabs, nullptr, this, nullptr);
    m_tabs = nullptr;
    m_overview = nullptr;
    delete takeCentralWidget();
    // The popup menus are children of the window, yet they are deleted here, while m_form still
    // exists.
    for (auto& [name, menu] : m_popupMenus) delete menu;
    m_popupMenus.clear();
}

void MainWindow::BuildMenus() {
    QMenu* tools = menuBar()->addMenu(QStringLiteral("工具"));
    tools->setObjectName(QStringLiteral("工具"));
    QAction* update = tools->addAction(QStringLiteral("软件更新"));
    update->setObjectName(QStringLiteral("软件更新"));
    connect(update, &QAction::triggered, this, [this] {
        // An update address that WebAddress rejects opens nothing.
        if (auto address = WebAddress(Utf8(m_settings.updateUrl))) m_desktop.OpenUrl(*address);
    });
    QAction* history = tools->addAction(QStringLiteral("历史记录"));
    history->setObjectName(QStringLiteral("历史记录"));
    connect(history, &QAction::triggered, this, &MainWindow::OpenHistoryWindow);

    QMenu* setup = menuBar()->addMenu(QStringLiteral("设置"));
    setup->setObjectName(QStringLiteral("设置"));
    QAction* keywords = setup->addAction(QStringLiteral("设置关键字"));
    keywords->setObjectName(QStringLiteral("设置关键字"));
    connect(keywords, &QAction::triggered, this, &MainWindow::OpenKeywordWindow);

    // Alt+letter opens a menu without a mnemonic in its caption.
    for (auto [menu, key] : {std::pair{tools, Qt::Key_T}, std::pair{setup, Qt::Key_S}}) {
        auto* open = new QShortcut(QKeySequence(Qt::ALT | key), this);
        connect(open, &QShortcut::activated, this, [this, menu] {
            menuBar()->setFocus(Qt::ShortcutFocusReason);
            menuBar()->setActiveAction(menu->menuAction());
            if (!menu->actions().isEmpty()) menu->setActiveAction(menu->actions().constFirst());
        });
    }

    // Hidden top-level menus, used only as popups: the tray's and the lists'.
    auto addPopup = [this](std::string_view name) {
        auto* menu = new QMenu(Name(name), this);
        menu->setObjectName(Name(name));
        // Menus are keyed by name; a second menu with the same name would replace the first in the
        // map.
        m_popupMenus[std::string(name)] = menu;
        return menu;
    };
    auto addItem = [](QMenu* menu, std::string_view text) {
        QAction* item = menu->addAction(Name(text));
        item->setObjectName(item->text());
        return item;
    };
    // The tray menu has the one quit item. Source menu items are wired later, in WireListActions,
    // relying on the order they are made in here.
    connect(addItem(addPopup(kTrayMenu), kQuitItem), &QAction::triggered, this, &MainWindow::Quit);
    for (const SourceDescriptor& source : Sources()) {
        if (source.menu.name.empty()) continue;
        QMenu* menu = addPopup(source.menu.name);
        for (const SourceMenuItem& item : source.menu.items) addItem(menu, item.text);
    }
}

// Page switching from anywhere in the window, as a tabbed dialog does.
void MainWindow::BuildKeys() {
    auto turn = [this](int step) {
        const int count = m_tabs->count();
        // Adding count before the modulo keeps the index from going negative: stepping back from
        // tab 0 of 5 gives (0 - 1 + 5) % 5 = 4.
        if (count > 0) m_tabs->setCurrentIndex((m_tabs->currentIndex() + step + count) % count);
    };
    const std::pair<QKeySequence, int> keys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1},
    };
    for (const auto& [key, step] : keys) {
        auto* shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, this, [turn, step] { turn(step); });
    }
}

void MainWindow::BuildPages() {
    auto* central = new QWidget(this);
    setCentralWidget(central);
    m_tabs = new TabControl(central);
    m_tabs->setObjectName(Name(kTabControlName));
    m_tabs->setGeometry(kTabControlPlace.left, kTabControlPlace.top, kTabControlPlace.width, kTabControlPlace.height);

    std::map<std::string_view, QWidget*> pages;
    // One page per caption; a spec naming a page outside these captions makes at() throw.
    for (std::string_view caption : PageCaptions()) pages[caption] = m_tabs->AddPage(Name(caption));

    for (const ControlSpec& spec : ControlSpecs()) {
        QWidget* page = pages.at(spec.page);
        const std::string name(spec.name);
        QWidget* widget = nullptr;
        switch (spec.kind) {
        case ControlKind::Label:
            widget = new QLabel(Name(spec.caption), page);
            break;
        case ControlKind::EditBox: {
            // An existing model is reused. A new address box starts with its slot's default
            // address, and any other new edit box starts with its caption converted to GBK.
            auto* box = m_form.Find<EditBox>(name);
            if (!box) {
                const SlotDescriptor* slot = SlotWithAddressBox(spec.name);
                box = &m_form.Add<EditBox>(name, slot ? DefaultAddress(*slot, m_settings) : Utf8ToGbk(spec.caption));
            }
            widget = new EditBoxWidget(*box, page);
            break;
        }
        case ControlKind::Button: {
            auto* button = new QPushButton(Name(spec.caption), page);
            // Only stop buttons of slots are wired here; any other button is drawn with no action.
            if (const SlotDescriptor* slot = SlotWithStop(spec.name)) {
                connect(button, &QPushButton::clicked, this, [this, number = slot->number] {
                    m_monitors->StopMonitor(number);
                    UpdateStatus();
                });
            }
            widget = button;
            break;
        }
        case ControlKind::Radio: {
            auto* model = m_form.Find<RadioButton>(name);
            if (!model) model = &m_form.Add<RadioButton>(name, Utf8ToGbk(spec.caption));
            std::function<void()> onClick;
            const SlotDescriptor* slot = SlotWithStart(spec.name);
            if (slot) {
                onClick = [this, number = slot->number] {
                    m_monitors->StartMonitor(number);
                    UpdateStatus();
                };
            }
            widget = new RadioButtonWidget(*model, std::move(onClick), page);
            // Kept by slot number, so cycle reports can put health text in the start radio's
            // tooltip.
            if (slot) m_startButtons[static_cast<std::size_t>(slot->number)] = widget;
            break;
        }
        case ControlKind::Grid: {
            Grid* grid = m_form.Find<Grid>(name);
            const SlotDescriptor* slot = SlotWithGrid(spec.name);
            // A grid spec with neither a model nor a slot is skipped, and no widget is placed for
            // it.
            if (!grid && slot) grid = &m_form.Add<Grid>(name, kGridTagBase + slot->number, kMonitorGridShape);
            if (!grid) continue;
            auto* view = new GridWidget(*grid, page);
            view->setAccessibleName(Name(spec.page));
            connect(view, &GridWidget::doubleClickedInside, this, [this, grid] { OnGridDoubleClicked(*grid); });
            // The slot number comes from the tag's offset from kGridTagBase. Only a shown grid
            // that is in sight gives its slot a page of its own; other slots are reached through
            // the overview.
            const int number = grid->tag() - kGridTagBase;
            if (FindSlot(number) && !spec.hidden && spec.place.top < kOutOfSightTop)
                m_slotPages[static_cast<std::size_t>(number)] = page;
            widget = view;
            break;
        }
        }
        if (!spec.name.empty()) widget->setObjectName(Name(spec.name));
        widget->setGeometry(spec.place.left, spec.place.top, spec.place.width, spec.place.height);
        if (spec.hidden) widget->hide();
        // Out of sight means out of reach: the keyboard cannot get there either.
        if (spec.hidden || spec.place.top >= kOutOfSightTop) widget->setFocusPolicy(Qt::NoFocus);
    }
    // Source controls go onto the pages made above, after every spec is placed.
    for (const SourceDescriptor& source : Sources()) BuildSourceControls(source, pages.at(source.page));
}

// A source's page: the notice, and the source's list, start control and input
// boxes with their captions.
void MainWindow::BuildSourceControls(const SourceDescriptor& source, QWidget* page) {
    auto place = [](QWidget* widget, std::string_view name, const Place& at) {
        if (!name.empty()) widget->setObjectName(Name(name));
        widget->setGeometry(at.left, at.top, at.width, at.height);
    };
    place(new QLabel(Name(kNotice), page), {}, kSourceNoticePlace);

    ListView& list = m_form.Add<ListView>(std::string(source.list), ListColumns(source), source.colour);
    auto* view = new ListViewWidget(list, page);
    view->setAccessibleName(Name(source.page));
    // A source with no menu name gets a list that has no popup menu.
    if (!source.menu.name.empty()) {
        QMenu* menu = m_popupMenus.at(std::string(source.menu.name));
        connect(view, &ListViewWidget::menuRequested, this, [this, menu](const QPoint& at) { ShowPopup(*menu, at); });
    }
    place(view, source.list, kListPlace);

    const SourceTrigger& trigger = source.trigger;
    QWidget* start = nullptr;
    if (trigger.kind == TriggerKind::Button) {
        auto* button = new QPushButton(Name(trigger.caption), page);
        // The lambda holds the source descriptor by reference, so the descriptor must outlive the
        // button.
        connect(button, &QPushButton::clicked, this, [this, &source] { StartScrape(source); });
        start = button;
    } else {
        auto& model = m_form.Add<RadioButton>(std::string(trigger.name), Utf8ToGbk(trigger.caption));
        start = new RadioButtonWidget(
            model, [this, &source] { StartScrape(source); }, page);
    }
    place(start, trigger.name, trigger.place);

    for (const SourceInputBox& input : source.inputs) {
        // Each input box starts with its field's value in a default-made SourceInputs, picked by
        // member pointer.
        auto& box = m_form.Add<EditBox>(std::string(input.name), SourceInputs{}.*input.field);
        place(new EditBoxWidget(box, page), input.name, input.place);
    }
    for (const SourceLabel& label : source.labels) place(new QLabel(Name(label.text), page), {}, label.place);
}

// The last page, over every monitor the window serves.
void MainWindow::BuildOverview() {
    QWidget* page = m_tabs->AddPage(QStringLiteral("监控总览"));
    m_overview = new OverviewPage(*m_monitors, page);
    connect(m_overview, &OverviewPage::startRequested, this, &MainWindow::StartMonitors);
    connect(m_overview, &OverviewPage::stopRequested, this, &MainWindow::StopMonitors);
    connect(m_overview, &OverviewPage::currentChanged, this, &MainWindow::UpdateVisibleSlot);
    connect(m_overview, &OverviewPage::gridDoubleClicked, this,
            [this] { OnGridDoubleClicked(m_overview->grid().grid()); });
}

// As a click on each one's start radio: the radio shows it wherever it is drawn.
void MainWindow::StartMonitors(const QList<int>& numbers) {
    for (int number : numbers) {
        // Numbers outside 1 to Count are skipped. The radio is checked before the monitor starts,
        // so every drawn copy of it shows the monitor as started.
        if (number < 1 || number > m_monitors->Count()) continue;
        SetChecked(m_monitors->StartButtonOf(number), true);
        m_monitors->StartMonitor(number);
    }
    UpdateStatus();
}

void MainWindow::StopMonitors(const QList<int>& numbers) {
    for (int number : numbers)
        if (number >= 1 && number <= m_monitors->Count()) m_monitors->StopMonitor(number);
    UpdateStatus();
}

void MainWindow::WireListActions() {
    for (const SourceDescriptor& source : Sources()) {
        // A source with no menu finds none under its name, so its list gets no actions.
        QMenu* menu = popupMenu(std::string(source.menu.name));
        ListView* list = m_form.Find<ListView>(std::string(source.list));
        if (!menu || !list) continue;
        // The menu's actions were made from these items, in this order.
        const auto actions = menu->actions();
        for (std::size_t i = 0; i < source.menu.items.size(); ++i) {
            // The i-th action belongs to the i-th item only because BuildMenus made the actions in
            // item order.
            connect(actions[static_cast<qsizetype>(i)], &QAction::triggered, this,
                    [this, &source, action = source.menu.items[i].action, list] {
                        const QString problem = RunMenuAction(source, action, *list, m_settings, m_desktop);
                        if (!problem.isEmpty()) ShowStatus(problem, kPassingMessageMs);
                    });
        }
    }
}

QMenu* MainWindow::popupMenu(const std::string& name) const {
    auto found = m_popupMenus.find(name);
    return found == m_popupMenus.end() ? nullptr : found->second;
}

void MainWindow::ShowPopup(QMenu& menu, std::optional<QPoint> at) {
    // A popup handler given in the options takes over when set. Otherwise the menu opens at the
    // given point, or 3 pixels right of and below the cursor.
    if (m_options.popup)
        m_options.popup(menu);
    else
        menu.popup(at.value_or(QCursor::pos() + QPoint(3, 3)));
}

void MainWindow::OnGridDoubleClicked(const Grid& grid) {
    const int row = GridCurrentRow(grid);
    if (row < grid.FixedRows()) return;  // no focus cell yet, or the title row
    // The row is acknowledged before its link is opened, so its new-post mark clears even if the
    // link does not open.
    m_monitors->AcknowledgeRow(grid.tag() - kGridTagBase, row);
    OpenLink(m_desktop, Utf8(m_settings.browser), ToQt(GridGetCell(grid, row, kLinkColumn)));
}

// One run at a time per source: a click while it reads is ignored, so that
// impatient clicks do not append the same rows again.
void MainWindow::StartScrape(const SourceDescriptor& source) {
    // With no scrape runner the click does nothing. Busy sources are tracked by page name until
    // ScrapeFinished erases it.
    if (!m_options.scrapes || SourceBusy(source.page)) return;
    m_busySources.insert(source.page);
    if (auto* view = findChild<ListViewWidget*>(Name(source.list))) view->setCursor(Qt::BusyCursor);
    if (auto* start = findChild<QWidget*>(Name(source.trigger.name)))
        start->setAccessibleDescription(QStringLiteral("读取中…"));
    ShowStatus(Name(source.page) + QStringLiteral("：读取中…"), kPassingMessageMs);
    // The runner's tasks reach the window through the same PostState queue; finished then clears
    // the busy state and reports the row count.
    m_options.scrapes->Start(ScrapeRequest{
        .page = source.page,
        .list = source.list,
        .form = m_form,
        .settings = m_settings,
        .postToWindow = [state = m_post](std::function<void()> task) { state->Post(std::move(task)); },
        .finished = [this, &source](int rows) { ScrapeFinished(source, rows); },
    });
}

void MainWindow::ScrapeFinished(const SourceDescriptor& source, int rows) {
    m_busySources.erase(source.page);
    if (auto* view = findChild<ListViewWidget*>(Name(source.list))) view->unsetCursor();
    if (auto* start = findChild<QWidget*>(Name(source.trigger.name))) start->setAccessibleDescription({});
    // An unreachable site and a page that no longer fits look alike here.
    if (rows == 0)
        ShowStatus(Name(source.page) + QStringLiteral("：没有读到内容（网站无法访问，或页面已改变）"),
                   kPassingMessageMs);
    else
        ShowStatus(Name(source.page) + QStringLiteral("：读到 %1 条").arg(rows), kPassingMessageMs);
}

void MainWindow::RunPostedTasks() {
    // Tasks are swapped out under the lock and run without it, so a task may post again, which
    // queues a fresh wake, without deadlocking.
    std::deque<std::function<void()>> tasks;
    {
        std::lock_guard lock(m_post->mutex);
        tasks.swap(m_post->tasks);
    }
    for (auto& task : tasks) task();
}

void MainWindow::OnTrayEvent(int code) {
    // A left click brings the window back and removes the tray icon; a clicked message brings up
    // the slot of the last alert.
    if (code == Tray::kLeftClick) {
        showNormal();
        raise();
        activateWindow();
        m_tray.Remove();
    } else if (code == Tray::kMenuRequest) {
        ShowPopup(*m_popupMenus.at(std::string(kTrayMenu)));
    } else if (code == Tray::kMessageClicked) {
        BringUpSlot(m_alertSlot);
    }
}

void MainWindow::OnCycleFinished(const CycleReport& report) {
    const int number = report.number;
    // Numbers outside 1 to Count are ignored, which also keeps the vectors indexed by number in
    // range.
    if (number < 1 || number > m_monitors->Count()) return;
    const auto at = static_cast<std::size_t>(number);
    // Health goes where it moves nothing: the start button's tooltip and,
    // for a slot with a page of its own, the page's tab; the overview asks
    // for it when it draws.
    const QString health = Utf8(HealthText(report.health));
    if (QWidget* start = m_startButtons[at]) start->setToolTip(health);
    // A slot with no page of its own has a null page, so indexOf gives -1 and no tab tooltip is
    // set.
    if (const int tab = m_tabs->indexOf(m_slotPages[at]); tab >= 0) m_tabs->tabBar()->setTabToolTip(tab, health);
    m_slotWarning[at] = report.health.backingOff || report.health.markupChanged;
    // Only a report with failure words replaces the last failure, so a healthy cycle leaves the
    // earlier one in the tray tooltip.
    if (const QString words = FailureWords(report.health); !words.isEmpty()) {
        const QWidget* page = m_slotPages[at];
        // A slot with no page of its own is named by its monitor's target.
        const QString where = page ? page->objectName() : Utf8(m_monitors->TargetOf(number).name);
        m_lastFailure = where + QLatin1Char(' ') + words;
    }
    if (report.newPosts.empty()) {
        UpdateStatus();
        return;
    }
    std::vector<Text> links;
    links.reserve(report.newPosts.size());
    for (const PostRecord& post : report.newPosts) links.push_back(post.link);
    // Marks are added before UpdateStatus, so the counts include this cycle's posts.
    m_marks->Add(number, std::move(links));
    UpdateStatus();
    // Each new post is pushed as its own job, whatever the notify setting says.
    if (m_hooks)
        for (const PostRecord& post : report.newPosts) m_hooks->Push(PostHookJob(report.slot, post, report.board));
    if (m_settings.notify) AlertNewPosts(number, report.newPosts);
}

QString MainWindow::StatusTip() const {
    int running = 0;
    std::size_t waiting = 0;
    // Counts the running monitors and the pending marks over all slots, for the three lines of the
    // tray tooltip.
    for (int number = 1; number <= m_monitors->Count(); ++number) {
        if (m_monitors->IsRunning(number)) ++running;
        waiting += m_marks->Pending(number);
    }
    return QStringLiteral("监控中：%1 个\n新帖：%2 条\n最近失败：%3")
        .arg(running)
        .arg(waiting)
        .arg(m_lastFailure.isEmpty() ? QStringLiteral("无") : m_lastFailure);
}

// Once per report, start or stop: nothing here grows with the posts.
void MainWindow::UpdateStatus() {
    // Does nothing once m_tabs is null during destruction.
    if (!m_tabs) return;
    std::size_t waiting = 0;
    bool warning = false;
    for (int number = 1; number <= m_monitors->Count(); ++number) {
        const auto at = static_cast<std::size_t>(number);
        const std::size_t pending = m_marks->Pending(number);
        waiting += pending;
        warning = warning || m_slotWarning[at];
        // A slot with no tab of its own still adds to the total but marks no tab.
        const int tab = m_tabs->indexOf(m_slotPages[at]);
        if (tab < 0) continue;
        m_tabs->SetCount(tab, static_cast<int>(pending));
        m_tabs->SetWarning(tab, m_slotWarning[at]);
    }
    if (m_overview) {
        // The overview tab shows the sum of all pending posts, and a warning if any slot warns.
        const int tab = m_tabs->count() - 1;
        m_tabs->SetCount(tab, static_cast<int>(waiting));
        m_tabs->SetWarning(tab, warning);
        m_overview->Refresh();
    }
    // The tray icon is redrawn only while it is shown.
    if (m_tray.Shown()) m_tray.Show(AppIcon(), StatusTip(), m_popupMenus.at(std::string(kTrayMenu)));
}

void MainWindow::AlertNewPosts(int number, const std::vector<PostRecord>& posts) {
    // One message per cycle, however many posts it brought.
    constexpr std::size_t kTitlesShown = 30;
    // For 45 posts the title reads "45 条新线报", followed by 30 title lines and one line for the
    // remaining 15.
    const QString title = Utf8(std::to_string(posts.size()) + " 条新线报");
    QStringList lines;
    for (std::size_t i = 0; i < posts.size() && i < kTitlesShown; ++i) lines << OneLine(ToQt(posts[i].title)).trimmed();
    if (posts.size() > kTitlesShown) lines << QStringLiteral("…及另外 %1 条").arg(posts.size() - kTitlesShown);
    // Remembered so that a click on the message brings this slot up.
    m_alertSlot = number;
    // No icon to speak from while the window is up: the taskbar entry asks
    // for attention instead (nothing happens when the window is in front).
    if (!m_tray.ShowMessage(title, lines.join(QLatin1Char('\n')))) QApplication::alert(this);
}

// A monitor without a page of its own is found on the overview.
void MainWindow::BringUpSlot(int number) {
    if (number >= 1 && number <= m_monitors->Count()) {
        if (const int tab = m_tabs->indexOf(m_slotPages[static_cast<std::size_t>(number)]); tab >= 0) {
            m_tabs->setCurrentIndex(tab);
        } else {
            m_overview->SelectMonitor(number);
            // The monitor is selected on the overview before the overview tab is shown.
            m_tabs->setCurrentIndex(m_tabs->count() - 1);
        }
    }
    showNormal();
    raise();
    activateWindow();
    m_tray.Remove();
}

int MainWindow::VisibleSlot() const {
    // 0 means no slot is in view: the window is hidden or minimised, or the shown page belongs to
    // no slot.
    if (!isVisible() || isMinimized() || !m_tabs) return 0;
    const QWidget* page = m_tabs->page(m_tabs->currentIndex());
    if (!page) return 0;
    // On the overview, the visible slot is whichever monitor the overview has as current.
    if (m_overview && m_tabs->currentIndex() == m_tabs->count() - 1) return m_overview->CurrentMonitor();
    for (std::size_t number = 1; number < m_slotPages.size(); ++number)
        if (m_slotPages[number] == page) return static_cast<int>(number);
    return 0;
}

void MainWindow::UpdateVisibleSlot() {
    // The overview's cells may have changed unseen (an interval typed elsewhere).
    if (m_overview && m_tabs && m_tabs->currentIndex() == m_tabs->count() - 1) m_overview->Refresh();
    // The marks are told which slot is in view, or 0 for none.
    if (m_marks) m_marks->SetVisibleSlot(VisibleSlot());
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Showing, hiding and each window-state change can change which slot is in view.
    UpdateVisibleSlot();
}

void MainWindow::hideEvent(QHideEvent* event) {
    QMainWindow::hideEvent(event);
    UpdateVisibleSlot();
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) UpdateVisibleSlot();
}

void MainWindow::OpenKeywordWindow() {
    // The pending keyword file is read before the first window fills its lists from the store.
    m_keywordStore.ReadFileIfPending();
    // An open window is only brought forward; its lists are not filled again.
    if (m_keywordWindow) {
        if (m_keywordWindow->isMinimized()) m_keywordWindow->showNormal();
        m_keywordWindow->raise();
        m_keywordWindow->activateWindow();
        return;
    }
    m_keywordWindow = new KeywordWindow(m_keywordStore, this);
    // Centred on the main window when that is visible, otherwise on the screen, for example when
    // it is opened while hidden to the tray.
    if (isVisible())
        CentreOn(*m_keywordWindow, *this);
    else
        CentreOnScreen(*m_keywordWindow);
    m_keywordWindow->show();
}

// qobject_cast gives null when no history window is held.
HistoryWindow* MainWindow::historyWindow() const { return qobject_cast<HistoryWindow*>(m_historyWindow.data()); }

void MainWindow::OpenHistoryWindow() {
    if (HistoryWindow* open = historyWindow()) {
        if (open->isMinimized()) open->showNormal();
        // Reopening an existing window runs its search again with the box's text.
        open->Refresh();
        open->raise();
        open->activateWindow();
        return;
    }
    // A null state file makes the window say that this run keeps nothing.
    auto* window = new HistoryWindow(m_options.stateFile, m_desktop, Utf8(m_settings.browser), this);
    m_historyWindow = window;
    CentreOnScreen(*window);
    window->show();
}

void MainWindow::ShowStatus(const QString& message, int shownMs) { statusBar()->showMessage(message, shownMs); }

void MainWindow::Quit() {
    // Runs once; any later request does nothing.
    if (m_quitting) return;
    m_quitting = true;
    // The memory is detached before the monitors stop, the same order the destructor uses.
    m_memory->Detach();
    m_monitors->StopAll();
    m_tray.Remove();
    if (m_keywordWindow) m_keywordWindow->close();
    if (m_historyWindow) m_historyWindow->close();
    hide();
    // main connects this signal to quit through a queued connection, so Quit returns before the
    // event loop ends.
    emit quitRequested();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // While quitting, the close is accepted, so the window really closes.
    if (m_quitting) {
        event->accept();
        return;
    }
    // With a tray, closing only hides the window and shows the icon with the current status
    // tooltip.
    if (m_tray.Available()) {
        hide();
        m_tray.Show(AppIcon(), StatusTip(), m_popupMenus.at(std::string(kTrayMenu)));
        event->ignore();
        return;
    }
    // No notification area: a hidden window could never come back.
    Quit();
    event->accept();
}

}  // namespace lumora

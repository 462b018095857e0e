/*
 * Wraps a QSystemTrayIcon, made on the first Show, and a DesktopNotifier, made at construction,
 * and sends clicks from both to the one handler set by SetEventHandler as the Tray event codes.
 * ShowMessage uses the icon's balloon while the icon is visible and otherwise hands the message to
 * the notifier. TrayTip cuts a tip down to whole characters that fit the notification area's byte
 * limit.
 */
#include "ui/tray.h"

#include <QMenu>
#include <QSystemTrayIcon>

#include "core/charset.h"
#include "ui/desktop_notifier.h"
#include "ui/qt_text.h"

namespace lumora {

// The notifier exists from the start, so a message has a route even before any icon is shown. Its
// click reads m_handler only when the click comes, so a handler set later is still reached.
SystemTray::SystemTray() : m_notifier(std::make_unique<DesktopNotifier>()) {
    m_notifier->SetClickHandler([this] {
        if (m_handler) m_handler(kMessageClicked);
    });
}

SystemTray::~SystemTray() = default;

bool SystemTray::Available() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

void SystemTray::Show(const QIcon& icon, const QString& tip, QMenu* menu) {
    // The icon and its two connections are made only once. Later calls only update the picture,
    // tip and menu, so no click is ever passed on twice.
    if (!m_icon) {
        m_icon = std::make_unique<QSystemTrayIcon>();
        // Only Trigger and DoubleClick are passed on. A right click (Context) and every other
        // reason are dropped, because the desktop opens the context menu itself.
        QObject::connect(m_icon.get(), &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
            if (!m_handler) return;
            if (reason == QSystemTrayIcon::Trigger) m_handler(kLeftClick);
            if (reason == QSystemTrayIcon::DoubleClick) m_handler(kDoubleClick);
        });
        QObject::connect(m_icon.get(), &QSystemTrayIcon::messageClicked, [this] {
            if (m_handler) m_handler(kMessageClicked);
        });
    }
    m_icon->setIcon(icon);
    m_icon->setToolTip(TrayTip(tip));
    m_icon->setContextMenu(menu);
    m_icon->show();
}

void SystemTray::Remove() {
    // Hides the icon but keeps the object, so a later Show reuses it with its connections.
    if (m_icon) m_icon->hide();
}

bool SystemTray::Shown() const { return m_icon && m_icon->isVisible(); }

void SystemTray::SetEventHandler(EventHandler handler) { m_handler = std::move(handler); }

bool SystemTray::ShowMessage(const QString& title, const QString& text) {
    // Qt shows messages only from a visible icon; without one the desktop's
    // notification service carries them where it has one.
    if (!Shown()) {
        m_notifier->Notify(title, text);
        // False even though the notifier took the message, so the caller still draws attention to
        // the window.
        return false;
    }
    // The display time in milliseconds, ten seconds; Qt passes it on as a hint that the desktop
    // may override.
    constexpr int kShownFor = 10000;
    m_icon->showMessage(title, text, QSystemTrayIcon::Information, kShownFor);
    return true;
}

QString TrayTip(const QString& tip) {
    constexpr std::size_t kMaxBytes = 62;
    QString cut;
    std::size_t bytes = 0;
    // Stops at the first piece that would pass the limit. For example, with two GBK bytes per CJK
    // character, 31 of them make 62 bytes and the 32nd would make 64, so 31 are kept; a tip of
    // plain ASCII keeps 62 characters.
    for (qsizetype i = 0; i < tip.size();) {
        // A surrogate pair stays whole.
        const qsizetype length = (tip.at(i).isHighSurrogate() && i + 1 < tip.size()) ? 2 : 1;
        const QString piece = tip.mid(i, length);
        const std::size_t pieceBytes = FromQt(piece).size();
        if (bytes + pieceBytes > kMaxBytes) break;
        cut += piece;
        bytes += pieceBytes;
        i += length;
    }
    return cut;
}

}  // namespace lumora

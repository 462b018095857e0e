#pragma once

#include <functional>
#include <memory>

#include <QIcon>
#include <QString>

class QMenu;
class QSystemTrayIcon;

namespace lumora {

class DesktopNotifier;

/// The notification-area icon of the main window. Used on the window's thread.
class Tray {
public:
    /// 1 left button released, 2 left double-click, 3 right button or menu key,
    /// 4 the last message shown was clicked.
    using EventHandler = std::function<void(int code)>;
    enum EventCode { kLeftClick = 1, kDoubleClick = 2, kMenuRequest = 3, kMessageClicked = 4 };

    virtual ~Tray() = default;
    /// Whether the desktop has a notification area at all.
    virtual bool Available() const = 0;
    /// Adds the icon or replaces it; menu is the one its right button offers.
    virtual void Show(const QIcon& icon, const QString& tip, QMenu* menu) = 0;
    virtual void Remove() = 0;
    virtual bool Shown() const = 0;
    virtual void SetEventHandler(EventHandler handler) = 0;
    /// A passing message from the icon; a later one replaces it. True when the
    /// icon showed it; false when there is no icon in the notification area
    /// now (the message may then still reach the desktop another way, and the
    /// caller draws attention to the window itself).
    virtual bool ShowMessage(const QString& title, const QString& text) = 0;
};

/// The tray on QSystemTrayIcon. The desktop shows the icon's menu itself on a
/// right click (some notification areas never tell the program of that click),
/// so code 3 is not passed on. Without a visible icon, messages go to the
/// desktop's notification service, and a click on one is code 4 as well.
class SystemTray : public Tray {
public:
    /// Needs the application object.
    SystemTray();
    ~SystemTray() override;

    bool Available() const override;
    void Show(const QIcon& icon, const QString& tip, QMenu* menu) override;
    void Remove() override;
    bool Shown() const override;
    void SetEventHandler(EventHandler handler) override;
    bool ShowMessage(const QString& title, const QString& text) override;

private:
    std::unique_ptr<QSystemTrayIcon> m_icon;
    std::unique_ptr<DesktopNotifier> m_notifier;
    EventHandler m_handler;
};

/// The tip as the notification area takes it: at most 62 bytes of GBK.
QString TrayTip(const QString& tip);

}  // namespace lumora

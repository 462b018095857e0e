#pragma once

#include <functional>

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace lumora {

/// Passing messages through the desktop's notification service
/// (org.freedesktop.Notifications on the session bus), for when no tray icon
/// is there to carry them. Never waits on the bus: the call goes out
/// asynchronously, so a slow or missing service cannot stall the window.
/// Used on the window's thread.
class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    explicit DesktopNotifier(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    /// Sends the message, replacing the last one still shown; false when there
    /// is no bus to send it on.
    bool Notify(const QString& title, const QString& text);
    /// Called when the user clicks the last message sent.
    void SetClickHandler(std::function<void()> handler) { m_onClick = std::move(handler); }

private slots:
    void OnActionInvoked(uint id, const QString& action);

private:
    QDBusConnection m_bus;
    uint m_lastId = 0;  // the service's id of our last message, 0 before its answer
    std::function<void()> m_onClick;
};

}  // namespace lumora

/*
 * Sends desktop notifications over D-Bus and reports clicks on them. Notify posts an asynchronous
 * Notify call carrying the id of the previous message, so the service replaces it, and stores the
 * id the service answers. The ActionInvoked signal, subscribed in the constructor, runs the click
 * handler only when it names that stored id and the default action.
 */
#include "ui/desktop_notifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace lumora {

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
constexpr int kShownForMs = 10000;
}  // namespace

DesktopNotifier::DesktopNotifier(QDBusConnection bus, QObject* parent) : QObject(parent), m_bus(std::move(bus)) {
    // Without a connected bus no signal is subscribed and Notify returns false, so no click is
    // ever reported.
    if (m_bus.isConnected())
        m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                      SLOT(OnActionInvoked(uint, QString)));
}

bool DesktopNotifier::Notify(const QString& title, const QString& text) {
    if (!m_bus.isConnected()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // "default" is the action a click on the message's body invokes.
    call << QStringLiteral("Lumora") << m_lastId << QStringLiteral("lumora") << title << text
         << QStringList{QStringLiteral("default"), QStringLiteral("打开")} << QVariantMap{} << kShownForMs;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        QDBusPendingReply<uint> reply = *finished;
        // A failed reply keeps the previous id, so the next message still replaces the old one.
        // The watcher is deleted later, after this slot returns.
        if (!reply.isError()) m_lastId = reply.value();
        finished->deleteLater();
    });
    return true;
}

void DesktopNotifier::OnActionInvoked(uint id, const QString& action) {
    // The service tells every client of every click: only ours counts.
    if (id != 0 && id == m_lastId && action == QStringLiteral("default") && m_onClick) m_onClick();
}

}  // namespace lumora

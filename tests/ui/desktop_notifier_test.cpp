// Messages through the desktop's notification service, against a private
// session bus (a real dbus-daemon) with a notification service of the test's.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <gtest/gtest.h>

#include "tests/ui/ui_support.h"
#include "ui/desktop_notifier.h"

namespace lumora {
namespace {

using test::DrainEvents;
using test::WaitUntil;

// Object path and interface under which the test service registers and the notifier calls.
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

// Answers Notify with a fixed id and keeps what it was sent.
class NotificationService : public QDBusVirtualObject {
public:
    // Every Notify gets this id back, so the test can check the notifier reuses it.
    static constexpr uint kId = 7;
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // Other members return false and stay unhandled.
        if (message.member() != QStringLiteral("Notify")) return false;
        calls.push_back(message.arguments());
        connection.send(message.createReply(QVariant::fromValue(kId)));
        return true;
    }
    std::vector<QList<QVariant>> calls;
};

class DesktopNotifierTest : public testing::Test {
protected:
    void SetUp() override {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) GTEST_SKIP() << "no dbus-daemon";
        // --print-address makes the daemon write its bus address as the first output line;
        // --nofork keeps it a child that kill ends.
        m_daemon.start(daemon,
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        ASSERT_TRUE(m_daemon.waitForReadyRead(10000));
        const QString address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        m_service = QDBusConnection::connectToBus(address, QStringLiteral("service"));
        ASSERT_TRUE(m_service.isConnected());
        ASSERT_TRUE(m_service.registerService(kInterface));
        ASSERT_TRUE(m_service.registerVirtualObject(kPath, &service));
        // A second, separately named connection, so the notifier and the service are distinct
        // peers on the bus.
        client.emplace(QDBusConnection::connectToBus(address, QStringLiteral("client")));
        ASSERT_TRUE(client->isConnected());
    }
    void TearDown() override {
        // The client is dropped before the named connections are disconnected and the daemon
        // killed.
        client.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("service"));
        m_daemon.kill();
        m_daemon.waitForFinished();
    }
    void Click(uint id, const QString& action) {
        // The signal a notification service sends on a click: the notification's id and the action
        // key.
        QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("ActionInvoked"));
        signal << id << action;
        m_service.send(signal);
    }

    NotificationService service;
    std::optional<QDBusConnection> client;

private:
    QProcess m_daemon;
    // An empty, unconnected connection until SetUp assigns it.
    QDBusConnection m_service{QString()};
};

TEST_F(DesktopNotifierTest, MessageReachesTheServiceAndItsClickComesBack) {
    DesktopNotifier notifier(*client);
    int clicks = 0;
    notifier.SetClickHandler([&] { ++clicks; });

    ASSERT_TRUE(notifier.Notify(QStringLiteral("2 条新线报"), QStringLiteral("标题一\n标题二")));
    ASSERT_TRUE(WaitUntil([&] { return service.calls.size() == 1; }));
    const QList<QVariant>& call = service.calls[0];
    // Notify carries eight arguments: app name, replaces id, icon, summary, body, actions, hints
    // and timeout.
    ASSERT_EQ(call.size(), 8);
    EXPECT_EQ(call[1].toUInt(), 0u) << "the first message replaces nothing";
    EXPECT_EQ(call[3].toString(), QStringLiteral("2 条新线报"));
    EXPECT_EQ(call[4].toString(), QStringLiteral("标题一\n标题二"));
    EXPECT_TRUE(call[5].toStringList().contains(QStringLiteral("default"))) << "a click on the body is an action";

    // Clicks on other clients' messages, or on other actions, are not ours.
    Click(NotificationService::kId + 1, QStringLiteral("default"));
    Click(NotificationService::kId, QStringLiteral("dismiss"));
    Click(NotificationService::kId, QStringLiteral("default"));
    ASSERT_TRUE(WaitUntil([&] { return clicks > 0; }));
    // Draining after the first click lets any late handling of the other signals show up as extra
    // clicks.
    DrainEvents();
    EXPECT_EQ(clicks, 1);

    // The next message takes the place of the one still shown.
    notifier.Notify(QStringLiteral("1 条新线报"), QStringLiteral("标题三"));
    ASSERT_TRUE(WaitUntil([&] { return service.calls.size() == 2; }));
    // The second call replaces the id the service returned for the first.
    EXPECT_EQ(service.calls[1][1].toUInt(), NotificationService::kId);
}

TEST(DesktopNotifierNoBusTest, WithoutABusNothingIsSent) {
    // A bus at a path that does not exist gives a connection that is not connected.
    DesktopNotifier notifier(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("nowhere")));
    EXPECT_FALSE(notifier.Notify(QStringLiteral("1 条新线报"), QStringLiteral("标题")));
    // Removes the named connection that connectToBus registered.
    QDBusConnection::disconnectFromBus(QStringLiteral("nowhere"));
}

}  // namespace
}  // namespace lumora

#include "platform/SleepWatcher.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using platform::SleepWatcher;

namespace {

// A session dbus-daemon of the test's own, never the real system bus.
class PrivateBus
{
public:
    PrivateBus()
    {
        m_daemon.setProgram("dbus-daemon");
        m_daemon.setArguments({"--session", "--print-address", "--nofork"});
        m_daemon.start();
        if (!m_daemon.waitForStarted(10000))
            return;
        while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(10000)) {
        }
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }

    ~PrivateBus()
    {
        for (const QString& name : m_connections)
            QDBusConnection::disconnectFromBus(name);
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000))
            m_daemon.kill();
    }

    QString address() const { return m_address; }

    QDBusConnection connect(const QString& name)
    {
        m_connections << name;
        return QDBusConnection::connectToBus(m_address, name);
    }

private:
    QProcess m_daemon;
    QString m_address;
    QStringList m_connections;
};

QDBusMessage prepareForSleep(bool sleeping)
{
    QDBusMessage message =
        QDBusMessage::createSignal(SleepWatcher::Path, SleepWatcher::Interface, SleepWatcher::Signal);
    message << sleeping;
    return message;
}

// Returns once the daemon has handled every message sent before on this connection.
void flush(const QDBusConnection& connection)
{
    connection.interface()->call(QStringLiteral("GetId"));
}

class SleepWatcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
        logind = bus.connect("logind");
        ASSERT_TRUE(logind.isConnected());
        ASSERT_TRUE(logind.registerService(SleepWatcher::Service));
    }

    PrivateBus bus;
    QDBusConnection logind{QString()};
};

} // namespace

TEST_F(SleepWatcherTest, PrepareForSleepBecomesSuspendAndResume)
{
    SleepWatcher watcher(bus.connect("program"));
    ASSERT_TRUE(watcher.isWatching()) << watcher.lastError().toStdString();
    QSignalSpy suspending(&watcher, &SleepWatcher::suspending);
    QSignalSpy resuming(&watcher, &SleepWatcher::resuming);

    ASSERT_TRUE(logind.send(prepareForSleep(true)));
    ASSERT_TRUE(suspending.wait(10000));
    EXPECT_EQ(resuming.count(), 0);

    ASSERT_TRUE(logind.send(prepareForSleep(false)));
    ASSERT_TRUE(resuming.wait(10000));
    EXPECT_EQ(suspending.count(), 1);
    EXPECT_EQ(resuming.count(), 1);
}

TEST_F(SleepWatcherTest, OnlyLogindIsBelieved)
{
    SleepWatcher watcher(bus.connect("program"));
    ASSERT_TRUE(watcher.isWatching());
    QSignalSpy suspending(&watcher, &SleepWatcher::suspending);
    QSignalSpy resuming(&watcher, &SleepWatcher::resuming);

    QDBusConnection rogue = bus.connect("rogue");
    ASSERT_TRUE(rogue.send(prepareForSleep(true)));
    flush(rogue);
    // Sent after the fake one, so it arrives after it.
    ASSERT_TRUE(logind.send(prepareForSleep(false)));
    ASSERT_TRUE(resuming.wait(10000));
    EXPECT_EQ(suspending.count(), 0);
}

TEST(SleepWatcherBusTest, UnreachableBusIsReportedAndHarmless)
{
    QDBusConnection broken =
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/quorvan-bus"), "broken");
    {
        SleepWatcher watcher(broken);
        EXPECT_FALSE(watcher.isWatching());
        EXPECT_FALSE(watcher.lastError().isEmpty());
    }
    QDBusConnection::disconnectFromBus("broken");
}

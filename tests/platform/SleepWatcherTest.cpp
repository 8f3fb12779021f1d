#include "platform/SleepWatcher.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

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

// The part of logind that the watcher uses: Inhibit hands out the write end
// of a pipe; the lock is held while any copy of it is open.
class FakeLogind : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    ~FakeLogind() override
    {
        for (int fd : readEnds)
            ::close(fd);
    }

    QStringList calls;
    std::vector<int> readEnds;

    // True while the lock handed out last is still held by someone.
    bool lockHeld() const
    {
        if (readEnds.empty())
            return false;
        pollfd entry = {readEnds.back(), POLLIN, 0};
        return ::poll(&entry, 1, 0) == 0;
    }

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& /*why*/,
                                    const QString& mode)
    {
        calls << QStringList({what, who, mode}).join('/');
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return QDBusUnixFileDescriptor();
        readEnds.push_back(fds[0]);
        QDBusUnixFileDescriptor lock(fds[1]); // a copy of its own
        ::close(fds[1]);
        return lock;
    }
};

class SleepWatcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
        logind = bus.connect("logind");
        ASSERT_TRUE(logind.isConnected());
        ASSERT_TRUE(logind.registerObject(SleepWatcher::Path, &fake, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(logind.registerService(SleepWatcher::Service));
    }

    // Declared first, so the bus and its connections are gone before it is.
    FakeLogind fake;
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

TEST_F(SleepWatcherTest, HoldsADelayLockUntilTheSuspendIsHandled)
{
    SleepWatcher watcher(bus.connect("program"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.holdsDelayLock(); }, 10000)) << watcher.lastError().toStdString();
    EXPECT_EQ(fake.calls, QStringList({"sleep/Quorvan Tavo Zavudidiredo/delay"}));
    EXPECT_TRUE(fake.lockHeld());

    bool heldDuringSuspend = false;
    QObject::connect(&watcher, &SleepWatcher::suspending, [&] { heldDuringSuspend = fake.lockHeld(); });
    QSignalSpy suspending(&watcher, &SleepWatcher::suspending);
    ASSERT_TRUE(logind.send(prepareForSleep(true)));
    ASSERT_TRUE(suspending.wait(10000));
    EXPECT_TRUE(heldDuringSuspend);
    EXPECT_FALSE(watcher.holdsDelayLock());
    // Released once the receivers have returned: the machine may sleep.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !fake.lockHeld(); }, 10000));

    // Awake again: a new lock for the next sleep.
    ASSERT_TRUE(logind.send(prepareForSleep(false)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.holdsDelayLock(); }, 10000));
    EXPECT_EQ(fake.calls.size(), 2);
    EXPECT_TRUE(fake.lockHeld());
}

TEST(SleepWatcherBusTest, WithoutLogindThereIsNoLockAndNothingElseChanges)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    SleepWatcher watcher(bus.connect("program"));
    EXPECT_TRUE(watcher.isWatching());
    // The bus answers that nobody serves the name.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher.lastError().isEmpty(); }, 10000));
    EXPECT_FALSE(watcher.holdsDelayLock());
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

#include "SleepWatcherTest.moc"

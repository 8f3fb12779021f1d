#pragma once

// A desktop's notification area as KDE and others offer it, for tests of the
// real program's tray: a private D-Bus session bus (dbus-daemon) and on it a
// StatusNotifierWatcher with a host, where Qt registers the program's tray
// icon and exports its menu (com.canonical.dbusmenu). The test opens the menu
// and clicks an item as the desktop's panel does: both are method calls that
// only the program's GUI thread answers. Run the program with
// environment() added. Every wait is bounded.

#include <QDBusConnection>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

class TrayMenuHost : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

public:
    TrayMenuHost();
    ~TrayMenuHost() override;

    TrayMenuHost(const TrayMenuHost&) = delete;
    TrayMenuHost& operator=(const TrayMenuHost&) = delete;

    // Why the bus or the watcher could not be set up; empty when they run.
    QString error() const { return m_error; }
    // DBUS_SESSION_BUS_ADDRESS of the private bus.
    QProcessEnvironment environment() const;

    // Runs the event loop until an icon registers (the watcher answers from it).
    bool waitForItem(int timeoutMs);
    // Opens the menu of the registered icon and clicks the item labelled
    // label, each call answered within timeoutMs; why not, in failure.
    bool click(const QString& label, int timeoutMs, QString* failure);

    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const { return m_items; }

public slots:
    void RegisterStatusNotifierItem(const QString& service);
    void RegisterStatusNotifierHost(const QString& service);

private:
    QProcess m_bus;
    QString m_address;
    std::unique_ptr<QDBusConnection> m_connection;
    QStringList m_items;
    QString m_error;
};

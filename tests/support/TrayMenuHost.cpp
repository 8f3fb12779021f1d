/*
 * Plays the desktop's part for a tray icon on a private D-Bus daemon. The constructor starts the
 * daemon, connects to it and offers the watcher service, stopping at the first failure with the
 * reason in m_error. A program given environment() can register its icon there, which
 * waitForItem() waits for. click() then reads that program's menu over the bus, finds an item by
 * its label and sends it a click.
 */
#include "support/TrayMenuHost.h"

#include "support/WaitUntil.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariantMap>

namespace {

const char* const ConnectionName = "tray-menu-host";
const QString MenuInterface = QStringLiteral("com.canonical.dbusmenu");

// The id of the item labelled label in a layout (ia{sv}av), or -1.
int findItem(const QDBusArgument& layout, const QString& label)
{
    int id = -1;
    QVariantMap properties;
    layout.beginStructure();
    layout >> id >> properties;
    // An item is compared before its children, so the first match in depth-first order wins.
    int found = properties.value(QStringLiteral("label")).toString() == label ? id : -1;
    layout.beginArray();
    while (!layout.atEnd()) {
        QDBusVariant child;
        // Children are read even after a match: the loop ends only when the array is used up, and
        // reading is what moves it on.
        layout >> child;
        if (found < 0)
            found = findItem(child.variant().value<QDBusArgument>(), label);
    }
    layout.endArray();
    layout.endStructure();
    return found;
}

} // namespace

TrayMenuHost::TrayMenuHost()
{
    m_bus.setProgram(QStringLiteral("dbus-daemon"));
    m_bus.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    m_bus.setProcessChannelMode(QProcess::SeparateChannels);
    m_bus.start();
    if (!m_bus.waitForStarted(10000)) {
        m_error = QStringLiteral("dbus-daemon did not start (package dbus): ") + m_bus.errorString();
        return;
    }
    // Waits for a whole line, as the address may come in pieces. The 10 seconds apply to each
    // wait; on a time-out or an exit the loop ends, and no output at all gives the empty address
    // handled below.
    while (!m_bus.canReadLine() && m_bus.waitForReadyRead(10000)) {
    }
    m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
    if (m_address.isEmpty()) {
        m_error = QStringLiteral("dbus-daemon gave no address");
        return;
    }
    m_connection = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(m_address, QString::fromLatin1(ConnectionName)));
    if (!m_connection->isConnected()) {
        m_error = QStringLiteral("cannot connect to the private bus: ") + m_connection->lastError().message();
        return;
    }
    // The object is registered before the service name, so a program that sees the name appear
    // finds the watcher already in place.
    if (!m_connection->registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                                      QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties) ||
        !m_connection->registerService(QStringLiteral("org.kde.StatusNotifierWatcher")))
        m_error = QStringLiteral("cannot offer the watcher: ") + m_connection->lastError().message();
}

TrayMenuHost::~TrayMenuHost()
{
    // Qt closes a named connection only when no QDBusConnection refers to it any more, so this
    // handle must go before the name is dropped.
    m_connection.reset();
    QDBusConnection::disconnectFromBus(QString::fromLatin1(ConnectionName));
    if (m_bus.state() != QProcess::NotRunning) {
        m_bus.terminate();
        if (!m_bus.waitForFinished(10000)) {
            m_bus.kill();
            m_bus.waitForFinished(10000);
        }
    }
}

QProcessEnvironment TrayMenuHost::environment() const
{
    // Starts empty and holds just the bus address; a caller whose program needs PATH or HOME must
    // add them.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    return environment;
}

void TrayMenuHost::RegisterStatusNotifierItem(const QString& service)
{
    m_items << service;
}

void TrayMenuHost::RegisterStatusNotifierHost(const QString&) {}

bool TrayMenuHost::waitForItem(int timeoutMs)
{
    // Registrations are D-Bus calls that the event loop delivers to this object, so m_items cannot
    // fill while the loop is blocked.
    return waitUntil([this] { return !m_items.isEmpty(); }, timeoutMs);
}

bool TrayMenuHost::click(const QString& label, int timeoutMs, QString* failure)
{
    if (m_items.isEmpty()) {
        *failure = QStringLiteral("no icon registered");
        return false;
    }
    const QString service = m_items.front();
    // Each call may block for timeoutMs, so the two below can take twice that. Anything but a
    // normal reply, a time-out included, fills failure.
    const auto call = [&](const char* method, const QVariantList& arguments, QDBusMessage* reply) {
        QDBusMessage message = QDBusMessage::createMethodCall(service, QStringLiteral("/MenuBar"), MenuInterface,
                                                              QString::fromLatin1(method));
        message.setArguments(arguments);
        *reply = m_connection->call(message, QDBus::Block, timeoutMs);
        if (reply->type() == QDBusMessage::ReplyMessage)
            return true;
        *failure = QStringLiteral("%1: %2").arg(QString::fromLatin1(method), reply->errorMessage());
        return false;
    };
    // What a panel asks when the user opens the menu.
    QDBusMessage reply;
    // Id 0 is the menu's root, depth -1 asks for all levels of submenus, and the empty list asks
    // for all properties, the label among them.
    if (!call("AboutToShow", {0}, &reply) || !call("GetLayout", {0, -1, QStringList()}, &reply))
        return false;
    // The reply holds the layout's revision first and the layout itself second.
    if (reply.arguments().size() < 2) {
        *failure = QStringLiteral("GetLayout gave no layout");
        return false;
    }
    const int id = findItem(reply.arguments().at(1).value<QDBusArgument>(), label);
    if (id < 0) {
        *failure = QStringLiteral("no item labelled ") + label;
        return false;
    }
    // As a panel does, without waiting for an answer: the program may be
    // gone before it would come.
    QDBusMessage event =
        QDBusMessage::createMethodCall(service, QStringLiteral("/MenuBar"), MenuInterface, QStringLiteral("Event"));
    // The argument types must match the Event signature isvu: the data goes in a variant and the
    // timestamp must be unsigned, hence 0u.
    event.setArguments({id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    // True means that the message was queued for sending, not that the program has acted on it.
    if (m_connection->send(event))
        return true;
    *failure = QStringLiteral("Event: ") + m_connection->lastError().message();
    return false;
}

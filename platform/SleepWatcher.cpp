#include "platform/SleepWatcher.h"

#include <QDBusError>

namespace platform {

const char* const SleepWatcher::Service = "org.freedesktop.login1";
const char* const SleepWatcher::Path = "/org/freedesktop/login1";
const char* const SleepWatcher::Interface = "org.freedesktop.login1.Manager";
const char* const SleepWatcher::Signal = "PrepareForSleep";

SleepWatcher::SleepWatcher(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
    if (!m_bus.isConnected()) {
        m_lastError = m_bus.lastError().message();
        if (m_lastError.isEmpty())
            m_lastError = QStringLiteral("not connected to the bus");
        return;
    }
    m_watching = m_bus.connect(QString::fromLatin1(Service), QString::fromLatin1(Path), QString::fromLatin1(Interface),
                               QString::fromLatin1(Signal), this, SLOT(onPrepareForSleep(bool)));
    if (!m_watching)
        m_lastError = m_bus.lastError().message();
}

SleepWatcher::~SleepWatcher()
{
    if (m_watching) {
        m_bus.disconnect(QString::fromLatin1(Service), QString::fromLatin1(Path), QString::fromLatin1(Interface),
                         QString::fromLatin1(Signal), this, SLOT(onPrepareForSleep(bool)));
    }
}

void SleepWatcher::onPrepareForSleep(bool sleeping)
{
    if (sleeping)
        emit suspending();
    else
        emit resuming();
}

} // namespace platform

#include "platform/TrayGeometry.h"

#include <QGuiApplication>
#include <QScreen>

#include <mutex>

namespace platform {

namespace {
std::mutex sourceMutex;
TrayGeometry::Source& source()
{
    static TrayGeometry::Source instance;
    return instance;
}
} // namespace

void TrayGeometry::setSource(Source newSource)
{
    std::lock_guard<std::mutex> lock(sourceMutex);
    source() = std::move(newSource);
}

QRect TrayGeometry::choose(const QRect& trayGeometry, const QRect& availableArea)
{
    if (trayGeometry.isValid() && !trayGeometry.isEmpty())
        return trayGeometry;
    return availableArea;
}

QRect TrayGeometry::current()
{
    QRect tray;
    {
        std::lock_guard<std::mutex> lock(sourceMutex);
        if (source())
            tray = source()();
    }
    QRect area;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            area = screen->availableGeometry();
    }
    return choose(tray, area);
}

} // namespace platform

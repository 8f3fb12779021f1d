/*
 * Finds the tray and places pop-ups near it. current() asks the registered source, falls back
 * through choose() to the primary screen's available area, and returns an invalid rectangle when
 * neither exists. clearOf() works on its arguments alone; the source is the shared state, guarded
 * by one mutex.
 */
#include "platform/TrayGeometry.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <limits>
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
    // current() calls the source under this same lock, so once this returns the old source is no
    // longer running.
    std::lock_guard<std::mutex> lock(sourceMutex);
    source() = std::move(newSource);
}

QRect TrayGeometry::choose(const QRect& trayGeometry, const QRect& availableArea)
{
    if (trayGeometry.isValid() && !trayGeometry.isEmpty())
        return trayGeometry;
    return availableArea;
}

QPoint TrayGeometry::clearOf(const QRect& placed, const QVector<QRect>& shown, const QRect& availableArea)
{
    // Without a valid area every position fits, and the search goes upwards, then leftwards.
    const bool bounded = availableArea.isValid();
    const bool upwards = !bounded || placed.center().y() >= availableArea.center().y();
    const bool leftwards = !bounded || placed.center().x() >= availableArea.center().x();
    const auto fits = [&](const QRect& rect) { return !bounded || availableArea.contains(rect); };

    // Each turn steps past at least one shown pop-up: a column takes at most
    // one turn per pop-up, and one more column than there are pop-ups is enough.
    for (int column = 0; column <= shown.size(); ++column) {
        const int dx = (leftwards ? -1 : 1) * column * (placed.width() + StackGap);
        QRect rect = placed.translated(dx, 0);
        // The first column may start outside the area; a later one must fit or the search ends.
        if (column > 0 && !fits(rect))
            break;
        for (int turn = 0; turn <= shown.size(); ++turn) {
            bool covers = false;
            // The top of the highest pop-up it covers, or the bottom of the lowest.
            int edge = upwards ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
            for (const QRect& other : shown) {
                if (!other.adjusted(-StackGap, -StackGap, StackGap, StackGap).intersects(rect))
                    continue;
                covers = true;
                edge = upwards ? std::min(edge, other.top()) : std::max(edge, other.bottom());
            }
            if (!covers)
                return rect.topLeft();
            // With a gap of 6, a covered pop-up whose top is 900 puts this one's bottom at 893,
            // leaving rows 894 to 899 free.
            if (upwards)
                rect.moveBottom(edge - 1 - StackGap);
            else
                rect.moveTop(edge + 1 + StackGap);
            if (!fits(rect))
                break;
        }
    }
    return placed.topLeft();
}

QRect TrayGeometry::current()
{
    QRect tray;
    {
        // The lock is not recursive: a source must not call setSource() or current().
        std::lock_guard<std::mutex> lock(sourceMutex);
        if (source())
            tray = source()();
    }
    QRect area;
    // Screens can be asked for only under a QGuiApplication; without one the area stays null.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            area = screen->availableGeometry();
    }
    return choose(tray, area);
}

} // namespace platform

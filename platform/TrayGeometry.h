#pragma once

#include <QPoint>
#include <QRect>
#include <QVector>

#include <functional>

namespace platform {

// Where the notification area is, for placing pop-ups just above it. The tray
// icon registers a source of its geometry; without a valid one the screen's
// available area stands in.
class TrayGeometry
{
public:
    using Source = std::function<QRect()>;

    static void setSource(Source source);
    static QRect current();
    // The pure choice: the tray's rectangle when it is valid, else the area.
    static QRect choose(const QRect& trayGeometry, const QRect& availableArea);
    // The room left between two pop-ups, so that their frames stay apart.
    static constexpr int StackGap = 6;

    // Where a pop-up placed at placed (by the tray) goes so that it covers
    // none of the pop-ups shown and keeps StackGap from them: stacked above
    // them when it lies in the lower half of the area, below them in the
    // upper half (a panel at the top), and in the next column towards the
    // area's middle when its column has no room left. Where no place is
    // free, placed as it is.
    static QPoint clearOf(const QRect& placed, const QVector<QRect>& shown, const QRect& availableArea);
};

} // namespace platform

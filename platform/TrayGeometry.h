#pragma once

#include <QRect>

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
};

} // namespace platform

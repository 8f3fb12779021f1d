#pragma once

#include "ui/OrvaNotificationWindow.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <algorithm>

// Counts the pop-up windows shown while it lives, and the most of them that
// were alive at one time (GUI thread).
class PopupCensus : public QObject
{
public:
    PopupCensus() { qApp->installEventFilter(this); }
    ~PopupCensus() override { qApp->removeEventFilter(this); }

    PopupCensus(const PopupCensus&) = delete;
    PopupCensus& operator=(const PopupCensus&) = delete;

    int shown = 0;
    int mostAlive = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<Orva::OrvaNotificationWindow*>(watched)) {
            ++shown;
            const QWidgetList windows = QApplication::topLevelWidgets();
            const auto alive = std::count_if(windows.begin(), windows.end(), [](QWidget* window) {
                return qobject_cast<Orva::OrvaNotificationWindow*>(window) != nullptr;
            });
            mostAlive = std::max(mostAlive, static_cast<int>(alive));
        }
        return false;
    }
};

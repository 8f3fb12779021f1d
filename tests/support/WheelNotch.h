#pragma once

#include <QApplication>
#include <QPoint>
#include <QtTest/qtestspontaneevent.h>
#include <QWheelEvent>
#include <QWidget>

// Notches of a mouse wheel (positive: away from the user, up) with the
// pointer at pos of window, delivered as the window system delivers them: to
// the widget under the pointer, as a spontaneous event, which Qt gives the
// focus by the widget's policy and offers to its parents while it is left
// unaccepted.
inline void wheelNotches(QWidget* window, const QPoint& pos, int notches)
{
    QWidget* receiver = window->childAt(pos);
    if (!receiver)
        receiver = window;
    QWheelEvent event(receiver->mapFrom(window, pos), window->mapToGlobal(pos), QPoint(),
                      QPoint(0, QWheelEvent::DefaultDeltasPerStep * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(receiver, &event);
}

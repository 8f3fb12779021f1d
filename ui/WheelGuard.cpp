#include "ui/WheelGuard.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QScrollBar>
#include <QWidget>

namespace {

// The controls whose value the wheel steps; a scroll bar only moves the view.
bool holdsAValue(const QWidget* widget)
{
    return qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
           (qobject_cast<const QAbstractSlider*>(widget) && !qobject_cast<const QScrollBar*>(widget));
}

} // namespace

WheelGuard::WheelGuard(QWidget* root)
    : QObject(root)
{
    for (QWidget* widget : root->findChildren<QWidget*>())
        guard(widget);
}

void WheelGuard::guard(QWidget* control)
{
    if (!control || !holdsAValue(control))
        return;
    // Qt gives a control of Qt::WheelFocus the focus before the wheel
    // reaches it, which would make any wheel over it a chosen one.
    control->setFocusPolicy(Qt::StrongFocus);
    control->removeEventFilter(this);
    control->installEventFilter(this);
}

bool WheelGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Wheel)
        return false;
    const auto* control = qobject_cast<const QWidget*>(watched);
    if (!control || control->hasFocus())
        return false;
    // Kept from the control; Qt offers a wheel left unaccepted to the
    // control's parents, up to the scroll area.
    event->ignore();
    return true;
}

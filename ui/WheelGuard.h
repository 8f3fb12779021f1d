#pragma once

#include <QObject>

class QWidget;

// A combo box, spin box or slider changes its value only when the user chose
// it: by a click, by the keyboard, or by the wheel once it has the focus. A
// wheel over one without the focus goes on to its parents, so the page under
// the pointer scrolls instead: scrolling a page would otherwise change every
// such control that passes under the pointer.
class WheelGuard : public QObject
{
    Q_OBJECT

public:
    // Guards every such control under root that exists now; root owns the
    // guard.
    explicit WheelGuard(QWidget* root);

    // Guards one control made later (a table's new row); anything else is
    // left as it is.
    void guard(QWidget* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

/*
 * Holds a dialog at a fixed size that is worked out again on each layout request, so it follows
 * its texts.
 */
#include "ui/FittedDialog.h"

#include <QEvent>

FittedDialog::FittedDialog(QWidget* parent)
    : QDialog(parent)
{}

void FittedDialog::setDesignedSize(QSize size)
{
    m_designedSize = size;
    fitToText();
}

bool FittedDialog::event(QEvent* event)
{
    // The layout has taken the new texts' sizes by now.
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::LayoutRequest)
        fitToText();
    return handled;
}

void FittedDialog::fitToText()
{
    // Each dimension on its own: 300x200 designed with a hint of 340x180 gives 340x200.
    const QSize fitted = m_designedSize.expandedTo(minimumSizeHint());
    if (minimumSize() != fitted || maximumSize() != fitted)
        setFixedSize(fitted);
}

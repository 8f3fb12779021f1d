#pragma once

#include <QDialog>
#include <QSize>

// A dialog of a fixed size: the size it was designed for, or larger where a
// text in the desktop's face needs more room than the design gives it.
class FittedDialog : public QDialog
{
    Q_OBJECT

public:
    explicit FittedDialog(QWidget* parent = nullptr);

protected:
    // Keeps size, or the layout's least size where that is larger; from now
    // on and after each change of the layout.
    void setDesignedSize(QSize size);

    bool event(QEvent* event) override;

private:
    void fitToText();

    QSize m_designedSize;
};

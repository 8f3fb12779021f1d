#pragma once

#include <QProxyStyle>

class QWidget;

// The desktop's style, except that a group box's title is given the full
// width of its text. Fusion sizes the title's clip by the ink of its glyphs
// but draws them from their origin, so in a face with side bearings the last
// letter is cut (Noto Sans: "End call notificatior").
class GroupTitleStyle : public QProxyStyle
{
    Q_OBJECT

public:
    // Sets a new such style, owned by dialog, on each group box in dialog.
    // Nothing changes when the application's style cannot be made again by
    // its name (a style of the program's own).
    static void applyToGroupBoxes(QWidget* dialog);

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override;

private:
    explicit GroupTitleStyle(QStyle* base);
};

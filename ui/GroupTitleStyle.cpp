#include "ui/GroupTitleStyle.h"

#include <QApplication>
#include <QGroupBox>
#include <QStyleFactory>
#include <QStyleOption>

GroupTitleStyle::GroupTitleStyle(QStyle* base)
    : QProxyStyle(base)
{}

void GroupTitleStyle::applyToGroupBoxes(QWidget* dialog)
{
    // A style of the same kind as the application's; the application's own
    // instance stays the application's.
    QStyle* base = QStyleFactory::create(QApplication::style()->objectName());
    if (!base)
        return;
    auto* style = new GroupTitleStyle(base);
    style->setParent(dialog);
    for (QGroupBox* group : dialog->findChildren<QGroupBox*>())
        group->setStyle(style);
}

QRect GroupTitleStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                                      const QWidget* widget) const
{
    QRect rect = QProxyStyle::subControlRect(control, option, part, widget);
    if (control != CC_GroupBox || part != SC_GroupBoxLabel)
        return rect;
    const auto* group = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (!group || group->text.isEmpty())
        return rect;
    // The text's advance and a pixel either side, as the base style adds.
    const int needed = group->fontMetrics.size(Qt::TextShowMnemonic, group->text).width() + 2;
    if (rect.width() >= needed)
        return rect;
    if (option->direction == Qt::RightToLeft)
        rect.setLeft(rect.right() + 1 - needed);
    else
        rect.setWidth(needed);
    return rect;
}

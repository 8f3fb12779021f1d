#pragma once

// Whether every text of a dialog shows in full: each control's text is
// measured in its own font against the room its style leaves for it, and
// against the part of the control that shows. Text in a scroll area is
// scrolled to first, as a user would.

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <QtMath>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace text_fit {

// The room a text takes: its advance and its line's height in the control's font.
inline QSize textSize(const QWidget* widget, const QString& text)
{
    return QSize(widget->fontMetrics().size(Qt::TextShowMnemonic, text).width(), widget->fontMetrics().height());
}

inline QString nameOf(const QWidget* widget)
{
    if (!widget->objectName().isEmpty())
        return widget->objectName();
    return QString::fromLatin1(widget->metaObject()->className());
}

// The rectangle a button's style paints its text in.
inline QRect buttonTextRoom(const QAbstractButton* button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    if (auto* push = qobject_cast<const QPushButton*>(button)) {
        option.features = push->isDefault() ? QStyleOptionButton::DefaultButton : QStyleOptionButton::None;
        if (push->autoDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
    }
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox*>(button))
        contents = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton*>(button))
        contents = QStyle::SE_RadioButtonContents;
    QRect room = button->style()->subElementRect(contents, &option, button);
    if (!button->icon().isNull())
        room.setLeft(room.left() + button->iconSize().width() + 4);
    return room;
}

// The style clips the title to its label's rectangle, and the box to itself.
inline QRect groupTitleRoom(const QGroupBox* group)
{
    QStyleOptionGroupBox option;
    option.initFrom(group);
    option.text = group->title();
    option.textAlignment = group->alignment();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (group->isCheckable())
        option.subControls |= QStyle::SC_GroupBoxCheckBox;
    return group->style()
        ->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group)
        .intersected(group->rect());
}

inline QRect comboTextRoom(const QComboBox* combo)
{
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.frame = combo->hasFrame();
    option.subControls = QStyle::SC_All;
    // The label is drawn one pixel in from each side of the field.
    return combo->style()
        ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo)
        .adjusted(1, 0, -1, 0);
}

inline QRect labelTextRoom(const QLabel* label)
{
    const int margin = label->margin();
    return label->contentsRect().adjusted(margin + std::max(label->indent(), 0), margin, -margin, -margin);
}

// What a label's text needs: a wrapped one the height of its lines at its
// width; rich text as the label lays it out (without the document's margin).
inline QSize labelTextNeeds(const QLabel* label)
{
    const QString text = label->text();
    if (label->wordWrap())
        return QSize(0, label->heightForWidth(label->width()));
    const bool rich =
        label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (!rich)
        return textSize(label, text);
    QTextDocument document;
    document.setDefaultFont(label->font());
    document.setDocumentMargin(0);
    document.setHtml(text);
    return QSize(qCeil(document.idealWidth()), qCeil(document.size().height()));
}

// A line edit's text may scroll sideways, but each line shows in full height.
inline QRect lineEditTextRoom(const QLineEdit* edit)
{
    const QMargins margins = edit->textMargins();
    return edit->contentsRect().adjusted(margins.left(), margins.top(), -margins.right(), -margins.bottom());
}

// Scrolls each scroll area that holds widget so that rect (in the widget's
// coordinates) shows, as far as it can.
inline void scrollTo(const QWidget* widget, const QRect& rect)
{
    for (QWidget* at = widget->parentWidget(); at; at = at->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(at);
        if (!area || !area->widget() || !(area->widget() == widget || area->widget()->isAncestorOf(widget)))
            continue;
        const QPoint centre = widget->mapTo(area->widget(), rect.center());
        area->ensureVisible(centre.x(), centre.y(), rect.width() / 2 + 1, rect.height() / 2 + 1);
    }
}

// The part of a control's rectangle that shows: what every widget around it
// leaves in sight (a page taller than its stack is cut off at the stack), in
// the dialog's coordinates.
inline QRect inSight(const QWidget* widget, const QRect& rect, const QWidget& dialog)
{
    QRect shown = rect;
    for (const QWidget* at = widget; at && at != &dialog; at = at->parentWidget()) {
        shown = shown.intersected(at->rect());
        shown.translate(at->pos());
    }
    return shown.intersected(dialog.rect());
}

// Every text (and picture) the dialog shows now in less room than it needs,
// one line each.
inline std::vector<std::string> misfits(const QWidget& dialog)
{
    std::vector<std::string> found;
    const auto check = [&found, &dialog](const QWidget* widget, const QString& text, const QSize& needed,
                                         const QRect& rect) {
        if (text.isEmpty())
            return;
        scrollTo(widget, rect);
        const QRect room = inSight(widget, rect, dialog);
        if (needed.width() <= room.width() && needed.height() <= room.height())
            return;
        found.push_back(nameOf(widget).toStdString() + " \"" + text.toStdString() + "\" needs " +
                        std::to_string(needed.width()) + "x" + std::to_string(needed.height()) + " pixels, has " +
                        std::to_string(room.width()) + "x" + std::to_string(room.height()));
    };
    for (const QWidget* widget : dialog.findChildren<QWidget*>()) {
        if (!widget->isVisible())
            continue;
        if (auto* label = qobject_cast<const QLabel*>(widget)) {
            const QPixmap picture = label->pixmap(Qt::ReturnByValue);
            if (!picture.isNull() && !label->hasScaledContents())
                check(label, QStringLiteral("(picture)"), picture.size() / picture.devicePixelRatio(),
                      labelTextRoom(label));
            else
                check(label, label->text(), labelTextNeeds(label), labelTextRoom(label));
        } else if (auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            check(button, button->text(), textSize(button, button->text()), buttonTextRoom(button));
        } else if (auto* group = qobject_cast<const QGroupBox*>(widget)) {
            check(group, group->title(), textSize(group, group->title()), groupTitleRoom(group));
        } else if (auto* combo = qobject_cast<const QComboBox*>(widget)) {
            for (int i = 0; i < combo->count(); ++i)
                check(combo, combo->itemText(i), textSize(combo, combo->itemText(i)), comboTextRoom(combo));
        } else if (auto* spin = qobject_cast<const QSpinBox*>(widget)) {
            const QString widest = QString::number(spin->maximum());
            const QLineEdit* edit = spin->findChild<QLineEdit*>();
            check(spin, widest, textSize(spin, widest), edit ? lineEditTextRoom(edit) : QRect());
        } else if (auto* edit = qobject_cast<const QLineEdit*>(widget)) {
            const QString line = QStringLiteral("Xg");
            check(edit, line, QSize(0, textSize(edit, line).height()), lineEditTextRoom(edit));
        } else if (auto* list = qobject_cast<const QListWidget*>(widget)) {
            for (int i = 0; i < list->count(); ++i) {
                const QListWidgetItem* item = list->item(i);
                if (item->isHidden())
                    continue;
                const QRect shown = list->visualItemRect(item).intersected(list->viewport()->rect());
                check(list, item->text(), list->sizeHintForIndex(list->model()->index(i, 0)), shown);
            }
        }
    }
    return found;
}

// A dialog of a fixed size that texts may grow: it keeps designed at least,
// fixed, and shows every text in full; where names the case in each failure.
inline void expectFixedAndFitting(const QWidget& dialog, QSize designed, const std::string& where)
{
    EXPECT_GE(dialog.width(), designed.width()) << where;
    EXPECT_GE(dialog.height(), designed.height()) << where;
    EXPECT_EQ(dialog.minimumSize(), dialog.size()) << where;
    EXPECT_EQ(dialog.maximumSize(), dialog.size()) << where;
    for (const std::string& misfit : misfits(dialog))
        ADD_FAILURE() << where << ": " << misfit;
}

} // namespace text_fit

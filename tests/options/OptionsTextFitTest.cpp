// Every text of the options dialog shows in full whatever the desktop's face
// and resolution: each control is measured against the room its style leaves
// for its text, in the sans-serif faces desktops commonly use.

#include "options/OptionsTestSupport.h"
#include "support/AtResolution.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFont>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOption>
#include <QTest>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace options_test;

namespace {

// The faces (the tests install all three) in the sizes desktops set by
// default; Plasma's is Noto Sans 10 pt.
const struct
{
    const char* family;
    int points;
} desktopFonts[] = {
    {"DejaVu Sans", 9}, {"DejaVu Sans", 10},    {"Noto Sans", 9},
    {"Noto Sans", 10},  {"Liberation Sans", 9}, {"Liberation Sans", 10},
};

// The room a text takes: its advance and its line's height in the control's font.
QSize textSize(const QWidget* widget, const QString& text)
{
    return QSize(widget->fontMetrics().size(Qt::TextShowMnemonic, text).width(), widget->fontMetrics().height());
}

QString nameOf(const QWidget* widget)
{
    if (!widget->objectName().isEmpty())
        return widget->objectName();
    return QString::fromLatin1(widget->metaObject()->className());
}

// The rectangle a button's style paints its text in.
QRect buttonTextRoom(const QAbstractButton* button)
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
QRect groupTitleRoom(const QGroupBox* group)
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

QRect comboTextRoom(const QComboBox* combo)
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

QRect labelTextRoom(const QLabel* label)
{
    const int margin = label->margin();
    return label->contentsRect().adjusted(margin + std::max(label->indent(), 0), margin, -margin, -margin);
}

// A line edit's text may scroll sideways, but each line shows in full height.
QRect lineEditTextRoom(const QLineEdit* edit)
{
    const QMargins margins = edit->textMargins();
    return edit->contentsRect().adjusted(margins.left(), margins.top(), -margins.right(), -margins.bottom());
}

// The part of a control's rectangle that shows: what every widget around it
// leaves in sight (a page taller than its stack is cut off at the stack).
QRect inSight(const QWidget* widget, const QRect& rect, const QWidget& dialog)
{
    QRect shown = rect;
    for (const QWidget* at = widget; at && at != &dialog; at = at->parentWidget()) {
        shown = shown.intersected(at->rect());
        shown.translate(at->pos());
    }
    return shown.intersected(dialog.rect());
}

// Every text the dialog shows now in less room than it needs, one line each.
std::vector<std::string> misfits(const QWidget& dialog)
{
    std::vector<std::string> found;
    const auto check = [&found, &dialog](const QWidget* widget, const QString& text, const QSize& needed,
                                         const QRect& rect) {
        const QRect room = inSight(widget, rect, dialog);
        if (text.isEmpty() || (needed.width() <= room.width() && needed.height() <= room.height()))
            return;
        found.push_back(nameOf(widget).toStdString() + " \"" + text.toStdString() + "\" needs " +
                        std::to_string(needed.width()) + "x" + std::to_string(needed.height()) + " pixels, has " +
                        std::to_string(room.width()) + "x" + std::to_string(room.height()));
    };
    for (const QWidget* widget : dialog.findChildren<QWidget*>()) {
        if (!widget->isVisible())
            continue;
        if (auto* label = qobject_cast<const QLabel*>(widget)) {
            const QString text = label->text();
            const QRect room = labelTextRoom(label);
            // A wrapped label needs the height of its lines at its width.
            const QSize needed =
                label->wordWrap() ? QSize(0, label->heightForWidth(label->width())) : textSize(label, text);
            check(label, text, needed, room);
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

} // namespace

// At the resolution of this process (see the test below for others).
TEST_F(OptionsDialogTest, EveryTextFitsInEachDesktopFont)
{
    // With every control there is: the Export button and the Lync page.
    admin = true;
    lyncLoaded = true;
    const int dpi = static_cast<int>(QGuiApplication::primaryScreen()->logicalDotsPerInch());
    for (const auto& font : desktopFonts) {
        const DesktopFont desktop(QFont(QString::fromLatin1(font.family), font.points));
        ASSERT_EQ(QFontInfo(QApplication::font()).family(), font.family) << "the face is not installed";
        open();
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        auto* list = widget<QListWidget>("listWidget");
        // Each text that does not fit, and where it was first seen.
        std::map<std::string, std::string> found;
        // Both texts of the command-line labels, and of the login button.
        for (const bool application : {false, true}) {
            if (application) {
                widget<QComboBox>("comboApp")->setCurrentIndex(1);
                widget<QComboBox>("comboEndApp")->setCurrentIndex(1);
                dialog->loginSuccess();
            }
            for (int page = 0; page < list->count(); ++page) {
                list->setCurrentRow(page);
                QCoreApplication::sendPostedEvents();
                QApplication::processEvents();
                for (const std::string& line : misfits(*dialog))
                    found.emplace(line, "page " + std::to_string(page) + (application ? ", application" : ""));
            }
        }
        for (const auto& misfit : found)
            ADD_FAILURE() << font.family << " " << font.points << " pt at " << dpi << " dpi, " << misfit.second << ": "
                          << misfit.first;
        dialog.reset();
    }
}

// The same at 96 and 120 dots per inch, each in a process of its own: the
// resolution is read once, when the application starts.
class OptionsTextFitTest : public testing::TestWithParam<int>
{
};

TEST_P(OptionsTextFitTest, EveryTextFitsAtThisResolution)
{
    EXPECT_TRUE(passesAtResolution("OptionsDialogTest.EveryTextFitsInEachDesktopFont", GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Dpi, OptionsTextFitTest, testing::Values(96, 120));

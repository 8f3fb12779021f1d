// A wheel over the options dialog and the dialogs it opens changes a value
// only in a control the user chose (by a click or the keyboard): over any
// other combo box, spin box or slider it scrolls the page. Without that, a
// user who scrolls the Parameters page stops on the action's kind as it
// passes under the pointer, which clears its program and command line.

#include "ui/QtCad.h"
#include "ui/QtPresenceMapping.h"

#include "options/OptionsTestSupport.h"
#include "support/AtResolution.h"
#include "support/DesktopFont.h"
#include "support/TextFit.h"
#include "support/WheelNotch.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>

#include <map>
#include <string>
#include <tuple>
#include <vector>

using namespace options_test;

namespace {

void settle()
{
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
}

// The controls whose value a wheel steps, among those of within that show
// in its own window (not in a sub-dialog).
std::vector<QWidget*> valueControls(const QWidget& within)
{
    std::vector<QWidget*> found;
    for (QWidget* widget : within.findChildren<QWidget*>()) {
        const bool steps = qobject_cast<QComboBox*>(widget) || qobject_cast<QAbstractSpinBox*>(widget) ||
                           (qobject_cast<QAbstractSlider*>(widget) && !qobject_cast<QScrollBar*>(widget));
        if (steps && widget->window() == within.window() && widget->isVisible())
            found.push_back(widget);
    }
    return found;
}

// Everything window shows that a user could change, by control.
std::map<std::string, std::string> shownValues(const QWidget& window)
{
    std::map<std::string, std::string> values;
    int unnamed = 0;
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        if (widget->window() != &window)
            continue;
        QString value;
        if (const auto* combo = qobject_cast<const QComboBox*>(widget))
            value = QString::number(combo->currentIndex()) + QLatin1Char(' ') + combo->currentText();
        else if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(widget))
            value = spin->text();
        else if (const auto* slider = qobject_cast<const QAbstractSlider*>(widget))
            value = qobject_cast<const QScrollBar*>(widget) ? QString() : QString::number(slider->value());
        else if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
            value = edit->text();
        else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            value = button->isCheckable() ? QString::number(button->isChecked()) : QString();
        else if (const auto* group = qobject_cast<const QGroupBox*>(widget))
            value = group->isCheckable() ? QString::number(group->isChecked()) : QString();
        if (value.isNull())
            continue;
        const std::string name = widget->objectName().isEmpty()
                                     ? widget->metaObject()->className() + std::string(" #") + std::to_string(unnamed++)
                                     : widget->objectName().toStdString();
        values[name] = value.toStdString();
    }
    return values;
}

// One line per value that differs.
std::string changes(const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& after)
{
    std::string lines;
    for (const auto& [name, value] : before) {
        const auto now = after.find(name);
        if (now == after.end() || now->second != value)
            lines += name + ": \"" + value + "\" became \"" + (now == after.end() ? "(gone)" : now->second) + "\"\n";
    }
    return lines;
}

// The centre of control in window's coordinates, when the pointer there is
// over the control (not cut off by the page's scroll area).
bool centreInSight(const QWidget* control, const QWidget& window, QPoint* centre)
{
    *centre = control->mapTo(&window, control->rect().center());
    const QWidget* under = window.childAt(*centre);
    return under && (under == control || control->isAncestorOf(under));
}

} // namespace

class OptionsWheel : public OptionsDialogTest
{
protected:
    // Every page and control enabled: the Lync page, a binding shown, both
    // actions on.
    OptionsWheel()
    {
        lyncLoaded = true;
        storeAll(everySetting().front());
        // The digits enabled: 7 of 0 to 15, a notch could step either way.
        store("EnabledLD", true);
        // A laptop's screen: at 120 dpi the Parameters page scrolls.
        screenArea = QRect(0, 0, 1366, 768);
    }

    QtOptions& openShown()
    {
        open();
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        return *dialog;
    }

    QPushButton* apply() const { return widget<QDialogButtonBox>("buttonBox")->button(QDialogButtonBox::Apply); }
    QScrollBar* pageBar() const { return widget<QScrollArea>("pageScrollArea")->verticalScrollBar(); }

    static int dpi() { return static_cast<int>(QGuiApplication::primaryScreen()->logicalDotsPerInch()); }
};

// On each page, scrolled to each position, a notch each way at the centre of
// every combo box and spin box changes no value and no text and leaves Apply
// disabled, in the smallest and the largest common desktop face (the pages
// scroll least and most).
TEST_F(OptionsWheel, AWheelOverAControlWithoutFocusChangesNothing)
{
    bool scrolled = false;
    const DesktopFont::Face faces[] = {{"DejaVu Sans", 9}, {"Noto Sans", 10}};
    for (const auto& face : faces) {
        const DesktopFont desktop(QFont(QString::fromLatin1(face.family), face.points));
        const std::string where =
            std::string(face.family) + " " + std::to_string(face.points) + " pt at " + std::to_string(dpi()) + " dpi";
        SCOPED_TRACE(where);
        openShown();
        // The dialog opens with its focus on no such control.
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        for (QWidget* control : valueControls(*dialog))
            EXPECT_FALSE(control->hasFocus()) << control->objectName().toStdString();
        const auto opened = shownValues(*dialog);
        ASSERT_FALSE(apply()->isEnabled());
        auto* list = widget<QListWidget>("listWidget");
        QScrollBar* bar = pageBar();
        std::map<QWidget*, int> reached;
        for (int page = 0; page < list->count(); ++page) {
            list->setCurrentRow(page);
            settle();
            scrolled = scrolled || bar->maximum() > 0;
            // Every position the wheel stops at from the top, and the end.
            const int notch = QApplication::wheelScrollLines() * bar->singleStep();
            std::vector<int> positions;
            for (int position = 0; position < bar->maximum(); position += notch)
                positions.push_back(position);
            positions.push_back(bar->maximum());
            for (const int position : positions) {
                for (QWidget* control : valueControls(*widget<QStackedWidget>("stackedWidget")->currentWidget())) {
                    reached.emplace(control, 0);
                    for (const int notches : {1, -1}) {
                        bar->setValue(position);
                        settle();
                        QPoint centre;
                        if (!centreInSight(control, *dialog, &centre))
                            continue;
                        wheelNotches(dialog.get(), centre, notches);
                        settle();
                        ++reached[control];
                        const std::string changed = changes(opened, shownValues(*dialog));
                        EXPECT_EQ(changed, "")
                            << "page " << page << " at " << position << ", a notch " << (notches > 0 ? "up" : "down")
                            << " over " << control->objectName().toStdString();
                        EXPECT_FALSE(apply()->isEnabled());
                        if (!changed.empty() || apply()->isEnabled())
                            return;
                    }
                }
            }
        }
        // The start and end action's kind and arguments and the digits were
        // all under the pointer.
        EXPECT_EQ(reached.size(), 5U);
        for (const auto& [control, notches] : reached)
            EXPECT_GT(notches, 0) << control->objectName().toStdString();
        dialog.reset();
    }
    if (dpi() >= 120) {
        EXPECT_TRUE(scrolled);
    }
}

// Over a control without focus the wheel scrolls the page it lies in, both
// ways, as it does over the page's labels.
TEST_F(OptionsWheel, AWheelOverAControlWithoutFocusScrollsThePage)
{
    // At 96 dpi the page fits a laptop's screen: a lower one makes it scroll.
    if (dpi() < 120)
        screenArea = QRect(0, 0, 1366, 560);
    const DesktopFont desktop(QFont(QStringLiteral("Noto Sans"), 10));
    openShown();
    widget<QListWidget>("listWidget")->setCurrentRow(2);
    settle();
    QScrollBar* bar = pageBar();
    ASSERT_GT(bar->maximum(), 0);
    const auto opened = shownValues(*dialog);
    for (const char* name : {"comboApp", "comboParams", "comboEndApp", "comboEndParams", "spinBoxDigits"}) {
        SCOPED_TRACE(name);
        auto* control = widget<QWidget>(name);
        // Down from where the control shows at the top of the page's room,
        // then back up.
        for (const int notches : {-1, 1}) {
            text_fit::scrollTo(control, control->rect());
            bar->setValue(notches < 0 ? std::min(bar->value(), bar->maximum() - 1) : std::max(bar->value(), 1));
            settle();
            QPoint centre;
            ASSERT_TRUE(centreInSight(control, *dialog, &centre));
            const int before = bar->value();
            wheelNotches(dialog.get(), centre, notches);
            settle();
            if (notches < 0) {
                EXPECT_GT(bar->value(), before);
            } else {
                EXPECT_LT(bar->value(), before);
            }
        }
    }
    EXPECT_EQ(changes(opened, shownValues(*dialog)), "");
    EXPECT_FALSE(apply()->isEnabled());
}

// The user's own choice still takes the wheel: the action's kind reached
// with Tab, the digits clicked into.
TEST_F(OptionsWheel, AControlTheUserChoseTakesTheWheel)
{
    openShown();
    widget<QListWidget>("listWidget")->setCurrentRow(2);
    settle();
    auto* kind = widget<QComboBox>("comboApp");
    widget<QWidget>("checkPrompt")->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(kind->hasFocus());
    text_fit::scrollTo(kind, kind->rect());
    settle();
    QPoint centre;
    ASSERT_TRUE(centreInSight(kind, *dialog, &centre));
    wheelNotches(dialog.get(), centre, 1);
    // Application became Url: the program's path and command line go.
    EXPECT_EQ(kind->currentIndex(), 0);
    EXPECT_EQ(widget<QLineEdit>("editAppPath")->text(), "");
    EXPECT_TRUE(apply()->isEnabled());

    auto* digits = widget<QSpinBox>("spinBoxDigits");
    text_fit::scrollTo(digits, digits->rect());
    settle();
    ASSERT_TRUE(centreInSight(digits, *dialog, &centre));
    // Clicked into its text, left of the arrows: the value stays.
    auto* digitsText = digits->findChild<QLineEdit*>();
    ASSERT_NE(digitsText, nullptr);
    QTest::mouseClick(digitsText, Qt::LeftButton, Qt::NoModifier, QPoint(2, digitsText->height() / 2));
    ASSERT_TRUE(digits->hasFocus());
    ASSERT_EQ(digits->value(), 7);
    wheelNotches(dialog.get(), centre, 1);
    EXPECT_EQ(digits->value(), 8);
}

// The dialogs the options open guard their boxes the same way: over the
// presence mapping's boxes a wheel changes no choice, and over the call data
// editor's a long table scrolls instead of a field's type changing.
TEST_F(OptionsWheel, TheSubDialogsBoxesTakeTheWheelOnlyWhenChosen)
{
    openShown();
    dialog->showPresenceDlg();
    QtPresenceMapping* mapping = dialog->presenceMappingDialog();
    ASSERT_NE(mapping, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mapping));
    const auto mapped = shownValues(*mapping);
    const std::vector<QWidget*> mappingBoxes = valueControls(*mapping);
    EXPECT_EQ(mappingBoxes.size(), 16U);
    for (QWidget* box : mappingBoxes)
        for (const int notches : {1, -1}) {
            QPoint centre;
            ASSERT_TRUE(centreInSight(box, *mapping, &centre));
            wheelNotches(mapping, centre, notches);
        }
    EXPECT_EQ(changes(mapped, shownValues(*mapping)), "");

    QString fields;
    for (int i = 0; i < 40; ++i)
        fields += QStringLiteral("Name=Field%1:Type=1:Value=v:Action=1;").arg(i);
    store("CadData", fields);
    dialog.reset();
    openShown();
    dialog->showCad();
    QtCad* cad = dialog->cadEditor();
    ASSERT_NE(cad, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(cad));
    auto* table = cad->findChild<QTableWidget*>();
    ASSERT_NE(table, nullptr);
    QScrollBar* rows = table->verticalScrollBar();
    ASSERT_GT(rows->maximum(), 0);
    const auto shown = shownValues(*cad);
    auto* type = qobject_cast<QComboBox*>(table->cellWidget(0, 1));
    ASSERT_NE(type, nullptr);
    QPoint centre;
    ASSERT_TRUE(centreInSight(type, *cad, &centre));
    wheelNotches(cad, centre, -1);
    settle();
    EXPECT_GT(rows->value(), 0);
    EXPECT_EQ(changes(shown, shownValues(*cad)), "");
    // A row added later is guarded as well.
    cad->addRow();
    auto* added = qobject_cast<QComboBox*>(table->cellWidget(table->rowCount() - 1, 1));
    ASSERT_NE(added, nullptr);
    table->scrollToBottom();
    settle();
    ASSERT_TRUE(centreInSight(added, *cad, &centre));
    const int before = rows->value();
    wheelNotches(cad, centre, 1);
    settle();
    EXPECT_EQ(added->currentIndex(), 0);
    EXPECT_LT(rows->value(), before);
}

// The same at 96 and 120 dots per inch, each in a process of its own.
class OptionsWheelAtResolution : public testing::TestWithParam<std::tuple<std::string, int>>
{
};

TEST_P(OptionsWheelAtResolution, Passes)
{
    EXPECT_TRUE(passesAtResolution(std::get<0>(GetParam()).c_str(), std::get<1>(GetParam())));
}

INSTANTIATE_TEST_SUITE_P(Dpi, OptionsWheelAtResolution,
                         testing::Combine(testing::Values("OptionsWheel.AWheelOverAControlWithoutFocusChangesNothing",
                                                          "OptionsWheel.AWheelOverAControlWithoutFocusScrollsThePage"),
                                          testing::Values(96, 120)),
                         [](const testing::TestParamInfo<std::tuple<std::string, int>>& run) {
                             const std::string& test = std::get<0>(run.param);
                             return test.substr(test.find('.') + 1) + "At" + std::to_string(std::get<1>(run.param));
                         });

/*
 * Builds the options form on a bare dialog, without a controller or settings behind it, and holds
 * it to its names, texts, starting state, size and one shortcut. Each test makes a Form, whose
 * constructor runs setupUi(), and then reads the widgets by object name or through the form's
 * members. Sizes depend on the application font in force when the form is set up or fitted, so the
 * size test puts its font in place before it builds the form it measures. The shortcut test also
 * needs a shown, active window.
 */
#include "ui/Ui_Options.h"

#include "options/OptionsTestSupport.h"
#include "support/QtPrinters.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>
#include <QTest>

#include <memory>

namespace {

// setupUi() makes the widgets children of the dialog, which deletes them; the form holds plain
// pointers to them. Both live together here so that those pointers stay valid for a whole test.
struct Form
{
    Form() { form.setupUi(&dialog); }
    QDialog dialog;
    Ui_Options form;
};

// One text for each kind of control, so that a single table can describe them all. Push buttons,
// check boxes and radio buttons go through QAbstractButton. A combo box gives its items joined by
// a bar: "Url" and "Application" become "Url|Application", so their order is checked too.
QString textOf(const QWidget* widget)
{
    if (auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (auto* group = qobject_cast<const QGroupBox*>(widget))
        return group->title();
    if (auto* edit = qobject_cast<const QLineEdit*>(widget))
        return edit->text();
    if (auto* combo = qobject_cast<const QComboBox*>(widget)) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items.join('|');
    }
    return QString();
}

} // namespace

// Object names are read by the configuration file's locks: each control, its class and its text.
TEST(OptionsFormTest, EveryControlHasItsNameClassAndText)
{
    Form f;
    const struct
    {
        const char* name;
        const char* className;
        const char* text;
    } controls[] = {
        {"groupBox_2", "QGroupBox", "Application settings"},
        {"loginCheck", "QCheckBox", "&Auto login on startup"},
        {"reconnectCheck", "QCheckBox", "Automatically reconnect on connection loss"},
        {"launchCheck", "QCheckBox", "Launch at startup"},
        {"presenceCheck", "QCheckBox", "Set presence to 'Not Available'"},
        {"groupBox_5", "QGroupBox", "Bind settings"},
        {"radioCurrent", "QRadioButton", "Use Current"},
        {"radioDevice", "QRadioButton", "Device ID"},
        {"radioNumber", "QRadioButton", "External number"},
        {"editBind", "QLineEdit", ""},
        {"groupBox", "QGroupBox", "VELK credentials - Disconnected"},
        {"labelLogin_2", "QLabel", "Login:"},
        {"LabelPassword_2", "QLabel", "Password:"},
        {"labelURL_2", "QLabel", "URL:"},
        {"editVelkLogin", "QLineEdit", ""},
        {"editVelkPassword", "QLineEdit", ""},
        {"editVelkUrl", "QLineEdit", ""},
        {"checkAd", "QCheckBox", "Use Windows session credentials"},
        {"btnLogin", "QPushButton", "Login"},
        {"groupBox_8", "QGroupBox", "CRM credentials"},
        {"labelLogin_3", "QLabel", "Login:"},
        {"LabelPassword_3", "QLabel", "Password:"},
        {"editCrmLogin", "QLineEdit", ""},
        {"editCrmPassword", "QLineEdit", ""},
        {"groupAction", "QGroupBox", "Execute action"},
        {"radioOnAppearance", "QRadioButton", "On ringing"},
        {"radioOnAnswer", "QRadioButton", "When answered"},
        {"checkPrompt", "QCheckBox", "Prompt before execution"},
        {"groupAction_2", "QGroupBox", "Action"},
        {"comboApp", "QComboBox", "Url|Application"},
        {"editAppPath", "QLineEdit", ""},
        {"labelParam", "QLabel", "Command Line:"},
        {"editCmdLine", "QLineEdit", ""},
        {"label_3", "QLabel", "Arguments:"},
        {"comboParams", "QComboBox",
         "Global Call ID|Caller Number|Caller Name|Called Number|Crm Username|Crm Password"},
        {"btnAdd", "QPushButton", "Add"},
        {"btnCad", "QPushButton", "Setup CAD"},
        {"groupEndCall", "QGroupBox", "End call notification"},
        {"comboEndApp", "QComboBox", "Url|Application"},
        {"editEndAppPath", "QLineEdit", ""},
        {"labelEndParam", "QLabel", "Command Line:"},
        {"editEndCmdLine", "QLineEdit", ""},
        {"label_4", "QLabel", "Arguments:"},
        {"comboEndParams", "QComboBox", "Call Id|Call Duration"},
        {"btnEndAdd", "QPushButton", "Add"},
        {"groupBox_3", "QGroupBox", "Do not perform action if"},
        {"checkEmpty", "QCheckBox", "Caller Number is empty"},
        {"checkPattern", "QCheckBox", "Caller Number matches pattern"},
        {"editPattern", "QLineEdit", "XXXX"},
        {"groupDigits", "QGroupBox", "Select the number of phone digits (last) to pass"},
        {"spinBoxDigits", "QSpinBox", ""},
        {"checkIgnoreInb", "QCheckBox", "Ignore inbound"},
        {"checkIgnoreOutb", "QCheckBox", "Ignore outbound"},
        {"groupBox_7", "QGroupBox", "Presence mapping"},
        {"label", "QLabel", "Please setup mapping between Lync and VELK."},
        {"btnChange", "QPushButton", "Change"},
        {"listWidget", "QListWidget", ""},
        {"pageScrollArea", "QScrollArea", ""},
        {"stackedWidget", "QStackedWidget", ""},
        {"buttonBox", "QDialogButtonBox", ""},
    };
    // The second run sees the form after retranslateUi() was called once more: texts must be
    // replaced, not added. Were the combo items appended, comboApp would then read
    // "Url|Application|Url|Application". The call at the loop's end also follows the second run,
    // so the checks after the loop see the form translated again.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "after setupUi" : "after a second retranslateUi");
        for (const auto& c : controls) {
            // Exactly one match: a second widget of the same name would make a lookup by name
            // ambiguous. ASSERT, because found[0] is read next.
            const QList<QWidget*> found = f.dialog.findChildren<QWidget*>(c.name);
            ASSERT_EQ(found.size(), 1) << c.name;
            EXPECT_STREQ(found[0]->metaObject()->className(), c.className) << c.name;
            EXPECT_EQ(textOf(found[0]), c.text) << c.name;
        }
        f.form.retranslateUi(&f.dialog);
    }
    EXPECT_EQ(f.dialog.objectName(), "Options");
    EXPECT_EQ(f.dialog.findChildren<QObject*>("PresenceMapping").size(), 0);
    const QStringList pages{"General", "Credentials", "Parameters", "Lync"};
    ASSERT_EQ(f.form.listWidget->count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(f.form.listWidget->item(i)->text(), pages[i]);
    EXPECT_EQ(f.form.presenceCheck->toolTip(), "Applied only after relogin.");
}

TEST(OptionsFormTest, InitialStateAndFixedSize)
{
    // A name given before setupUi() is kept; the unnamed dialog of the test above got "Options"
    // instead.
    QDialog named;
    named.setObjectName("Mine");
    Ui_Options other;
    other.setupUi(&named);
    EXPECT_EQ(named.objectName(), "Mine");

    // A face small enough for the design; a larger one gets the room its
    // texts need, and the size stays fixed either way.
    QFont small(QStringLiteral("DejaVu Sans"));
    // In pixels rather than points, so the text sizes do not change with the screen's resolution.
    small.setPixelSize(11);
    const DesktopFont desktop(small);
    Form f;
    // Equal minimum, maximum and actual size is what makes the dialog fixed; each change of size
    // has to move all three.
    EXPECT_EQ(f.dialog.minimumSize(), QSize(566, 635));
    EXPECT_EQ(f.dialog.maximumSize(), QSize(566, 635));
    EXPECT_EQ(f.dialog.size(), QSize(566, 635));
    {
        QFont large(QStringLiteral("DejaVu Sans"));
        large.setPixelSize(18);
        // The larger face is meant for this block alone: the fits of f after it need the small one
        // back to reach 566x635 again.
        const DesktopFont larger(large);
        Form grown;
        EXPECT_GT(grown.dialog.width(), 566);
        EXPECT_GT(grown.dialog.height(), 635);
        EXPECT_EQ(grown.dialog.minimumSize(), grown.dialog.size());
        EXPECT_EQ(grown.dialog.maximumSize(), grown.dialog.size());
    }
    // A room lower than the dialog: as high as the room, the pages scroll
    // beside their whole width; back to the whole dialog in a higher room.
    f.form.fitToText(&f.dialog, QSize(1366, 400));
    EXPECT_EQ(f.dialog.height(), 400);
    EXPECT_EQ(f.dialog.maximumSize(), f.dialog.size());
    // The area keeps room for the pages and the vertical scroll bar side by side, so the bar takes
    // nothing from the pages' width and no sideways scrolling is needed.
    EXPECT_GE(f.form.pageScrollArea->minimumWidth(),
              f.form.stackedWidget->minimumWidth() +
                  f.dialog.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, f.form.pageScrollArea));
    // The limit itself: a room of just 635 holds the whole dialog. It also shows that the squeeze
    // to 400 leaves nothing behind in the sizes.
    f.form.fitToText(&f.dialog, QSize(1366, 635));
    EXPECT_EQ(f.dialog.size(), QSize(566, 635));
    EXPECT_EQ(f.dialog.maximumSize(), QSize(566, 635));
    const Ui_Options& u = f.form;
    for (QAbstractButton* on :
         {static_cast<QAbstractButton*>(u.presenceCheck), static_cast<QAbstractButton*>(u.radioCurrent),
          static_cast<QAbstractButton*>(u.radioOnAppearance), static_cast<QAbstractButton*>(u.checkIgnoreOutb)})
        EXPECT_TRUE(on->isChecked()) << on->objectName().toStdString();
    EXPECT_FALSE(u.loginCheck->isChecked());
    EXPECT_FALSE(u.groupEndCall->isChecked());
    EXPECT_FALSE(u.groupDigits->isChecked());
    // isEnabled() also counts the parents, and an unchecked checkable group box disables its
    // children.
    EXPECT_FALSE(u.spinBoxDigits->isEnabled());
    EXPECT_FALSE(u.comboEndApp->isEnabled());
    EXPECT_FALSE(u.editPattern->isEnabled());
    EXPECT_EQ(u.spinBoxDigits->value(), 10);
    EXPECT_EQ(u.spinBoxDigits->maximum(), 15);
    EXPECT_EQ(u.spinBoxDigits->minimum(), 0);
    EXPECT_EQ(u.editVelkPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(u.editCrmPassword->echoMode(), QLineEdit::Password);
    // The stack starts on its third page while the list has no row chosen, so whoever uses the
    // form must pick a row to bring the two in step.
    EXPECT_EQ(u.stackedWidget->currentIndex(), 2);
    EXPECT_EQ(u.stackedWidget->widget(3), u.page_4);
    EXPECT_EQ(u.listWidget->currentRow(), -1);
    // The call-action block, enabled and disabled as one by the dialog.
    QStringList block;
    // Spacers and nested layouts have no widget and are passed over; the order of the widgets
    // counts.
    for (int i = 0; i < u.verticalLayoutInb->count(); ++i)
        if (QWidget* w = u.verticalLayoutInb->itemAt(i)->widget())
            block << w->objectName();
    EXPECT_EQ(block, (QStringList{"groupAction", "checkPrompt", "groupAction_2", "groupEndCall", "groupBox_3",
                                  "groupDigits"}));
}

// The form's own shortcut on the auto-login box is Alt+R, which replaces its mnemonic.
TEST(OptionsFormTest, AltRTogglesAutoLogin)
{
    Form f;
    f.dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.dialog));
    // A button's shortcut works while the button shows: the General page.
    f.form.stackedWidget->setCurrentIndex(0);
    // With the focus elsewhere, the key can reach the box through its shortcut alone.
    f.form.listWidget->setFocus();
    ASSERT_TRUE(f.form.loginCheck->isVisible());
    ASSERT_EQ(QApplication::activeWindow(), &f.dialog);
    QTest::keyClick(f.dialog.windowHandle(), Qt::Key_R, Qt::AltModifier);
    // A shortcut clicks the button with a short animation.
    EXPECT_TRUE(waitUntil([&] { return f.form.loginCheck->isChecked(); }));
    // The button has one shortcut: Alt+R took the place of the text's Alt+A.
    EXPECT_EQ(f.form.loginCheck->shortcut(), QKeySequence("Alt+R"));
}

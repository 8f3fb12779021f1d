/*
 * Drives the options dialog through its controls and signals and compares what it shows, saves and
 * emits with the settings store. A test usually stores its settings first and then calls open(),
 * which builds the dialog from them; accept() saves, while reject() loads the saved values back.
 * Fixture state such as admin, lyncLoaded and reader is set before open(), because the dialog is
 * built from it. Tests with a table of cases run one body per row and drop the dialog between
 * rows, so that no row sees the controls of the one before.
 */
#include "app/core/CadDefinition.h"
#include "platform/AutoStart.h"
#include "platform/ModulePath.h"
#include "Shared/Util/WinUtilities.h"
#include "ui/QtCad.h"
#include "ui/QtPresenceMapping.h"

#include "options/OptionsTestSupport.h"
#include "support/AppLogRecorder.h"
#include "support/DefaultPresenceMappings.h"
#include "support/FileContents.h"
#include "support/QtPrinters.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>

#include <functional>
#include <set>
#include <string>

using namespace options_test;

namespace {

// Which property of a control shows its setting.
const char* shownProperty(const QObject* control)
{
    // Buttons and checkable group boxes share one property name, so a test table can hold a plain
    // true or false for a check box, a radio button or a group.
    if (qobject_cast<const QAbstractButton*>(control) || qobject_cast<const QGroupBox*>(control))
        return "checked";
    // A line edit is compared by its text, so a number typed into one, such as the bind value 201,
    // appears in the tables as a string.
    if (qobject_cast<const QLineEdit*>(control))
        return "text";
    // A combo box is compared by its index and not its text, because the settings store the
    // action's kind as a number: 0 for a URL, 1 for an application.
    if (qobject_cast<const QComboBox*>(control))
        return "currentIndex";
    // What is left is taken for a spin box. A control without a "value" property would read as an
    // invalid QVariant here, and setting it would return false, so a wrong name in a table fails
    // the test instead of passing unseen.
    return "value";
}

} // namespace

// Every setting the dialog shows: stored, shown, edited through its control, saved by OK.
TEST_F(OptionsDialogTest, EverySettingRoundTripsThroughItsControl)
{
    // A row is read from left to right: stored goes into the settings, shown must appear in
    // control, edit is then put into the control and saved must be in the store after OK.
    // LastDigits, for example, is stored as 7, shows 7, is set to 12 and must be saved as 12.
    const struct
    {
        const char* key;
        const char* control;
        QVariant stored;
        QVariant shown;
        // The two start moments need another control here: Qt does not let the checked radio
        // button of an exclusive group be unchecked directly, so OnAnswer goes to false by
        // checking radioOnAppearance.
        const char* editedControl; // null: the same control
        QVariant edit;
        // Kept apart from edit because the two can differ: for the radio buttons the edit is true
        // on the other button while the row's own key must become false.
        QVariant saved;
    } cases[] = {
        {"AutoLogin", "loginCheck", false, false, nullptr, true, true},
        {"AutoReconnect", "reconnectCheck", false, false, nullptr, true, true},
        {"AutoLaunch", "launchCheck", true, true, nullptr, false, false},
        {"PresenceSetting", "presenceCheck", false, false, nullptr, true, true},
        {"BindValue", "editBind", "201", "201", nullptr, "305", "305"},
        {"VelkLogin", "editVelkLogin", "alice", "alice", nullptr, "bob", "bob"},
        {"VelkPassword", "editVelkPassword", "s3cr=t", "s3cr=t", nullptr, "n3w", "n3w"},
        {"VelkUrl", "editVelkUrl", "pbx.example.com", "pbx.example.com", nullptr, "10.0.0.1", "10.0.0.1"},
        {"AdAuth", "checkAd", true, true, nullptr, false, false},
        {"CrmLogin", "editCrmLogin", "crm-user", "crm-user", nullptr, "crm2", "crm2"},
        {"CrmPassword", "editCrmPassword", "crm-pw", "crm-pw", nullptr, "", ""},
        {"Inbound", "checkIgnoreInb", true, true, nullptr, false, false},
        {"Outbound", "checkIgnoreOutb", true, true, nullptr, false, false},
        {"OnAnswer", "radioOnAnswer", true, true, "radioOnAppearance", true, false},
        {"OnAppearance", "radioOnAppearance", true, true, "radioOnAnswer", true, false},
        {"Prompt", "checkPrompt", true, true, nullptr, false, false},
        {"AppUsed", "comboApp", 1, 1, nullptr, 0, 0},
        {"AppPathSetting", "editAppPath", "/usr/bin/crm", "/usr/bin/crm", nullptr, "/opt/crm", "/opt/crm"},
        {"CmdLineSetting", "editCmdLine", "-n %CallerNumber%", "-n %CallerNumber%", nullptr, "-x", "-x"},
        {"EnabledEnd", "groupEndCall", true, true, nullptr, false, false},
        {"AppUsedEnd", "comboEndApp", 1, 1, nullptr, 0, 0},
        {"AppPathEndSetting", "editEndAppPath", "http://crm/end", "http://crm/end", nullptr, "http://x", "http://x"},
        {"CmdLineEndSetting", "editEndCmdLine", "?id=%CallId%", "?id=%CallId%", nullptr, "?d=%CallDuration%",
         "?d=%CallDuration%"},
        {"EnabledLD", "groupDigits", true, true, nullptr, false, false},
        {"LastDigits", "spinBoxDigits", 7, 7, nullptr, 12, 12},
        {"CallerIdEmpty", "checkEmpty", true, true, nullptr, false, false},
        {"CallerIdMatch", "checkPattern", true, true, nullptr, false, false},
        {"CallerIdPattern", "editPattern", "^0", "^0", nullptr, "^9", "^9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // The store is emptied for each row, so a value saved by the row before cannot make this
        // one pass.
        QtUtil::CreateSettings(QSettings::UserScope)->clear();
        store(c.key, c.stored);
        open();
        QWidget* control = widget<QWidget>(c.control);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->property(shownProperty(control)), c.shown);

        QWidget* edited = c.editedControl ? widget<QWidget>(c.editedControl) : control;
        ASSERT_NE(edited, nullptr);
        // setProperty returns false for a property the control does not declare, so the assertion
        // also catches a row whose control is of the wrong kind.
        ASSERT_TRUE(edited->setProperty(shownProperty(edited), c.edit));
        dialog->accept();
        EXPECT_EQ(stored(c.key), c.saved);
        // The dialog is dropped before the next row clears the store, so the next open() starts
        // from that row's settings alone.
        dialog.reset();
    }
}

// OK without a change writes every key the dialog shows as it was: the
// settings file is the same byte for byte, and no rebinding is asked.
TEST_F(OptionsDialogTest, OkWithoutAChangeWritesEveryKeyUnchanged)
{
    // Collects, over all the sets, the keys that were stored at least once with a value other than
    // their default. A load that ignored a key would show the default and write it back; with
    // LastDigits stored as 10, its default, that mistake would go unnoticed.
    std::set<std::string> awayFromDefault;
    for (const SettingsSet& set : everySetting()) {
        SCOPED_TRACE(set.name);
        QtUtil::CreateSettings(QSettings::UserScope)->clear();
        storeAll(set);
        std::set<std::string> keys;
        for (const auto& [key, value] : set.values) {
            keys.insert(key);
            // A default value is not counted, since it proves nothing about the load. One set with
            // another value is enough for a key, so a set may keep some keys at their defaults.
            if (stored(key) != SettingsKeys::find(key)->shownWhenAbsent)
                awayFromDefault.insert(key);
        }
        const QString file = QtUtil::CreateSettings(QSettings::UserScope)->fileName();
        const QByteArray before = fileContents(file);
        // Two empty reads would compare equal below, so the file must have content before the
        // dialog touches it.
        ASSERT_FALSE(before.isEmpty());

        open();
        // The spy is attached after open(), so it counts what OK asks for and not what loading the
        // settings might emit.
        QSignalSpy rebinds(dialog.get(), &QtOptions::rebind);
        dialog->accept();
        dialog.reset();

        // Comparing bytes is stricter than comparing values: a key added, dropped or written as
        // another type changes the file even where the value reads back the same.
        EXPECT_EQ(fileContents(file), before);
        EXPECT_EQ(rebinds.count(), 0);
        for (const auto& [key, value] : set.values)
            EXPECT_EQ(stored(key), value) << key;
        // The set holds every key the dialog shows.
        for (const SettingsKeys::Key& key : SettingsKeys::all())
            EXPECT_EQ(keys.count(key.name), key.shownWhenAbsent.isValid() ? 1U : 0U) << key.name;
    }
    // Runs after all the sets, because one set alone may leave a key at its default. A key with no
    // valid shownWhenAbsent is not shown by the dialog and is passed over.
    for (const SettingsKeys::Key& key : SettingsKeys::all()) {
        if (key.shownWhenAbsent.isValid()) {
            EXPECT_EQ(awayFromDefault.count(key.name), 1U) << key.name << " keeps its default in every set";
        }
    }
}

// Stored values the dialog must show in its own way, and how OK writes them back.
TEST_F(OptionsDialogTest, OddStoredValuesAreShownAndSavedSoundly)
{
    // No control is edited in these cases: whatever OK saves comes from how the load understood
    // the stored values. A list may be empty, and saved names just the keys worth checking.
    const struct
    {
        const char* name;
        // Pairs put into the emptied store before the dialog opens. LastDigits 20, for example, is
        // cut to the top of the spin box's range, so 15 shows and 15 is saved. LastDigits 0 counts
        // as not set: the digits group is switched on with 10, even though EnabledLD was stored as
        // false.
        std::vector<std::pair<const char*, QVariant>> stored;
        // The bind type is matched with its exact case, so "Device" shows as the current device,
        // while "device" selects radioDevice.
        std::vector<std::pair<const char*, QVariant>> shown; // control, shown value
        // The presence mappings show why both keys are checked: with neither stored, both defaults
        // are written, but with one stored the other is saved as empty text and gets no default.
        std::vector<std::pair<const char*, QVariant>> saved;
    } cases[] = {
        {"empty store",
         {},
         {{"loginCheck", true},
          {"reconnectCheck", true},
          {"presenceCheck", true},
          {"launchCheck", false},
          {"radioCurrent", true},
          {"radioOnAppearance", true},
          {"comboApp", 0},
          {"comboEndApp", 0},
          {"groupEndCall", false},
          {"groupDigits", true},
          {"spinBoxDigits", 10},
          {"checkAd", false}},
         {{"AutoLogin", true},
          {"AutoReconnect", true},
          {"EnabledLD", true},
          {"LastDigits", 10},
          {"BindType", ""},
          {"OnAppearance", true},
          {"PresenceLyncToVelk", DefaultLyncToVelk},
          {"PresenceVelktoLync", DefaultVelkToLync}}},
        {"AutoLogin holding the empty text", {{"AutoLogin", ""}}, {{"loginCheck", true}}, {{"AutoLogin", true}}},
        {"LastDigits 0 with EnabledLD false",
         {{"LastDigits", 0}, {"EnabledLD", false}},
         {{"groupDigits", true}, {"spinBoxDigits", 10}},
         {{"EnabledLD", true}, {"LastDigits", 10}}},
        {"LastDigits above the range", {{"LastDigits", 20}}, {{"spinBoxDigits", 15}}, {{"LastDigits", 15}}},
        {"AppUsed 2 and AppUsedEnd -1 are URLs",
         {{"AppUsed", 2}, {"AppUsedEnd", -1}},
         {{"comboApp", 0}, {"comboEndApp", 0}},
         {{"AppUsed", 0}, {"AppUsedEnd", 0}}},
        {"bind type with another case",
         {{"BindType", "Device"}, {"BindValue", ""}},
         {{"radioCurrent", true}, {"radioDevice", false}},
         {{"BindType", ""}}},
        {"bind device",
         {{"BindType", "device"}, {"BindValue", "201"}},
         {{"radioDevice", true}},
         {{"BindType", "device"}}},
        {"bind address",
         {{"BindType", "address"}, {"BindValue", "0049"}},
         {{"radioNumber", true}},
         {{"BindType", "address"}}},
        {"both start moments set",
         {{"OnAnswer", true}, {"OnAppearance", true}},
         {{"radioOnAppearance", true}, {"radioOnAnswer", false}},
         {{"OnAnswer", false}, {"OnAppearance", true}}},
        {"one presence mapping set",
         {{"PresenceLyncToVelk", "3500|Free|0=Available;"}},
         {},
         {{"PresenceLyncToVelk", "3500|Free|0=Available;"}, {"PresenceVelktoLync", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QtUtil::CreateSettings(QSettings::UserScope)->clear();
        for (const auto& [key, value] : c.stored)
            store(key, value);
        open();
        for (const auto& [name, value] : c.shown) {
            QWidget* control = widget<QWidget>(name);
            ASSERT_NE(control, nullptr);
            // The name is added to the message because one case checks up to twelve controls, and
            // the trace gives the case alone.
            EXPECT_EQ(control->property(shownProperty(control)), value) << name;
        }
        dialog->accept();
        for (const auto& [key, value] : c.saved)
            EXPECT_EQ(stored(key), value) << key;
        dialog.reset();
    }
}

// A stored bind type that matches none of the known ones must leave a line in the log as well as
// fall back to the current device, so that a support log explains the changed binding.
TEST_F(OptionsDialogTest, AnUnknownBindTypeIsLogged)
{
    // Has to exist before open(), since the line is written while the dialog loads its settings.
    AppLogRecorder log;
    store("BindType", "Device");
    open();
    EXPECT_TRUE(log.contains("The bind type is not found"));
}

// With the Windows credentials on, the two fields show the Windows user and an empty password, but
// the stored pair must survive Cancel and OK. The test follows one dialog through opening, Cancel,
// OK and unchecking the box.
TEST_F(OptionsDialogTest, WindowsCredentialsKeepTheStoredPair)
{
    store("VelkLogin", "alice");
    store("VelkPassword", "pw");
    store("AdAuth", true);
    open();
    auto* login = widget<QLineEdit>("editVelkLogin");
    auto* password = widget<QLineEdit>("editVelkPassword");
    // Both fields are disabled while the box is checked, so the user cannot type a login that OK
    // would not save.
    EXPECT_FALSE(login->isEnabled());
    EXPECT_FALSE(password->isEnabled());
    EXPECT_TRUE(password->text().isEmpty());
    EXPECT_EQ(login->text(), QString::fromStdWString(WinUtil::GetUserNameW()));
    // Cancel shows the saved settings again, the box unchanged.
    dialog->reject();
    EXPECT_EQ(login->text(), QString::fromStdWString(WinUtil::GetUserNameW()));
    EXPECT_TRUE(password->text().isEmpty());
    EXPECT_FALSE(login->isEnabled());
    // Changed behind the open dialog, so that the check below proves OK wrote the address in the
    // same pass in which it left the login and password alone.
    store("VelkUrl", "old");
    widget<QLineEdit>("editVelkUrl")->setText("new-url");
    dialog->accept();
    // Had OK saved the fields as shown, the login would now be the Windows user name and the
    // password empty.
    EXPECT_EQ(stored("VelkLogin"), "alice");
    EXPECT_EQ(stored("VelkPassword"), "pw");
    EXPECT_EQ(stored("VelkUrl"), "new-url");
    EXPECT_EQ(stored("AdAuth"), true);

    // Unchecking brings back the stored pair, not what the fields held.
    widget<QCheckBox>("checkAd")->setChecked(false);
    // The pair is read from the settings at this moment; the fields held the Windows user name and
    // no password until now.
    EXPECT_EQ(login->text(), "alice");
    EXPECT_EQ(password->text(), "pw");
    EXPECT_TRUE(login->isEnabled());
}

// Follows one edit at a time through Apply, Cancel and OK, checking the store and the two buttons
// after each step. The dialog object stays usable after reject() and accept(), so a single
// instance serves the whole test.
TEST_F(OptionsDialogTest, ApplyOkAndCancel)
{
    // Set before open(), because the Export button is created just for an administrator; without
    // it exportButtonWidget() returns null.
    admin = true;
    store("CrmLogin", "saved");
    open();
    QPushButton* apply = dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Apply);
    QPushButton* exportButton = dialog->exportButtonWidget();
    ASSERT_NE(exportButton, nullptr);
    EXPECT_FALSE(apply->isEnabled());
    // Export and Apply are enabled in turn: the export writes saved settings, so it is offered
    // while there is no unsaved edit.
    EXPECT_TRUE(exportButton->isEnabled());

    auto* crm = widget<QLineEdit>("editCrmLogin");
    crm->setText("applied");
    EXPECT_TRUE(apply->isEnabled());
    EXPECT_FALSE(exportButton->isEnabled());
    // Typing must not reach the store: the old value stays until Apply is clicked.
    EXPECT_EQ(stored("CrmLogin"), "saved");
    QTest::mouseClick(apply, Qt::LeftButton);
    EXPECT_EQ(stored("CrmLogin"), "applied");
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_TRUE(exportButton->isEnabled());

    // Cancel drops the edit: nothing is saved and the saved value shows again.
    crm->setText("abandoned");
    widget<QCheckBox>("checkPrompt")->setChecked(true);
    dialog->reject();
    EXPECT_EQ(stored("CrmLogin"), "applied");
    // Passes when the key is missing as well as when it is stored as false, because an abandoned
    // box may never have been written at all.
    EXPECT_FALSE(isStored("Prompt") && stored("Prompt").toBool());
    EXPECT_EQ(crm->text(), "applied");
    EXPECT_FALSE(widget<QCheckBox>("checkPrompt")->isChecked());
    EXPECT_FALSE(apply->isEnabled());
    // A later OK saves what is shown, not what was abandoned.
    dialog->accept();
    EXPECT_EQ(stored("CrmLogin"), "applied");

    // A checkable group marks a change only when the user clicks it.
    auto* endCall = widget<QGroupBox>("groupEndCall");
    // setChecked emits toggled but not clicked, so a group changed by code, as the load does, must
    // leave Apply disabled.
    endCall->setChecked(true);
    EXPECT_FALSE(apply->isEnabled());
    // The signal is sent by hand to stand for the user's click. The group itself stays checked;
    // the signal alone marks the change.
    emit endCall->clicked(false);
    EXPECT_TRUE(apply->isEnabled());
}

// A login the dialog did not start never saves the credentials it shows.
TEST_F(OptionsDialogTest, OnlyItsOwnLoginSavesTheShownCredentials)
{
    // Stands for what another login dialog saved. The options dialog must not overwrite this pair
    // with whatever its own fields hold.
    store("VelkLogin", "fresh");
    store("VelkPassword", "fresh-pw");
    open();
    QSignalSpy logins(dialog.get(), &QtOptions::doLogin);
    auto* login = widget<QLineEdit>("editVelkLogin");
    auto* password = widget<QLineEdit>("editVelkPassword");
    auto* button = widget<QPushButton>("btnLogin");
    auto* group = widget<QGroupBox>("groupBox");

    // The login dialog logged in with new credentials while these stale ones are shown.
    login->setText("stale");
    // No doLogin was emitted before this call, so the dialog takes it as a login started
    // elsewhere: the title and the button change, the store does not.
    dialog->loginSuccess();
    EXPECT_EQ(stored("VelkLogin"), "fresh");
    EXPECT_EQ(stored("VelkPassword"), "fresh-pw");
    EXPECT_EQ(group->title(), "VELK credentials - Connected");
    EXPECT_EQ(button->text(), "Logout");
    dialog->loginFail();
    EXPECT_EQ(group->title(), "VELK credentials - Disconnected");
    EXPECT_EQ(button->text(), "Login");

    // Edits abandoned with Cancel are not saved by a later reconnection.
    login->setText("abandoned");
    dialog->reject();
    dialog->loginSuccess();
    EXPECT_EQ(stored("VelkLogin"), "fresh");
    // Puts the button back to Login. Without this the click below would ask for a logout and no
    // doLogin would be counted.
    dialog->loginFail();

    // Its own login saves what it sent, once.
    login->setText("mine");
    password->setText("my-pw");
    widget<QLineEdit>("editVelkUrl")->setText("127.0.0.1");
    QTest::mouseClick(button, Qt::LeftButton);
    // Asserted, not just expected, because the next line reads the first emission.
    ASSERT_EQ(logins.size(), 1);
    EXPECT_EQ(logins[0], (QVariantList{"mine", "my-pw", "127.0.0.1", false}));
    EXPECT_EQ(stored("VelkLogin"), "fresh") << "nothing is saved before the login succeeds";
    dialog->loginSuccess();
    EXPECT_EQ(stored("VelkLogin"), "mine");
    EXPECT_EQ(stored("VelkPassword"), "my-pw");

    // Connected, the button asks for the logout; the texts wait for the controller.
    QSignalSpy logouts(dialog.get(), &QtOptions::doLogout);
    login->setText("later");
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(logouts.size(), 1);
    EXPECT_EQ(button->text(), "Logout");
    // A second success with no new request: the pair sent before was saved once already, so
    // "later" in the field must stay unsaved.
    dialog->loginSuccess();
    EXPECT_EQ(stored("VelkLogin"), "mine");
}

// Each case starts from the device 201 and counts the rebind signals OK sends. A changed type or a
// changed value alone is enough to ask for one, and the signal must carry the same pair that is
// saved.
TEST_F(OptionsDialogTest, RebindIsAskedOnlyWhenTheBindingChanged)
{
    const struct
    {
        const char* name;
        // Null leaves the stored choice, device, as it is.
        const char* radio;
        // Null types nothing. The value expected is then empty, because choosing the current
        // device clears the field.
        const char* value;
        bool rebinds;
        // Compared just when a rebinding is expected, so the text in the "unchanged" row has no
        // effect.
        const char* type;
    } cases[] = {
        {"unchanged", nullptr, nullptr, false, ""},
        {"value only", nullptr, "202", true, "device"},
        {"to the number", "radioNumber", "0049", true, "address"},
        {"to the current device", "radioCurrent", nullptr, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Stored again for each case, since the case before saved its own type and value.
        store("BindType", "device");
        store("BindValue", "201");
        open();
        QSignalSpy rebinds(dialog.get(), &QtOptions::rebind);
        // The radio button comes before the value: switching it clears the field, so "0049" set
        // first would be lost.
        if (c.radio)
            widget<QRadioButton>(c.radio)->setChecked(true);
        if (c.value)
            widget<QLineEdit>("editBind")->setText(c.value);
        dialog->accept();
        // Asserted because the first emission is read below; for the unchanged row the count must
        // be 0.
        ASSERT_EQ(rebinds.size(), c.rebinds ? 1 : 0);
        if (c.rebinds) {
            const QString value = c.value ? c.value : "";
            EXPECT_EQ(rebinds[0], (QVariantList{c.type, value}));
            EXPECT_EQ(stored("BindType"), c.type);
            EXPECT_EQ(stored("BindValue"), value);
        }
        dialog.reset();
    }
}

// Switching the kind of binding empties the value, since a device such as 201 means nothing as a
// number, and the current device needs no value at all, so its field is hidden.
TEST_F(OptionsDialogTest, TheBindValueFollowsTheRadioButtons)
{
    store("BindType", "device");
    store("BindValue", "201");
    open();
    auto* value = widget<QLineEdit>("editBind");
    // isHidden is asked and not isVisible, because the dialog is never shown here and isVisible
    // would be false for all its controls.
    EXPECT_FALSE(value->isHidden());
    widget<QRadioButton>("radioNumber")->setChecked(true);
    EXPECT_TRUE(value->text().isEmpty());
    EXPECT_FALSE(value->isHidden());
    value->setText("0049");
    widget<QRadioButton>("radioCurrent")->setChecked(true);
    EXPECT_TRUE(value->isHidden());
    EXPECT_TRUE(value->text().isEmpty());
}

// The Add button writes the chosen placeholder into the command line. With text selected it
// replaces each occurrence of that text, otherwise it inserts at the cursor; the selection has to
// survive the click, which moves the focus to the button.
TEST_F(OptionsDialogTest, AddPutsThePlaceholderAtTheCursorOrOverTheSelection)
{
    store("CadData", formatCadData({{"Ticket", 1, "none", 3}, {"Queue", 0, "0", 1}}));
    open();
    // The dialog is really shown and made active, because setFocus gives a control the keyboard
    // focus just in an active window.
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    auto* params = widget<QComboBox>("comboParams");
    // Six built-in parameters and the two fields stored above. The call data fields follow the
    // built-in ones in stored order, so Ticket has index 6 and Queue index 7.
    ASSERT_EQ(params->count(), 8);
    EXPECT_EQ(params->itemText(6), "Ticket");
    // The item shows the plain name and carries the placeholder as its data, which is what Add
    // inserts.
    EXPECT_EQ(params->itemData(6).toString(), "%CAD_Ticket%");

    const struct
    {
        const char* name;
        const char* edit;
        const char* combo;
        const char* button;
        const char* text;
        // In the first case the selection starts at 3 with length 2 in "id=xx&n=xx", which is the
        // first "xx"; the second one is replaced too, although it is not selected.
        int selectionStart; // -1: no selection, the cursor at cursor
        int length;
        int cursor;
        // An index into the combo box of the same row. The two lists differ: index 1 is the
        // caller's number for the start action and the call's duration for the end action.
        int param;
        const char* expected;
    } cases[] = {
        {"every occurrence of the selection", "editCmdLine", "comboParams", "btnAdd", "id=xx&n=xx", 3, 2, 0, 1,
         "id=%CallerNumber%&n=%CallerNumber%"},
        {"at the cursor", "editCmdLine", "comboParams", "btnAdd", "a=&b", -1, 0, 2, 0, "a=%GlobalCallId%&b"},
        {"in front", "editCmdLine", "comboParams", "btnAdd", "x", -1, 0, 0, 7, "%CAD_Queue%x"},
        {"end action", "editEndCmdLine", "comboEndParams", "btnEndAdd", "?d=", -1, 0, 3, 1, "?d=%CallDuration%"},
    };
    // An unchecked group box disables its children, and the end action's line edit could then not
    // take the focus.
    widget<QGroupBox>("groupEndCall")->setChecked(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* edit = widget<QLineEdit>(c.edit);
        edit->setFocus();
        ASSERT_TRUE(edit->hasFocus());
        // The text goes in before the selection or cursor is set, because setText drops the
        // selection and moves the cursor to the end.
        edit->setText(c.text);
        if (c.selectionStart >= 0)
            edit->setSelection(c.selectionStart, c.length);
        else
            edit->setCursorPosition(c.cursor);
        widget<QComboBox>(c.combo)->setCurrentIndex(c.param);
        // The click takes the focus from the line edit; the selection is remembered.
        QTest::mouseClick(widget<QPushButton>(c.button), Qt::LeftButton);
        EXPECT_EQ(edit->text(), c.expected);
    }

    // The remembered selection is used once; the next Add inserts at the cursor.
    auto* commandLine = widget<QLineEdit>("editCmdLine");
    commandLine->setFocus();
    commandLine->setText("n=yy");
    // Covers "yy" in "n=yy", so the first Add gives "n=%CallerName%".
    commandLine->setSelection(2, 2);
    params->setCurrentIndex(2);
    QTest::mouseClick(widget<QPushButton>("btnAdd"), Qt::LeftButton);
    EXPECT_EQ(commandLine->text(), "n=%CallerName%");
    commandLine->setCursorPosition(0);
    // Were the old selection still remembered, this click would look for "yy" again; instead the
    // placeholder goes in at position 0, in front of the text.
    QTest::mouseClick(widget<QPushButton>("btnAdd"), Qt::LeftButton);
    EXPECT_EQ(commandLine->text(), "%CallerName%n=%CallerName%");
}

// The editor's OK hands the new list of fields to the dialog, which rebuilds its parameter list
// and enables Apply. The store is written later, by the dialog's own OK.
TEST_F(OptionsDialogTest, TheCadEditorReplacesTheCadItems)
{
    store("CadData", formatCadData({{"Ticket", 1, "none", 3}, {"Queue", 0, "0", 1}}));
    open();
    QPushButton* apply = dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Apply);
    QTest::mouseClick(widget<QPushButton>("btnCad"), Qt::LeftButton);
    ASSERT_NE(dialog->cadEditor(), nullptr);
    EXPECT_TRUE(dialog->cadEditor()->isVisible());
    // The user removes the second field and confirms.
    auto* table = dialog->cadEditor()->findChild<QTableWidget*>("tableWidget");
    ASSERT_NE(table, nullptr);
    // removeRow takes the current row, so the second row, Queue, is made current first.
    table->setCurrentCell(1, 0);
    dialog->cadEditor()->removeRow();
    dialog->cadEditor()->accept();
    const QString onlyTicket = formatCadData({{"Ticket", 1, "none", 3}});
    auto* params = widget<QComboBox>("comboParams");
    // Six built-in parameters and Ticket; with Queue still there it would be 8.
    EXPECT_EQ(params->count(), 7);
    EXPECT_TRUE(apply->isEnabled());
    dialog->accept();
    EXPECT_EQ(stored("CadData"), onlyTicket);
}

TEST_F(OptionsDialogTest, UrlSplitKeepsTheTypedTextWhole)
{
    const struct
    {
        const char* typed;
        const char* address; // null: nothing changes
        const char* rest;
    } cases[] = {
        {"http://crm/x?a=1&b=2", "http://crm/x", "?a=1&b=2"},
        {"http://crm/x?a=1#frag", "http://crm/x", "?a=1#frag"},
        {"http://crm/x#frag", "http://crm/x", "#frag"},
        {"http://crm/x?num=%CallerNumber%&id=%GlobalCallId%", "http://crm/x", "?num=%CallerNumber%&id=%GlobalCallId%"},
        {"http://crm/a b/?q=%20x%", "http://crm/a b/", "?q=%20x%"},
        {"http://crm/x?", nullptr, nullptr},
        {"http://crm/x", nullptr, nullptr},
        {"?only", "", "?only"},
    };
    open();
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    // The start and end actions have separate fields, so the whole table runs against both.
    for (const bool endAction : {false, true}) {
        auto* kind = widget<QComboBox>(endAction ? "comboEndApp" : "comboApp");
        auto* address = widget<QLineEdit>(endAction ? "editEndAppPath" : "editAppPath");
        auto* commandLine = widget<QLineEdit>(endAction ? "editEndCmdLine" : "editCmdLine");
        widget<QGroupBox>("groupEndCall")->setChecked(true);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.typed) + (endAction ? " (end)" : ""));
            // A marker: if it is still there after the edit, the split did not touch the command
            // line; in the splitting cases it must be replaced, not added to.
            commandLine->setText("keep");
            address->clear();
            address->setFocus();
            // Typed key by key as a user would, since text set by code does not count as an edit
            // for a line edit's textEdited signal.
            QTest::keyClicks(address, c.typed);
            // Leaving the field finishes the edit.
            commandLine->setFocus();
            if (!c.address) {
                EXPECT_EQ(address->text(), c.typed);
                EXPECT_EQ(commandLine->text(), "keep");
                continue;
            }
            EXPECT_EQ(address->text(), c.address);
            EXPECT_EQ(commandLine->text(), c.rest);
            // The two parts joined must give back the typed text, so no character was lost,
            // doubled or escaped on the way.
            EXPECT_EQ(address->text() + commandLine->text(), c.typed);
        }
        // An application path is never split.
        kind->setCurrentIndex(1);
        // Set after the kind, because changing the kind clears both fields. That also leaves the
        // address empty for the typing below.
        commandLine->setText("keep");
        address->setFocus();
        QTest::keyClicks(address, "/opt/app?x#y");
        commandLine->setFocus();
        EXPECT_EQ(address->text(), "/opt/app?x#y");
        EXPECT_EQ(commandLine->text(), "keep");
    }
}

// A URL and a program path cannot stand in for each other, so switching the kind empties both
// fields. The label above the second one changes with it, in both directions.
TEST_F(OptionsDialogTest, ChangingTheActionKindClearsAndRetitles)
{
    // AppUsed is not stored, so the dialog opens with the kind URL and the switch to index 1 below
    // is a real change.
    store("AppPathSetting", "http://crm");
    store("CmdLineSetting", "?a=1");
    open();
    auto* label = widget<QLabel>("labelParam");
    EXPECT_EQ(label->text(), "Command Line:");
    widget<QComboBox>("comboApp")->setCurrentIndex(1);
    EXPECT_EQ(label->text(), "Parameters Line:");
    EXPECT_TRUE(widget<QLineEdit>("editAppPath")->text().isEmpty());
    EXPECT_TRUE(widget<QLineEdit>("editCmdLine")->text().isEmpty());
    widget<QComboBox>("comboApp")->setCurrentIndex(0);
    EXPECT_EQ(label->text(), "Command Line:");
}

// With inbound and outbound calls both ignored, no call is left to act on, so the groups that set
// up call actions are greyed. Taking back one direction is enough to enable them all.
TEST_F(OptionsDialogTest, IgnoringBothDirectionsDisablesTheCallActions)
{
    open();
    // Named one by one because a group's children would look disabled through their parent;
    // checkPrompt and groupDigits must be greyed as well as the groups.
    const char* const actions[] = {"groupAction",  "checkPrompt", "groupAction_2",
                                   "groupEndCall", "groupBox_3",  "groupDigits"};
    widget<QCheckBox>("checkIgnoreInb")->setChecked(true);
    widget<QCheckBox>("checkIgnoreOutb")->setChecked(true);
    for (const char* name : actions)
        EXPECT_FALSE(widget<QWidget>(name)->isEnabled()) << name;
    widget<QCheckBox>("checkIgnoreInb")->setChecked(false);
    for (const char* name : actions)
        EXPECT_TRUE(widget<QWidget>(name)->isEnabled()) << name;
}

// Controls locked by the configuration file stay disabled whatever the dialog's slots do.
TEST_F(OptionsDialogTest, LocksHoldAgainstTheDialogsOwnSlots)
{
    // An entry with enabled "No" locks the control it names and "Yes" leaves it free. The pattern
    // box is left free while its pattern is locked, so the box can be switched to see whether its
    // slot frees the pattern.
    lock("<action objectName=\"groupAction\" enabled=\"No\">Ringing</action>"
         "<prompt objectName=\"checkPrompt\" enabled=\"No\">No</prompt>"
         "<ignorePatternId objectName=\"checkPattern\" enabled=\"Yes\">Yes</ignorePatternId>"
         "<pattern objectName=\"editPattern\" enabled=\"No\">^9</pattern>",
         "<credentials><velkUrl objectName=\"editVelkLogin\" enabled=\"No\">x</velkUrl></credentials>");
    ASSERT_TRUE(reader);
    // The login button is locked with a later entry of its own.
    store("CallerIdMatch", true);
    store("CallerIdPattern", "^9");
    // The load checks the pattern box, whose slot used to enable the pattern again.
    open();
    const char* const locked[] = {"groupAction", "checkPrompt", "editPattern", "editVelkLogin"};
    // Takes the name of the step just done, so a failure tells which slot enabled which control.
    const auto expectLocked = [&](const char* step) {
        for (const char* name : locked)
            EXPECT_FALSE(widget<QWidget>(name)->isEnabled()) << name << " after " << step;
    };
    expectLocked("the load");
    // A control the file does not name stays enabled, so the check above is not met by a dialog
    // that is disabled as a whole.
    EXPECT_TRUE(widget<QWidget>("groupAction_2")->isEnabled());

    widget<QCheckBox>("checkIgnoreInb")->setChecked(true);
    widget<QCheckBox>("checkIgnoreOutb")->setChecked(true);
    widget<QCheckBox>("checkIgnoreOutb")->setChecked(false);
    // Shows that the slot did run and enable what is not locked; otherwise the locks below would
    // hold merely because nothing happened.
    EXPECT_TRUE(widget<QWidget>("groupAction_2")->isEnabled());
    expectLocked("ignoring both directions and back");

    // Unchecked first, because setting a box to the state it already has emits no signal and the
    // slot would not run.
    widget<QCheckBox>("checkPattern")->setChecked(false);
    widget<QCheckBox>("checkPattern")->setChecked(true);
    expectLocked("the pattern box");

    // Unchecking the Windows credentials normally enables the login field again, which is the
    // moment the lock on editVelkLogin could be lost.
    widget<QCheckBox>("checkAd")->setChecked(true);
    widget<QCheckBox>("checkAd")->setChecked(false);
    expectLocked("the Windows credentials box");

    // Cancel loads the settings into the controls again, so the slots run once more.
    dialog->reject();
    expectLocked("Cancel");
}

// The administrators' sample file leaves some call-action controls free; with
// both directions ignored, the dialog's own state still greys them, and
// neither the load nor Cancel may enable them again.
TEST_F(OptionsDialogTest, TheSampleFileNeverEnablesWhatTheDialogDisabled)
{
    reader = std::make_unique<ConfigReader>(QStringLiteral(QUORVAN_SAMPLE_CONFIG));
    ASSERT_TRUE(reader->load());
    // The file's values go into the store first; the two directions are stored after it, so that
    // the file cannot overwrite them.
    reader->writeSettings();
    store("Inbound", true);
    store("Outbound", true);
    open();

    const char* const callActions[] = {"groupAction",  "checkPrompt", "groupAction_2",
                                       "groupEndCall", "groupBox_3",  "groupDigits"};
    const auto expectAllGreyed = [&](const char* step) {
        for (const char* name : callActions)
            EXPECT_FALSE(widget<QWidget>(name)->isEnabled()) << name << " after " << step;
    };
    expectAllGreyed("the load");
    dialog->reject();
    expectAllGreyed("Cancel");

    // Either direction back: what the file leaves free follows the dialog again.
    widget<QCheckBox>("checkIgnoreInb")->setChecked(false);
    EXPECT_TRUE(widget<QWidget>("checkPrompt")->isEnabled());
    EXPECT_TRUE(widget<QWidget>("groupAction_2")->isEnabled());
    EXPECT_FALSE(widget<QWidget>("groupAction")->isEnabled()) << "locked by the file";
    // The file leaves the pattern free, but the unchecked pattern box keeps it greyed.
    EXPECT_FALSE(widget<QCheckBox>("checkPattern")->isChecked());
    EXPECT_FALSE(widget<QWidget>("editPattern")->isEnabled());
    // The pattern follows its own box even though the file does not lock it, so a control is
    // enabled when the file and the dialog's state both allow it.
    widget<QCheckBox>("checkPattern")->setChecked(true);
    EXPECT_TRUE(widget<QWidget>("editPattern")->isEnabled());
    dialog->reject();
    // Cancel brought back the stored state: the pattern box is unchecked and both directions are
    // ignored again, so both controls are greyed once more.
    EXPECT_FALSE(widget<QWidget>("editPattern")->isEnabled()) << "after Cancel";
    EXPECT_FALSE(widget<QWidget>("checkPrompt")->isEnabled()) << "after Cancel";
}

// Cancel or the window's close button: the CAD editor and the presence
// mapping close unapplied, and their OK no longer reaches the dialog.
// However the dialog closes, its sub-dialogs close with it and what they show
// unconfirmed is dropped; OK saves what they confirmed before.
TEST_F(OptionsDialogTest, ClosingClosesTheSubDialogsUnapplied)
{
    // Clicks the real button and does not call accept() or reject(), so the way from the button
    // box to the dialog is tested too.
    const auto button = [](QtOptions& options, QDialogButtonBox::StandardButton which) {
        QTest::mouseClick(options.findChild<QDialogButtonBox*>("buttonBox")->button(which), Qt::LeftButton);
    };
    const struct
    {
        const char* how;
        std::function<void(QtOptions&)> close;
        // True where the field confirmed in the CAD editor must reach the store. What is
        // unconfirmed is dropped in all four ways.
        bool saves;
    } ways[] = {
        {"OK", [&](QtOptions& options) { button(options, QDialogButtonBox::Ok); }, true},
        {"Cancel", [&](QtOptions& options) { button(options, QDialogButtonBox::Cancel); }, false},
        // Pressed in a field: the dialog hears what the field ignores.
        {"Escape",
         [](QtOptions& options) { QTest::keyClick(options.findChild<QLineEdit*>("editCrmLogin"), Qt::Key_Escape); },
         false},
        {"the close button", [](QtOptions& options) { options.close(); }, false},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        QtUtil::CreateSettings(QSettings::UserScope)->clear();
        // Stored explicitly so that the later checks can tell an untouched mapping from one that
        // was changed by the closed sub-dialog.
        store("PresenceLyncToVelk", DefaultLyncToVelk);
        store("PresenceVelktoLync", DefaultVelkToLync);
        open();
        dialog->show();
        auto* params = widget<QComboBox>("comboParams");

        // A field confirmed in the CAD editor.
        QTest::mouseClick(widget<QPushButton>("btnCad"), Qt::LeftButton);
        ASSERT_NE(dialog->cadEditor(), nullptr);
        dialog->cadEditor()->addRow();
        // Column 0 holds the field's name. The table takes ownership of the item, so it is not
        // deleted here.
        dialog->cadEditor()->findChild<QTableWidget*>("tableWidget")->setItem(0, 0, new QTableWidgetItem("Queue"));
        dialog->cadEditor()->accept();
        ASSERT_EQ(params->count(), 7);
        // Taken now, before a second row is added below, because definitions() reflects what the
        // editor holds.
        const QString confirmed = formatCadData(dialog->cadEditor()->definitions());

        // Edits opened again in both, not confirmed.
        QTest::mouseClick(widget<QPushButton>("btnCad"), Qt::LeftButton);
        QTest::mouseClick(widget<QPushButton>("btnChange"), Qt::LeftButton);
        // A QPointer turns null when its object is deleted. Both sub-dialogs must outlive the
        // closing, because their accept() is called afterwards.
        QPointer<QtCad> cad = dialog->cadEditor();
        QPointer<QtPresenceMapping> mapping = dialog->presenceMappingDialog();
        ASSERT_TRUE(cad && mapping);
        ASSERT_TRUE(cad->isVisible() && mapping->isVisible());
        cad->addRow();
        cad->findChild<QTableWidget*>("tableWidget")->setItem(1, 0, new QTableWidgetItem("Ticket"));
        // An edit left unconfirmed: it must show up neither in the kept mapping nor in the store.
        mapping->velkComboAt(0)->setCurrentIndex(2);

        way.close(*dialog);
        EXPECT_FALSE(dialog->isVisible());
        ASSERT_TRUE(cad && mapping);
        EXPECT_FALSE(cad->isVisible());
        EXPECT_FALSE(mapping->isVisible());
        EXPECT_EQ(stored("CadData"), way.saves ? confirmed : QString());

        // Their OK, had it come, changes nothing in the dialog.
        QPushButton* apply = dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Apply);
        // Remembered because it depends on how the dialog was closed; the check below is that the
        // late OKs do not change it.
        const bool pending = apply->isEnabled();
        cad->accept();
        mapping->accept();
        // The row named Ticket was never confirmed. If the late OK got through, the list would
        // hold 8 entries: six built in, Queue and Ticket.
        EXPECT_EQ(params->count(), way.saves ? 7 : 6);
        EXPECT_EQ(dialog->lyncToVelkMapping(), DefaultLyncToVelk);
        EXPECT_EQ(apply->isEnabled(), pending);
        EXPECT_EQ(stored("CadData"), way.saves ? confirmed : QString());
        EXPECT_EQ(stored("PresenceLyncToVelk"), DefaultLyncToVelk);

        // Options chosen again shows what was saved.
        open();
        EXPECT_EQ(widget<QComboBox>("comboParams")->count(), way.saves ? 7 : 6);
        // With six entries index 6 is out of range, and itemText gives an empty string for it.
        EXPECT_EQ(widget<QComboBox>("comboParams")->itemText(6), way.saves ? "Queue" : "");
        dialog.reset();
    }
}

// The CAD editor's refusal of a name it cannot store is a window of its own:
// it closes with the dialog, like the editor, however the dialog closes.
TEST_F(OptionsDialogTest, ClosingClosesTheCadEditorsRefusal)
{
    // The same kind of click as in the test above, so that the dialog closes by its own wiring.
    const auto button = [](QtOptions& options, QDialogButtonBox::StandardButton which) {
        QTest::mouseClick(options.findChild<QDialogButtonBox*>("buttonBox")->button(which), Qt::LeftButton);
    };
    const struct
    {
        const char* how;
        std::function<void(QtOptions&)> close;
    } ways[] = {
        {"OK", [&](QtOptions& options) { button(options, QDialogButtonBox::Ok); }},
        {"Escape",
         [](QtOptions& options) { QTest::keyClick(options.findChild<QLineEdit*>("editCrmLogin"), Qt::Key_Escape); }},
        {"Cancel", [&](QtOptions& options) { button(options, QDialogButtonBox::Cancel); }},
        {"the close button", [](QtOptions& options) { options.close(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        open();
        dialog->show();
        QTest::mouseClick(widget<QPushButton>("btnCad"), Qt::LeftButton);
        QtCad* cad = dialog->cadEditor();
        ASSERT_NE(cad, nullptr);
        cad->addRow();
        // Stored fields are separated by semicolons, so a name holding one could not be read back
        // as a single field, and the editor refuses it.
        cad->findChild<QTableWidget*>("tableWidget")->setItem(0, 0, new QTableWidgetItem("Queue;Ticket"));
        QTest::mouseClick(cad->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QPointer<QMessageBox> refusal = cad->findChild<QMessageBox*>("cadRefusal");
        // The message box is already there when the click returns, so it does not block in an
        // event loop of its own; that is what lets the test close the dialog beneath it.
        ASSERT_TRUE(refusal);
        ASSERT_TRUE(refusal->isVisible());

        way.close(*dialog);
        EXPECT_FALSE(dialog->isVisible());
        // Goes over all the top-level windows, so the editor and the message box are covered as
        // well as any other window left behind.
        for (const QWidget* window : QApplication::topLevelWidgets())
            EXPECT_FALSE(window->isVisible()) << window->objectName().toStdString();
        // It is gone for good, not only hidden.
        EXPECT_TRUE(waitUntil([&] { return refusal.isNull(); }));
        dialog.reset();
    }
}

// Saving refreshes the controls, which must not free a locked login button. The same file locks
// the presence mapping, whose dialog may be opened but not edited.
TEST_F(OptionsDialogTest, ALockedLoginButtonStaysLockedAfterApply)
{
    // The path is never read: the content is handed to loadContent below.
    reader = std::make_unique<ConfigReader>(QStringLiteral("/unused"));
    // The export's name for the button: any element may carry a lock.
    ASSERT_TRUE(reader->loadContent("<configuration><callAction><appParam objectName=\"btnLogin\" enabled=\"No\"/>"
                                    "</callAction><presenceMapping objectName=\"PresenceMapping\" enabled=\"No\">"
                                    "</presenceMapping></configuration>"));
    // Created before open(), since the line counted below is written while the locks are applied.
    AppLogRecorder log;
    open();
    auto* button = widget<QPushButton>("btnLogin");
    EXPECT_FALSE(button->isEnabled());
    // An edit is needed first, because Apply is disabled without one and a click on a disabled
    // button does nothing.
    widget<QLineEdit>("editCrmLogin")->setText("x");
    QTest::mouseClick(dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Apply),
                      Qt::LeftButton);
    EXPECT_FALSE(button->isEnabled());
    // No control of the dialog is named so: one line, even with the hidden mapping dialog built.
    EXPECT_EQ(log.count("Unable to find object by namePresenceMapping"), 1u);
    // The presence-mapping dialog opens for looking only.
    QTest::mouseClick(widget<QPushButton>("btnChange"), Qt::LeftButton);
    ASSERT_NE(dialog->presenceMappingDialog(), nullptr);
    EXPECT_TRUE(dialog->presenceMappingDialog()->isVisible());
    // The dialog is disabled as a whole, which greys its combo boxes and its OK while its contents
    // stay readable.
    EXPECT_FALSE(dialog->presenceMappingDialog()->isEnabled());
}

// The dialog keeps the two mappings as strings and compares what the mapping dialog sends with
// them. Equal strings leave Apply disabled; a different one replaces the kept string and is saved
// by OK.
TEST_F(OptionsDialogTest, ThePresenceMappingDialogReplacesTheKeptStrings)
{
    open();
    // Nothing is stored, so both strings start as the defaults.
    EXPECT_EQ(dialog->lyncToVelkMapping(), DefaultLyncToVelk);
    EXPECT_EQ(dialog->velkToLyncMapping(), DefaultVelkToLync);
    QPushButton* apply = dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Apply);
    QTest::mouseClick(widget<QPushButton>("btnChange"), Qt::LeftButton);
    QtPresenceMapping* mapping = dialog->presenceMappingDialog();
    ASSERT_NE(mapping, nullptr);
    EXPECT_TRUE(mapping->isEnabled());
    // The same mapping changes nothing; another one is kept and saved.
    mapping->accept();
    EXPECT_FALSE(apply->isEnabled());
    // Sent by hand in place of choosing in the combo boxes; the second string is unchanged, so a
    // difference in one of the two is enough.
    emit mapping->updatePresenceMapping("3500|Free|0=Busy;", DefaultVelkToLync);
    EXPECT_TRUE(apply->isEnabled());
    dialog->accept();
    EXPECT_EQ(stored("PresenceLyncToVelk"), "3500|Free|0=Busy;");
}

// The export writes to the process's current folder, so the test moves into a temporary one. It
// covers a user without the button, a successful export and a write that fails, each judged by its
// notice.
TEST_F(OptionsDialogTest, TheAdministratorsExportWritesConfigXml)
{
    QTemporaryDir folder;
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    // The current folder belongs to the whole process. The destructor puts it back even when an
    // assertion returns early, and as restore is declared after folder it runs first, so the
    // process has left the temporary folder before that is removed.
    struct Restore
    {
        QString path;
        ~Restore() { QDir::setCurrent(path); }
    } restore{previous};

    // Without administrator rights the button is not created at all, not merely greyed.
    admin = false;
    open();
    EXPECT_EQ(dialog->exportButtonWidget(), nullptr);
    dialog.reset();

    admin = true;
    store("AppPathSetting", "http://crm/saved");
    open();
    QPushButton* exportButton = dialog->exportButtonWidget();
    ASSERT_NE(exportButton, nullptr);
    EXPECT_EQ(exportButton->text(), "Export");
    // The export reads the saved settings, never the widgets.
    widget<QLineEdit>("editAppPath")->setText("http://crm/unsaved");
    // The edit above disabled Export, so it is enabled by hand to get the click through with an
    // unsaved value in the field.
    exportButton->setEnabled(true);
    QTest::mouseClick(exportButton, Qt::LeftButton);
    // Asserted because the first notice is read below; the same goes for the second one later.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].severity, 0);
    EXPECT_EQ(notices[0].text, "The settings has been exported to 'Config.xml' in current folder.");
    EXPECT_EQ(notices[0].milliseconds, 20000);
    QFile written(folder.filePath("Config.xml"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray text = written.readAll();
    EXPECT_TRUE(text.contains("http://crm/saved")) << text.constData();
    EXPECT_FALSE(text.contains("unsaved"));
    written.close();

    // A folder where the file should go: the error notice.
    ASSERT_TRUE(QFile::remove(folder.filePath("Config.xml")));
    // A folder of that name makes the write fail for any user, while a read-only file would not
    // stop a process running as root.
    ASSERT_TRUE(QDir(folder.path()).mkdir("Config.xml"));
    QTest::mouseClick(exportButton, Qt::LeftButton);
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[1].severity, 2);
    EXPECT_TRUE(notices[1].text.startsWith("The settings can not been exported due to error - "))
        << notices[1].text.toStdString();
    // Longer than the fixed beginning, so the notice does carry a reason after the dash.
    EXPECT_GT(notices[1].text.size(), QString("The settings can not been exported due to error - ").size());
    EXPECT_EQ(notices[1].milliseconds, 20000);
}

// Saving the launch setting also creates or removes a desktop entry in the autostart folder. The
// last part makes that folder impossible to create and expects the failure to be reported, not
// swallowed.
TEST_F(OptionsDialogTest, LaunchAtStartupWritesAndRemovesTheAutostartEntry)
{
    const QString entry = config.filePath("autostart/QuorvanTavoZavudidiredo.desktop");
    open();
    auto* launch = widget<QCheckBox>("launchCheck");
    launch->setChecked(true);
    dialog->accept();
    EXPECT_EQ(stored("AutoLaunch"), true);
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    const std::string exec = platform::AutoStart::execValue(platform::ModulePath::startCommand());
    // The line breaks on both sides make this match a whole line, so an Exec value with something
    // added at its end would fail.
    EXPECT_TRUE(text.contains(QByteArray("\nExec=") + exec.c_str() + "\n")) << text.constData();
    file.close();

    // The same dialog is used again after OK, and saving the box unchecked must take the file
    // away.
    launch->setChecked(false);
    dialog->accept();
    EXPECT_FALSE(QFile::exists(entry));

    // An entry that cannot be written is reported on screen and in the log.
    ASSERT_TRUE(QDir(config.filePath("autostart")).removeRecursively());
    // A plain file now stands where the folder should be, so the entry cannot be created,
    // whichever user runs the test.
    QFile blocker(config.filePath("autostart"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    AppLogRecorder log;
    launch->setChecked(true);
    dialog->accept();
    // One notice in all: the successful saves above reported nothing.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].severity, 2);
    EXPECT_TRUE(notices[0].text.startsWith("The program cannot be started at login: cannot create "))
        << notices[0].text.toStdString();
    EXPECT_TRUE(log.contains("QtOptions::setAutoLaunch; cannot create "));
}

// The page's row is hidden, not removed, so the other rows keep their numbers and still match the
// pages of the stack.
TEST_F(OptionsDialogTest, TheLyncPageIsHiddenWithoutThePlugin)
{
    for (const bool loaded : {true, false}) {
        // Read when the dialog is built, so it is set before open() and a new dialog is made for
        // each value.
        lyncLoaded = loaded;
        open();
        auto* list = widget<QListWidget>("listWidget");
        EXPECT_EQ(list->item(3)->isHidden(), !loaded);
        // The dialog opens on row 2 whether or not the last row is hidden.
        EXPECT_EQ(list->currentRow(), 2);
        EXPECT_EQ(widget<QStackedWidget>("stackedWidget")->currentIndex(), 2);
        list->setCurrentRow(1);
        EXPECT_EQ(widget<QStackedWidget>("stackedWidget")->currentIndex(), 1);
        dialog.reset();
    }
}

// A dialog opened while the program is already logged in gets no loginSuccess call, so the title
// and the button must follow the state given to open().
TEST_F(OptionsDialogTest, TheConnectionStateShowsAtOpening)
{
    open(true);
    EXPECT_TRUE(dialog->isConnected());
    EXPECT_EQ(widget<QGroupBox>("groupBox")->title(), "VELK credentials - Connected");
    EXPECT_EQ(widget<QPushButton>("btnLogin")->text(), "Logout");
    EXPECT_TRUE(dialog->windowTitle().startsWith("QuorvanTavoZavudidiredo - ")) << dialog->windowTitle().toStdString();
}

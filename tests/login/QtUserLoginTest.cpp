/*
 * Checks the login dialog in two ways: on its own with a null client, for its layout, its locked
 * controls and the way stored settings fill its fields, and then against a fake login server. The
 * user settings are shared state, so a test clears and writes them before it builds the dialog,
 * which reads them during construction. In the flow tests OK makes the dialog create an attempt,
 * the fixture points that attempt at the fake server's port and records it, and the outcome comes
 * back as loginFail or loginSuccess. The session mutex shared with the dialog lets a test hold an
 * attempt back before it connects.
 */
#include "ui/QtUserLogin.h"

#include "app/core/ControlLocks.h"
#include "app/core/QtCstaSessionThread.h"
#include "Shared/Util/QtUtilities.h"
#include "Shared/Util/SettingsKeys.h"
#include "Shared/Util/WinUtilities.h"

#include "LoginTestSupport.h"
#include "support/DesktopFont.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QVBoxLayout>

namespace {

// Stands in for the configuration reader: the controls named here are locked.
class FakeControlLocks : public ControlLocks
{
public:
    // The set is taken by value and moved in, so the fake owns its names and the caller's case
    // table stays intact.
    explicit FakeControlLocks(QSet<QString> locked)
        : m_locked(std::move(locked))
    {}
    // A name outside the locked set counts as enabled. With {"checkAd"} locked, "checkAd" gives
    // false and "editVelkUrl" gives true.
    bool isEnabled(const QString& objectName) const override
    {
        m_asked.insert(objectName);
        return !m_locked.contains(objectName);
    }
    // Names asked about so far. It is mutable because isEnabled() is const, and a set because
    // repeated questions about one control should count once.
    mutable QSet<QString> m_asked;

private:
    QSet<QString> m_locked;
};

// findChild searches all descendants, so the layout nesting does not matter. The result is null
// unless both the object name and the type match; callers that use it directly rely on the control
// being there.
template <typename T> T* child(QWidget& dialog, const char* name)
{
    return dialog.findChild<T*>(QString::fromLatin1(name));
}

// Call this before building the dialog, since the fields are filled in its constructor. The
// password goes through the encrypting writer and has to be read back with the same cipher key.
void storeCredentials(const QString& login, const QString& password, const QString& url)
{
    QtUtil::WriteSetting(QSettings::UserScope, SettingsKeys::VelkLogin, login);
    QtUtil::WriteEncryptedSetting(QSettings::UserScope, SettingsKeys::VelkPassword, password,
                                  SettingsKeys::PasswordCipherKey);
    QtUtil::WriteSetting(QSettings::UserScope, SettingsKeys::VelkUrl, url);
}

} // namespace

TEST(QtUserLoginTest, FormHasEveryControlInItsCell)
{
    login_test::clearSettings();
    // The face the design is drawn for (9 pt at 96 dpi), in which it has its designed size.
    QFont face("DejaVu Sans");
    // 9 pt at 96 dpi is 9 * 96 / 72 = 12 pixels. Setting pixels rather than points keeps the text
    // the same size whatever dpi the test screen reports.
    face.setPixelSize(12);
    // Declared before the dialog, so it is in place while the dialog is built and goes after it.
    const DesktopFont designed(face);
    QtUserLogin dialog(nullptr, nullptr, std::make_shared<SessionMutex>());
    EXPECT_EQ(dialog.objectName(), "UserLogin");
    EXPECT_EQ(dialog.windowTitle(), "Quorvan Tavo Zavudidiredo");
    // Equal minimum and maximum sizes are what pin the window; a size policy by itself only
    // advises a parent layout.
    EXPECT_EQ(dialog.minimumSize(), QSize(400, 150));
    EXPECT_EQ(dialog.maximumSize(), QSize(400, 150));
    EXPECT_EQ(dialog.size(), QSize(400, 150));
    EXPECT_EQ(dialog.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(dialog.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    EXPECT_FALSE(dialog.windowIcon().isNull());

    auto* outer = qobject_cast<QVBoxLayout*>(dialog.layout());
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->objectName(), "verticalLayout_2");
    EXPECT_EQ(outer->contentsMargins(), QMargins(6, 2, 6, 2));
    auto* grid = dialog.findChild<QGridLayout*>("gridLayout");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(outer->itemAt(0)->layout(), grid);
    EXPECT_EQ(outer->itemAt(1)->widget(), child<QDialogButtonBox>(dialog, "buttonBox"));
    // Spare width is shared 1 : 3 : 12 as far as the minimum sizes allow, so the column of edit
    // fields gets 12 of 16 parts, three quarters.
    EXPECT_EQ(grid->columnStretch(0), 1);
    EXPECT_EQ(grid->columnStretch(1), 3);
    EXPECT_EQ(grid->columnStretch(2), 12);

    const struct
    {
        const char* name;
        const char* className;
        int row;
        int column;
        // The picture covers rows 0 to 2, beside the three edit fields; the other controls take
        // one row.
        int rowSpan;
        // Compared for check boxes, and for labels when it is not empty; line edits are not
        // compared. The ampersand marks the shortcut letter and is part of what text() returns.
        const char* text;
    } cells[] = {
        {"pixmapLabel2", "QLabel", 0, 0, 3, ""},
        {"labelLogin", "QLabel", 0, 1, 1, "&Login:"},
        {"editVelkLogin", "QLineEdit", 0, 2, 1, ""},
        {"LabelPassword", "QLabel", 1, 1, 1, "&Password:"},
        {"editVelkPassword", "QLineEdit", 1, 2, 1, ""},
        {"labelURL", "QLabel", 2, 1, 1, "URL:"},
        {"editVelkUrl", "QLineEdit", 2, 2, 1, ""},
        {"checkAd", "QCheckBox", 3, 2, 1, "Use Windows session credentials"},
    };
    for (const auto& cell : cells) {
        SCOPED_TRACE(cell.name);
        auto* widget = child<QWidget>(dialog, cell.name);
        ASSERT_NE(widget, nullptr);
        // This compares the exact class name, so a subclass with its own meta-object would fail
        // here although a qobject_cast would accept it.
        EXPECT_STREQ(widget->metaObject()->className(), cell.className);
        // indexOf gives -1 for a widget outside this grid. That has to be ruled out first, because
        // getItemPosition fills its outputs only for a valid index.
        const int index = grid->indexOf(widget);
        ASSERT_GE(index, 0);
        int row, column, rowSpan, columnSpan;
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        EXPECT_EQ(row, cell.row);
        EXPECT_EQ(column, cell.column);
        EXPECT_EQ(rowSpan, cell.rowSpan);
        if (auto* label = qobject_cast<QLabel*>(widget); label && *cell.text) {
            EXPECT_EQ(label->text(), cell.text);
        }
        if (auto* check = qobject_cast<QCheckBox*>(widget)) {
            EXPECT_EQ(check->text(), cell.text);
        }
    }
    EXPECT_FALSE(child<QLabel>(dialog, "pixmapLabel2")->pixmap(Qt::ReturnByValue).isNull());
    // The buddy receives the focus when the label's shortcut is pressed, so each shortcut has to
    // lead to the field beside its label.
    EXPECT_EQ(child<QLabel>(dialog, "labelLogin")->buddy(), child<QLineEdit>(dialog, "editVelkLogin"));
    EXPECT_EQ(child<QLabel>(dialog, "LabelPassword")->buddy(), child<QLineEdit>(dialog, "editVelkPassword"));
    EXPECT_EQ(child<QLineEdit>(dialog, "editVelkPassword")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(child<QLineEdit>(dialog, "editVelkUrl")->echoMode(), QLineEdit::Normal);
    auto* buttons = child<QDialogButtonBox>(dialog, "buttonBox");
    EXPECT_EQ(buttons->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons->orientation(), Qt::Horizontal);
}

// The lockable controls follow the configuration; the others never do.
TEST(QtUserLoginTest, LockableControlsFollowTheLocks)
{
    login_test::clearSettings();
    const struct
    {
        const char* name;
        // False passes a null lock reader to the dialog, which must then leave both lockable
        // controls enabled.
        bool withLocks;
        QSet<QString> locked;
        bool checkAdEnabled;
        bool urlEnabled;
    } cases[] = {
        {"no configuration", false, {}, true, true},
        {"nothing locked", true, {}, true, true},
        {"both locked", true, {"checkAd", "editVelkUrl"}, false, false},
        {"address only", true, {"editVelkUrl"}, true, false},
        {"credentials only", true, {"checkAd"}, false, true},
    };
    // Stored once for the whole table: the dialogs are built but never log in, so the settings
    // stay as written.
    storeCredentials("alice", "secret", "velk.example");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The dialog gets a plain pointer to this object, so it is declared first and outlives the
        // dialog.
        FakeControlLocks locks(c.locked);
        QtUserLogin dialog(nullptr, nullptr, std::make_shared<SessionMutex>(), c.withLocks ? &locks : nullptr);
        EXPECT_EQ(child<QCheckBox>(dialog, "checkAd")->isEnabled(), c.checkAdEnabled);
        EXPECT_EQ(child<QLineEdit>(dialog, "editVelkUrl")->isEnabled(), c.urlEnabled);
        EXPECT_TRUE(child<QLineEdit>(dialog, "editVelkLogin")->isEnabled());
        EXPECT_TRUE(child<QLineEdit>(dialog, "editVelkPassword")->isEnabled());
        // A locked field still shows the stored value.
        EXPECT_EQ(child<QLineEdit>(dialog, "editVelkUrl")->text(), "velk.example");
        if (c.withLocks) {
            // Exact equality: the dialog has to ask about these two controls and no others. A
            // further lockable control needs a change here and in the table.
            EXPECT_EQ(locks.m_asked, QSet<QString>({"checkAd", "editVelkUrl"}));
        }
    }
}

// Construction alone has to fill the fields, without login(). The password reads back as "s3cret"
// because text() returns the real content even while the echo mode masks it on screen.
TEST(QtUserLoginTest, StoredCredentialsAreShown)
{
    login_test::clearSettings();
    storeCredentials("alice", "s3cret", "velk.example");
    QtUserLogin dialog(nullptr, nullptr, std::make_shared<SessionMutex>());
    EXPECT_EQ(child<QLineEdit>(dialog, "editVelkLogin")->text(), "alice");
    EXPECT_EQ(child<QLineEdit>(dialog, "editVelkPassword")->text(), "s3cret");
    EXPECT_EQ(child<QLineEdit>(dialog, "editVelkUrl")->text(), "velk.example");
    EXPECT_FALSE(child<QCheckBox>(dialog, "checkAd")->isChecked()) << "AdAuth absent";
    EXPECT_FALSE(dialog.isFinished());
}

// Stored single sign-on: the session's user in a locked login field, an
// empty locked password; unchecking brings back the stored values, not
// what was typed before.
TEST(QtUserLoginTest, SessionCredentialsReplaceAndRestoreTheTypedOnes)
{
    login_test::clearSettings();
    storeCredentials("alice", "s3cret", "velk.example");
    QtUtil::WriteBoolSetting(QSettings::UserScope, SettingsKeys::AdAuth, true);
    QtUserLogin dialog(nullptr, nullptr, std::make_shared<SessionMutex>());
    auto* check = child<QCheckBox>(dialog, "checkAd");
    auto* login = child<QLineEdit>(dialog, "editVelkLogin");
    auto* password = child<QLineEdit>(dialog, "editVelkPassword");
    EXPECT_TRUE(check->isChecked());
    // The expected name comes from the same system call at run time, as it depends on the account
    // that runs the test.
    EXPECT_EQ(login->text(), QString::fromStdWString(WinUtil::GetUserNameW()));
    EXPECT_TRUE(password->text().isEmpty());
    EXPECT_FALSE(login->isEnabled());
    EXPECT_FALSE(password->isEnabled());

    check->setChecked(false);
    EXPECT_TRUE(login->isEnabled());
    EXPECT_TRUE(password->isEnabled());
    EXPECT_EQ(login->text(), "alice");
    EXPECT_EQ(password->text(), "s3cret");

    // The field goes from "typed" to the session's user and then to "alice": checking the box
    // overwrites the typed text, and unchecking reads the settings, which have not changed.
    login->setText("typed");
    check->setChecked(true);
    check->setChecked(false);
    EXPECT_EQ(login->text(), "alice");
}

TEST(QtUserLoginTest, CancelFinishesTheDialog)
{
    login_test::clearSettings();
    QtUserLogin dialog(nullptr, nullptr, std::make_shared<SessionMutex>());
    // login() shows the dialog and returns at once, so the test can go on and click. The client
    // may be null here because Cancel starts no attempt.
    dialog.login();
    EXPECT_TRUE(dialog.isVisible());
    child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Cancel)->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(dialog.isFinished());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

namespace {

// The dialog against the fake server: its attempts go to the server's port.
class QtUserLoginFlowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        login_test::clearSettings();
        storeCredentials("stored", "storedpw", "127.0.0.1");
        dialog = std::make_unique<QtUserLogin>(nullptr, &facade.client, mutex);
        // Connected before an attempt can exist. The port must be set before the attempt connects,
        // so the dialog has to emit this signal ahead of that.
        QObject::connect(dialog.get(), &QtUserLogin::attemptCreated, [this](QtCstaSessionThread* attempt) {
            attempt->setPort(server.port());
            attempts << attempt;
        });
    }
    // Runs even when a test stops at a failed ASSERT, and ends the dialog's attempts while the
    // server, the client and the mutex still exist.
    void TearDown() override { dialog.reset(); }

    // The click is handled before this returns: the dialog is hidden and the attempt is already
    // recorded, so tests look at both straight away.
    void clickOk() { child<QDialogButtonBox>(*dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click(); }

    login_test::LoginServer server;
    login_test::ForwardingClient facade;
    std::shared_ptr<SessionMutex> mutex = std::make_shared<SessionMutex>();
    // A QPointer turns null when its object is deleted, so a test can see an attempt end without
    // owning it.
    QList<QPointer<QtCstaSessionThread>> attempts;
    // Last: it goes first, with every attempt it started.
    std::unique_ptr<QtUserLogin> dialog;
};

} // namespace

TEST_F(QtUserLoginFlowTest, WrongPasswordShowsTheDialogAgainAndASecondOkLogsIn)
{
    login_test::Script script;
    // Three answers serve two clicks. The first attempt uses up both refusals and reports just the
    // second, "Wrong password"; the second attempt gets the acceptance.
    script.loginAnswers = {login_test::loginRefused("Digest unknown"), login_test::loginRefused("Wrong password"),
                           std::string(login_test::LoginAccepted)};
    server.setScript(script);
    QSignalSpy failures(dialog.get(), &QtUserLogin::loginFail);
    QSignalSpy successes(dialog.get(), &QtUserLogin::loginSuccess);
    // Starts as true, so the check below also fails if the handler has not run.
    bool finishedAtSuccess = true;
    QObject::connect(dialog.get(), &QtUserLogin::loginSuccess, [&] { finishedAtSuccess = dialog->isFinished(); });

    dialog->login();
    ASSERT_TRUE(dialog->isVisible());
    child<QLineEdit>(*dialog, "editVelkLogin")->setText("alice");
    child<QLineEdit>(*dialog, "editVelkPassword")->setText("secret");
    clickOk();
    EXPECT_FALSE(dialog->isVisible()) << "hidden while the attempt runs";
    // wait() runs the event loop until the signal arrives and gives false after 15 seconds.
    ASSERT_TRUE(failures.wait(15000));
    EXPECT_EQ(failures.at(0).at(0).toString(), "Wrong password");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isFinished());
    EXPECT_EQ(child<QLineEdit>(*dialog, "editVelkLogin")->text(), "alice") << "typed values stay";
    EXPECT_EQ(QtUtil::ReadSetting(QSettings::UserScope, SettingsKeys::VelkLogin), "stored") << "nothing saved";

    clickOk();
    ASSERT_TRUE(successes.wait(15000));
    EXPECT_EQ(failures.size(), 1);
    EXPECT_FALSE(finishedAtSuccess) << "the controller hears of the success before the dialog closes";
    EXPECT_TRUE(dialog->isFinished());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // Settings are saved on success: the login name was still "stored" after the refusal and is
    // "alice" now.
    EXPECT_EQ(QtUtil::ReadSetting(QSettings::UserScope, SettingsKeys::VelkLogin), "alice");
    EXPECT_EQ(
        QtUtil::ReadEncryptedSetting(QSettings::UserScope, SettingsKeys::VelkPassword, SettingsKeys::PasswordCipherKey),
        "secret");
    EXPECT_EQ(QtUtil::ReadSetting(QSettings::UserScope, SettingsKeys::VelkUrl), "127.0.0.1");
    EXPECT_FALSE(QtUtil::ReadBoolSetting(QSettings::UserScope, SettingsKeys::AdAuth));

    ASSERT_EQ(attempts.size(), 2);
    EXPECT_EQ(dialog->currentAttempt(), attempts[1].data());
    // qWaitFor keeps events running, which a deferred deletion needs in order to happen.
    EXPECT_TRUE(QTest::qWaitFor([&] { return attempts[0].isNull(); }, 5000)) << "the first attempt is deleted";
}

// With the session's credentials the stored login name and password stay.
TEST_F(QtUserLoginFlowTest, SessionCredentialsLoginKeepsTheStoredPassword)
{
    // No script is set, so this test relies on the server accepting a login by default.
    dialog->login();
    child<QCheckBox>(*dialog, "checkAd")->setChecked(true);
    QSignalSpy successes(dialog.get(), &QtUserLogin::loginSuccess);
    clickOk();
    ASSERT_TRUE(successes.wait(15000));
    const auto logins = server.bodiesContaining("<loginRequest");
    ASSERT_EQ(logins.size(), 1u);
    // The request must carry the name from GetSessionUserName, whereas the login field is compared
    // with GetUserNameW in the test above.
    const std::string user = QString::fromStdWString(WinUtil::GetSessionUserName()).toStdString();
    EXPECT_NE(logins[0].find("<userName>" + user + "</userName>"), std::string::npos) << logins[0];
    EXPECT_EQ(QtUtil::ReadSetting(QSettings::UserScope, SettingsKeys::VelkLogin), "stored");
    EXPECT_EQ(
        QtUtil::ReadEncryptedSetting(QSettings::UserScope, SettingsKeys::VelkPassword, SettingsKeys::PasswordCipherKey),
        "storedpw");
    EXPECT_TRUE(QtUtil::ReadBoolSetting(QSettings::UserScope, SettingsKeys::AdAuth));
}

// Closing the program while the dialog's attempt waits for another one ends
// that attempt at once.
TEST_F(QtUserLoginFlowTest, DeletingTheDialogEndsItsWaitingAttempt)
{
    // With the mutex held here, the attempt is created but blocks before it connects, hence the
    // connection count of 0 below.
    mutex->lock();
    dialog->login();
    clickOk();
    ASSERT_EQ(attempts.size(), 1);
    // This has to return although the mutex is still locked, so the wait must be cancelled rather
    // than satisfied.
    dialog.reset();
    EXPECT_TRUE(attempts[0].isNull());
    EXPECT_EQ(server.server.connectionCount(), 0);
    mutex->unlock();
}

// A second OK cancels the first attempt and leaves it to end by itself; the
// dialog's end still waits for it, as for the current one, so that neither
// can run on once the facade is gone.
TEST_F(QtUserLoginFlowTest, DeletingTheDialogEndsEveryAttemptItStarted)
{
    login_test::Script silent;
    silent.loginAnswers = {std::nullopt};
    server.setScript(silent);
    dialog->login();
    clickOk();
    // Once the request has arrived, the first attempt holds the session and waits for an answer
    // that does not come.
    ASSERT_TRUE(server.server.waitForFrameContaining("<loginRequest"));
    // The dialog is hidden while an attempt runs, so the second OK is given by calling accept().
    // It creates a second attempt without waiting for the first to end.
    dialog->accept();
    ASSERT_EQ(attempts.size(), 2);

    dialog.reset();
    EXPECT_TRUE(attempts[0].isNull());
    EXPECT_TRUE(attempts[1].isNull());
    EXPECT_TRUE(mutex->tryLock()) << "no attempt holds the session any more";
    mutex->unlock();
}

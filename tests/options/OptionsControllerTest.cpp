/*
 * Drives the options controller through the dialog's own widgets, with a fake server in the same
 * process, and checks login, logout, replacing the dialog and binding a device. The controller
 * connects to the fake server's port; its responder hands requests to a demo server object for the
 * answer, but counts device bindings and, by two flags, can refuse them or leave them unanswered.
 * A test calls startController(), then openOptions(), then loginFromDialog() where it needs a
 * session, and sets a flag after the login so that the login itself is answered normally.
 */
#include "app/QtUiThread.h"
#include "Shared/Util/QtUtilities.h"
#include "Shared/Util/SettingsKeys.h"
#include "tools/demo-server/DemoServer.h"
#include "ui/OrvaNotificationWindow.h"
#include "ui/QtOptions.h"

#include "support/FakeServer.h"
#include "support/QtPrinters.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBrowser>

#include <atomic>
#include <chrono>

namespace {

using namespace std::chrono_literals;

// The controller against the fake server, which answers as the demo server
// does; device bindings can be left unanswered.
class OptionsControllerTest : public testing::Test
{
protected:
    OptionsControllerTest()
        : m_demo(demoOptions())
    {
        // A login from the dialog saves what it used, so the store is emptied before a controller
        // can read values left by an earlier test.
        QtUtil::CreateSettings(QSettings::UserScope)->clear();
        m_server.setResponder([this](const FakeServer::Frame& frame) -> std::optional<std::string> {
            if (frame.body.find("<AssignDevice") != std::string::npos) {
                // Counted before the flags are looked at, so silent and refused bindings count
                // too; the last test waits for such a silent one.
                ++m_binds;
                if (m_silentBinds)
                    return std::nullopt;
                if (m_refusedBinds)
                    return std::string("<CSTAErrorCode><operation>invalidDeviceID</operation></CSTAErrorCode>");
            }
            return m_demo.answer(frame.body);
        });
    }

    static DemoServer::Options demoOptions()
    {
        DemoServer::Options options;
        options.port = 0;
        options.firstCall = std::chrono::hours(1);
        return options;
    }

    // answerTimeout: the library's wait for each answer.
    void startController(std::chrono::milliseconds answerTimeout = 5s)
    {
        QtUiThread::Options options;
        options.serverPort = QString::number(m_server.port());
        // Ten minutes is longer than the waits in these tests, so a timed reconnect does not log
        // in behind a test's back; with beginLogin off, the login comes from the dialog's button.
        options.reconnectIntervalMs = 600000;
        options.beginLogin = false;
        options.connector.answerTimeout = answerTimeout;
        options.connector.connectTimeout = 5s;
        m_controller = std::make_unique<QtUiThread>(boost::function<void()>(), boost::function<void()>(), options);
    }

    QtOptions* openOptions()
    {
        m_controller->showOptions();
        QtOptions* dialog = m_controller->optionsDialog();
        EXPECT_NE(dialog, nullptr);
        return dialog;
    }

    template <typename T> static T* child(QtOptions* dialog, const char* name)
    {
        return dialog->findChild<T*>(QString::fromLatin1(name));
    }

    void loginFromDialog(QtOptions* dialog)
    {
        child<QLineEdit>(dialog, "editVelkLogin")->setText("agent");
        child<QLineEdit>(dialog, "editVelkPassword")->setText("secret");
        child<QLineEdit>(dialog, "editVelkUrl")->setText("127.0.0.1");
        child<QPushButton>(dialog, "btnLogin")->click();
        // Waits for the controller, not for the dialog, which may show the connection a little
        // later. A failed ASSERT leaves this helper alone; the calling test runs on.
        ASSERT_TRUE(waitUntil([this] { return m_controller->isLoggedIn(); }, 20000));
    }

    // Ends the controller while the server and the demo answers still exist. After a test that
    // reset it itself, this does nothing.
    void TearDown() override { m_controller.reset(); }

    // Atomic, so that the responder can use them from another thread than the test's.
    std::atomic<int> m_binds{0};
    std::atomic<bool> m_silentBinds{false};
    std::atomic<bool> m_refusedBinds{false};
    // Declared before the server, so it is destroyed after the responder that uses it.
    DemoServer m_demo;
    FakeServer m_server;
    std::unique_ptr<QtUiThread> m_controller;
};

} // namespace

TEST_F(OptionsControllerTest, LoginAndLogoutFromTheDialog)
{
    startController();
    QtOptions* dialog = openOptions();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    auto* title = child<QGroupBox>(dialog, "groupBox");
    auto* button = child<QPushButton>(dialog, "btnLogin");
    EXPECT_EQ(title->title(), "VELK credentials - Disconnected");

    loginFromDialog(dialog);
    ASSERT_TRUE(waitUntil([&] { return dialog->isConnected(); }));
    EXPECT_EQ(title->title(), "VELK credentials - Connected");
    EXPECT_EQ(button->text(), "Logout");
    // The login the dialog asked for saves what it used.
    EXPECT_EQ(QtUtil::ReadSetting(QSettings::UserScope, SettingsKeys::VelkLogin), "agent");
    EXPECT_EQ(
        QtUtil::ReadEncryptedSetting(QSettings::UserScope, SettingsKeys::VelkPassword, SettingsKeys::PasswordCipherKey),
        "secret");

    button->click();
    ASSERT_TRUE(waitUntil([&] { return !dialog->isConnected(); }));
    EXPECT_FALSE(m_controller->isLoggedIn());
    EXPECT_EQ(title->title(), "VELK credentials - Disconnected");
    EXPECT_EQ(button->text(), "Login");
}

TEST_F(OptionsControllerTest, OptionsBuildsAFreshDialogAndTheTrayClickShowsTheOpenOne)
{
    startController();
    // QPointer becomes null when the dialog is deleted, which is how the test sees the moment of
    // deletion.
    QPointer<QtOptions> first = openOptions();
    child<QLineEdit>(first, "editCrmLogin")->setText("unsaved edit");
    first->hide();
    m_controller->showApp();
    EXPECT_EQ(m_controller->optionsDialog(), first.data());
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(child<QLineEdit>(first, "editCrmLogin")->text(), "unsaved edit");

    QtOptions* second = openOptions();
    ASSERT_FALSE(first.isNull()) << "deleted later, by the event loop";
    EXPECT_FALSE(first->isVisible());
    // No event loop runs in the test, so the pending deleteLater() is delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull()) << "the previous dialog is deleted";
    EXPECT_TRUE(child<QLineEdit>(second, "editCrmLogin")->text().isEmpty());
}

// A dialog replaced from inside its own signal (here its Cancel's finished())
// finishes that signal's handling before it is deleted.
TEST_F(OptionsControllerTest, ADialogReplacedInsideItsOwnSignalOutlivesTheSignal)
{
    startController();
    QPointer<QtOptions> first = openOptions();
    // Runs inside reject(): the slot replaces the dialog while its finished() signal is still
    // being emitted.
    QObject::connect(first.data(), &QDialog::finished, m_controller.get(), [this] { m_controller->showOptions(); });
    first->reject();
    ASSERT_FALSE(first.isNull());
    EXPECT_FALSE(first->isVisible());
    EXPECT_NE(m_controller->optionsDialog(), first.data());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(m_controller->optionsDialog()->isVisible());
}

// The server refuses the device chosen in the dialog: the error pop-up says
// so, as it does for a refused login.
TEST_F(OptionsControllerTest, ARefusedRebindShowsTheErrorPopup)
{
    startController();
    QtOptions* dialog = openOptions();
    loginFromDialog(dialog);
    ASSERT_EQ(m_controller->alertWindow(), nullptr);

    m_refusedBinds = true;
    child<QRadioButton>(dialog, "radioDevice")->setChecked(true);
    child<QLineEdit>(dialog, "editBind")->setText("999");
    dialog->accept();
    ASSERT_TRUE(waitUntil([this] { return m_controller->alertWindow() != nullptr; }, 20000));
    Orva::OrvaNotificationWindow* popup = m_controller->alertWindow();
    EXPECT_TRUE(popup->isVisible());
    auto* title = popup->findChild<QLabel*>("titleLabel");
    auto* text = popup->findChild<QTextBrowser*>("browser");
    ASSERT_TRUE(title && text);
    EXPECT_TRUE(title->text().contains("VELK Error")) << title->text().toStdString();
    // The last word is the operation element of the responder's refusal, so the server's reason
    // reaches the user.
    EXPECT_EQ(text->toPlainText(), "Unable to bind the device: invalidDeviceID");
    EXPECT_TRUE(m_controller->isLoggedIn());
}

// A binding the server is slow to answer runs in the background: OK returns
// at once, the dialog shows that it waits, and the controller's end stops it.
TEST_F(OptionsControllerTest, RebindNeverFreezesTheDialog)
{
    // Ten minutes, so an unanswered binding cannot end by a timeout during the test.
    startController(std::chrono::milliseconds(600000));
    QtOptions* dialog = openOptions();
    loginFromDialog(dialog);
    // The login may bind as well, so the test counts from here. With one binding at login, the
    // answered one makes 2 and the silent one 3.
    const int bindsAtLogin = m_binds;

    // Answered: the wait shows and ends.
    child<QRadioButton>(dialog, "radioDevice")->setChecked(true);
    child<QLineEdit>(dialog, "editBind")->setText("201");
    dialog->accept();
    // No event loop turn stands between accept() and this check, so the binding state and the
    // cursor must be set within accept().
    EXPECT_TRUE(m_controller->isBinding());
    EXPECT_EQ(dialog->cursor().shape(), Qt::BusyCursor);
    ASSERT_TRUE(waitUntil([this] { return !m_controller->isBinding(); }, 20000));
    EXPECT_EQ(dialog->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(m_binds, bindsAtLogin + 1);

    // Unanswered: OK still returns, and the GUI keeps running.
    m_silentBinds = true;
    dialog->show();
    child<QLineEdit>(dialog, "editBind")->setText("202");
    dialog->accept();
    EXPECT_TRUE(m_controller->isBinding());
    // The count shows that the server has received the request, so the binding below is truly
    // waiting for an answer.
    ASSERT_TRUE(waitUntil([&] { return m_binds == bindsAtLogin + 2; }, 20000));
    EXPECT_TRUE(m_controller->isBinding());
    // A dialog built meanwhile shows the wait too.
    dialog = openOptions();
    EXPECT_EQ(dialog->cursor().shape(), Qt::BusyCursor);
    // The controller's end closes the connection, which ends the wait.
    m_controller.reset();
}

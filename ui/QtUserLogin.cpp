/*
 * Collects credentials and runs each login in a session thread object of its own while the dialog
 * is hidden. accept() retires the previous attempt, creates a new one, wires its outcome,
 * announces it and starts it; the outcome comes back to sessionSuccess() or sessionFail(). The
 * running attempt is held in sessionThread and cancelled earlier ones in retired, so that
 * endAttempts() can cancel and delete them all. The settings are read when the form is filled and
 * written after a successful login.
 */
#include "ui/QtUserLogin.h"

#include "app/core/ControlLocks.h"
#include "app/core/LoginCoordinator.h"
#include "app/core/QtCstaSessionThread.h"
#include "Shared/Util/QtUtilities.h"
#include "Shared/Util/SettingsKeys.h"
#include "Shared/Util/SettingsWriteBatch.h"
#include "Shared/Util/WinUtilities.h"
#include "ui/AppResources.h"

#include "ui_userlogin.h"

#include <QCheckBox>
#include <QLineEdit>

#include <algorithm>

QtUserLogin::QtUserLogin(QWidget* parent, CstaClient* client_, const std::shared_ptr<SessionMutex>& sessionMutex_,
                         const ControlLocks* locks)
    : FittedDialog(parent)
    , ui(new Ui_UserLogin)
    , client(client_)
    , sessionMutex(sessionMutex_)
{
    AppResources::ensureLoaded();
    ui->setupUi(this);
    ui->retranslateUi(this);
    setDesignedSize(minimumSize());

    // Connected before loadCredentials(), so that restoring the saved choice also sets the state
    // of the login and password fields through enableAd().
    QTUTIL_CHECK(connect(ui->checkAd, &QCheckBox::stateChanged, this, &QtUserLogin::enableAd),
                 "QtUserLogin::QtUserLogin");

    ui->checkAd->setEnabled(true);
    ui->editVelkUrl->setEnabled(true);
    if (locks) {
        ui->checkAd->setEnabled(locks->isEnabled(ui->checkAd->objectName()));
        ui->editVelkUrl->setEnabled(locks->isEnabled(ui->editVelkUrl->objectName()));
    }

    loadCredentials();
}

QtUserLogin::~QtUserLogin()
{
    endAttempts();
}

void QtUserLogin::endAttempts()
{
    QtCstaSessionThread* current = sessionThread;
    // Cleared first, so currentAttempt() no longer hands out an attempt that is being ended.
    sessionThread = nullptr;
    if (current)
        current->cancel();
    // Every attempt is cancelled before the first is deleted, so the threads wind down side by
    // side and the waits do not add up. Attempts already deleted show up as null pointers.
    for (const QPointer<QtCstaSessionThread>& old : retired)
        if (old)
            old->cancel();
    // An attempt's destructor waits for its thread, which ends at once now.
    delete current;
    for (const QPointer<QtCstaSessionThread>& old : retired)
        delete old.data();
    retired.clear();
}

void QtUserLogin::loadCredentials()
{
    // The texts go in before the box is set: checking it runs enableAd(), which puts the session's
    // user name in and clears the password. The other way round, the saved login would overwrite
    // them.
    const LoginCoordinator::Credentials saved = LoginCoordinator::savedCredentials();
    ui->editVelkLogin->setText(saved.login);
    ui->editVelkPassword->setText(saved.password);
    ui->editVelkUrl->setText(saved.url);
    // An unset choice leaves the box as the form has it.
    if (!QtUtil::ReadSetting(QSettings::UserScope, SettingsKeys::AdAuth).isEmpty())
        ui->checkAd->setChecked(saved.adAuth);
}

void QtUserLogin::saveCredentials()
{
    const SettingsWriteBatch batch;
    // With the box checked the fields hold the session's user, not typed credentials. The stored
    // login and password stay untouched, and enableAd() brings them back when the box is
    // unchecked.
    if (!ui->checkAd->isChecked()) {
        QtUtil::WriteSetting(QSettings::UserScope, SettingsKeys::VelkLogin, ui->editVelkLogin->text());
        QtUtil::WriteEncryptedSetting(QSettings::UserScope, SettingsKeys::VelkPassword, ui->editVelkPassword->text(),
                                      SettingsKeys::PasswordCipherKey);
    }
    QtUtil::WriteSetting(QSettings::UserScope, SettingsKeys::VelkUrl, ui->editVelkUrl->text());
    QtUtil::WriteBoolSetting(QSettings::UserScope, SettingsKeys::AdAuth, ui->checkAd->isChecked());
}

void QtUserLogin::login()
{
    show();
    activateWindow();
}

void QtUserLogin::enableAd(int state)
{
    const bool typed = state == Qt::Unchecked;
    ui->editVelkLogin->setEnabled(typed);
    ui->editVelkPassword->setEnabled(typed);
    if (state == Qt::Checked) {
        ui->editVelkLogin->setText(QString::fromStdWString(WinUtil::GetUserNameW()));
        ui->editVelkPassword->clear();
    } else {
        const LoginCoordinator::Credentials saved = LoginCoordinator::savedCredentials();
        ui->editVelkLogin->setText(saved.login);
        ui->editVelkPassword->setText(saved.password);
    }
}

void QtUserLogin::retireAttempt()
{
    if (!sessionThread)
        return;
    QtCstaSessionThread* old = sessionThread;
    sessionThread = nullptr;
    // Cut before cancel(), so that what the old attempt emits from here on is not taken for the
    // outcome of the new one.
    disconnect(old, nullptr, this, nullptr);
    old->cancel();
    // Deleted on this thread once its own thread has ended; until then it is
    // kept, so that the dialog's end can still wait for it.
    retired.erase(std::remove_if(retired.begin(), retired.end(),
                                 [](const QPointer<QtCstaSessionThread>& gone) { return gone.isNull(); }),
                  retired.end());
    retired.push_back(old);
    QTUTIL_CHECK(connect(old, &QThread::finished, old, &QObject::deleteLater), "QtUserLogin::accept");
    // A thread that has already ended, or never started, will not emit finished() from here on, so
    // it is deleted directly. Checking after connecting leaves no gap between the two; if both
    // happen, the second deleteLater() does no harm.
    if (!old->isRunning())
        old->deleteLater();
}

void QtUserLogin::accept()
{
    // The base accept() is not called: the dialog has no result until sessionSuccess() calls
    // done(), and a failure can simply show it again with its fields as they were.
    hide();

    const QString url = ui->editVelkUrl->text();
    const QString password = ui->editVelkPassword->text();
    const QString loginName = ui->editVelkLogin->text();
    const bool adAuth = ui->checkAd->isChecked();

    retireAttempt();
    sessionThread = new QtCstaSessionThread(loginName, password, url, adAuth, client, sessionMutex);

    // Wired before start(), so that even an attempt that ends at once is reported.
    LoginCoordinator::onOutcome(sessionThread, this, [this](LoginCoordinator::Outcome outcome, const QString& text) {
        if (outcome == LoginCoordinator::Outcome::Success)
            sessionSuccess();
        else
            sessionFail(text);
    });

    emit attemptCreated(sessionThread);
    sessionThread->start(QThread::InheritPriority);
}

void QtUserLogin::sessionSuccess()
{
    // Saved before the signal, so a receiver that reads the settings finds the credentials that
    // worked.
    saveCredentials();
    emit loginSuccess();
    done(QDialog::Accepted);
    finished = true;
}

void QtUserLogin::sessionFail(const QString& text)
{
    show();
    emit loginFail(text);
}

void QtUserLogin::reject()
{
    QDialog::reject();
    finished = true;
}

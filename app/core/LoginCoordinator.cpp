/*
 * Logs in to the server through attempt threads held in two slots, one for the login and one for
 * the reconnection cycle. An attempt is wired to its outcome handler, put in its slot and only
 * then started. When replaced or ended it leaves the slot under the lock, is cancelled outside it
 * and is normally deleted by the event loop. A repeating timer drives the cycle until an attempt
 * succeeds or the cycle is stopped. The lock guards just the two slots; the timer and the list of
 * retired attempts are used without it and so belong to the GUI thread.
 */
#include "app/core/LoginCoordinator.h"

#include "app/core/QtCstaSessionThread.h"
#include "protocol/connector/CstaClient.h"
#include "protocol/connector/CSTAGeneralResponse.h"
#include "Shared/Util/AppLogger.h"
#include "Shared/Util/QtUtilities.h"
#include "Shared/Util/SettingsKeys.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

LoginCoordinator::LoginCoordinator(CstaClient* client, std::shared_ptr<SessionMutex> sessionMutex,
                                   const Options& options, QObject* parent)
    : QObject(parent)
    , m_client(client)
    , m_sessionMutex(std::move(sessionMutex))
    , m_options(options)
{}

LoginCoordinator::~LoginCoordinator()
{
    // The timer goes first, so no new attempt of the cycle can start once the others are being
    // joined.
    delete m_reconnectTimer;
    m_reconnectTimer = nullptr;
    joinAttempts();
}

LoginCoordinator::Credentials LoginCoordinator::savedCredentials()
{
    const auto user = QSettings::UserScope;
    // The cycle calls this for each attempt, so settings changed during an outage take effect at
    // the next one.
    Credentials saved;
    saved.login = QtUtil::ReadSetting(user, SettingsKeys::VelkLogin);
    saved.password = QtUtil::ReadEncryptedSetting(user, SettingsKeys::VelkPassword, SettingsKeys::PasswordCipherKey);
    saved.url = QtUtil::ReadSetting(user, SettingsKeys::VelkUrl);
    saved.adAuth = QtUtil::ReadBoolSetting(user, SettingsKeys::AdAuth);
    return saved;
}

void LoginCoordinator::onOutcome(QtCstaSessionThread* attempt, QObject* receiver, OutcomeHandler handler)
{
    const char* const where = "LoginCoordinator::onOutcome";
    // receiver is the connection's context: when it is destroyed the connection ends, and handler
    // is not called for it any more. A success carries an empty text.
    QTUTIL_CHECK(QObject::connect(attempt, &QtCstaSessionThread::sessionSuccess, receiver,
                                  [handler] { handler(Outcome::Success, QString()); }),
                 where);
    // The failure signals share one signature, so a table can pair each with its outcome and one
    // loop connects them.
    const struct
    {
        void (QtCstaSessionThread::*signal)(const QString&);
        Outcome outcome;
    } failures[] = {
        {&QtCstaSessionThread::connectionFail, Outcome::ConnectionFail},
        {&QtCstaSessionThread::loginFail, Outcome::LoginFail},
        {&QtCstaSessionThread::monitorStartFail, Outcome::MonitorStartFail},
    };
    for (const auto& failure : failures) {
        // Copied out of the row, because the lambda is called long after this table has gone.
        const Outcome outcome = failure.outcome;
        QTUTIL_CHECK(QObject::connect(attempt, failure.signal, receiver,
                                      [handler, outcome](const QString& text) { handler(outcome, text); }),
                     where);
    }
}

bool LoginCoordinator::bindDevice(CstaClient* client, const QString& type, const QString& device, QString* failure)
{
    return QtCstaSessionThread::bindDevice(client, type, device, failure);
}

std::unique_ptr<QtCstaSessionThread> LoginCoordinator::newAttempt(const Credentials& credentials)
{
    auto attempt = std::make_unique<QtCstaSessionThread>(credentials.login, credentials.password, credentials.url,
                                                         credentials.adAuth, m_client, m_sessionMutex);
    prepareAttempt(attempt.get());
    // Queued after the attempt's outcome, whose handler may still replace it.
    const QPointer<QtCstaSessionThread> ended(attempt.get());
    // The queued call can arrive when the attempt has already been deleted; the weak pointer then
    // reads null and nothing is released.
    QTUTIL_CHECK(connect(attempt.get(), &QThread::finished, this,
                         [this, ended] {
                             if (ended)
                                 releaseEnded(ended.data());
                         }),
                 "LoginCoordinator::newAttempt");
    return attempt;
}

void LoginCoordinator::prepareAttempt(QtCstaSessionThread* attempt)
{
    attempt->setPort(m_options.serverPort);
    attempt->setStepTimeout(m_options.stepTimeout);
    const char* const where = "QtUiThread::prepareAttempt";
    QTUTIL_CHECK(connect(attempt, &QtCstaSessionThread::progressStarted, this, &LoginCoordinator::progressStarted),
                 where);
    // An attempt ended without an outcome still ends the animation it started.
    QTUTIL_CHECK(connect(attempt, &QtCstaSessionThread::progressCancelled, this, &LoginCoordinator::progressEnded),
                 where);
}

void LoginCoordinator::adoptAttempt(QtCstaSessionThread* attempt)
{
    // The adopted attempt goes into neither slot: networkError() does not reach it, and
    // joinAttempts() can end it only through endOthers.
    prepareAttempt(attempt);
    stopCycle();
}

void LoginCoordinator::startLogin(const Credentials& credentials, bool retryWhenUnreached)
{
    auto attempt = newAttempt(credentials);
    onOutcome(attempt.get(), this, [this, retryWhenUnreached](Outcome outcome, const QString& text) {
        if (outcome == Outcome::Success) {
            emit loggedIn();
            return;
        }
        emit loginFailed(text);
        // The program usually starts with the desktop session, often before
        // the network is up: a server not reached yet is tried again as after
        // a lost connection. Refused credentials are not.
        if (retryWhenUnreached && outcome == Outcome::ConnectionFail &&
            QtUtil::ReadBoolSetting(QSettings::UserScope, SettingsKeys::AutoReconnect))
            startCycle();
    });
    // The raw pointer is kept because the move below empties attempt. The slot owns the thread
    // before it runs, so a network error right after the start already finds it.
    QtCstaSessionThread* started = attempt.get();
    replaceAttempt(m_loginAttempt, std::move(attempt));
    started->start(QThread::InheritPriority);
}

void LoginCoordinator::startCycle()
{
    // Starting again while a cycle runs replaces the timer: just one ticks, and the period begins
    // anew.
    delete m_reconnectTimer;
    m_reconnectTimer = new QTimer(this);
    QTUTIL_CHECK(connect(m_reconnectTimer, &QTimer::timeout, this, &LoginCoordinator::reconnectNow),
                 "QtUiThread::startCheckConnectionSlot");
    // The first attempt comes one period after the loss, not at once.
    m_reconnectTimer->start(m_options.reconnectIntervalMs);
}

void LoginCoordinator::stopCycle()
{
    // This also runs inside the successful attempt's own handler. That works because retire()
    // leaves the deletion to the event loop instead of destroying the attempt there.
    replaceAttempt(m_reconnectAttempt, nullptr);
    delete m_reconnectTimer;
    m_reconnectTimer = nullptr;
}

void LoginCoordinator::reconnectNow()
{
    // The timer goes on ticking during an attempt. With the default period of 20 s and step
    // time-out of 60 s, an attempt still waiting for the server at the next tick is cancelled and
    // replaced by a new one.
    auto attempt = newAttempt(savedCredentials());
    onOutcome(attempt.get(), this, [this](Outcome outcome, const QString&) {
        if (outcome == Outcome::Success) {
            // The cycle ends before the signal goes out, so whoever handles loggedIn() finds
            // isReconnecting() false.
            stopCycle();
            emit loggedIn();
        } else {
            // A failed attempt of the cycle shows nothing; only the tray's animation ends.
            emit progressEnded();
        }
    });
    QtCstaSessionThread* started = attempt.get();
    replaceAttempt(m_reconnectAttempt, std::move(attempt));
    started->start(QThread::InheritPriority);
}

void LoginCoordinator::networkError(const QString& reason)
{
    // Held during the calls too: neither attempt can leave its slot, and so be deleted, while it
    // is being told.
    std::lock_guard<std::mutex> lock(m_attemptLock);
    for (QtCstaSessionThread* attempt : {m_loginAttempt.get(), m_reconnectAttempt.get()})
        if (attempt)
            attempt->networkError(reason);
}

void LoginCoordinator::replaceAttempt(std::unique_ptr<QtCstaSessionThread>& slot,
                                      std::unique_ptr<QtCstaSessionThread> attempt)
{
    std::unique_ptr<QtCstaSessionThread> old;
    {
        // A null attempt just empties the slot, as stopCycle() needs.
        std::lock_guard<std::mutex> lock(m_attemptLock);
        old.swap(slot);
        slot = std::move(attempt);
    }
    if (old)
        retire(std::move(old));
}

void LoginCoordinator::releaseEnded(QtCstaSessionThread* attempt)
{
    std::unique_ptr<QtCstaSessionThread> ended;
    {
        std::lock_guard<std::mutex> lock(m_attemptLock);
        // Compared by address, so a slot that has been given a newer attempt in the meantime is
        // left alone.
        for (std::unique_ptr<QtCstaSessionThread>* slot : {&m_loginAttempt, &m_reconnectAttempt})
            if (slot->get() == attempt)
                ended.swap(*slot);
    }
    // Not in a slot any more: replaced, and already retired.
    if (ended)
        retire(std::move(ended));
}

void LoginCoordinator::retire(std::unique_ptr<QtCstaSessionThread> attempt)
{
    // Ending an attempt waits for its thread: never inside one of its own
    // queued signals, and never under the lock the connector thread takes.
    attempt->cancel();
    // Deferred deletion needs an event loop to carry it out. With none on this thread, or with the
    // application closing down, the attempt is deleted here, which waits for its thread.
    if (QCoreApplication::closingDown() || !QAbstractEventDispatcher::instance()) {
        attempt.reset();
        return;
    }
    // Attempts deleted since the last call read as null; they are taken out here so the list does
    // not grow with every period of an outage.
    m_retiredAttempts.erase(std::remove_if(m_retiredAttempts.begin(), m_retiredAttempts.end(),
                                           [](const QPointer<QtCstaSessionThread>& gone) { return gone.isNull(); }),
                            m_retiredAttempts.end());
    // Noted before ownership passes to Qt's deferred deletion, so that joinAttempts() can still
    // find the attempt and wait for it.
    m_retiredAttempts.push_back(attempt.get());
    attempt.release()->deleteLater();
}

int LoginCoordinator::attemptsHeld() const
{
    // A running login, no attempt of the cycle and two retired ones, one of them already deleted,
    // give 2.
    int held = 0;
    {
        std::lock_guard<std::mutex> lock(m_attemptLock);
        held += m_loginAttempt ? 1 : 0;
        held += m_reconnectAttempt ? 1 : 0;
    }
    for (const QPointer<QtCstaSessionThread>& retired : m_retiredAttempts)
        held += retired ? 1 : 0;
    return held;
}

void LoginCoordinator::joinAttempts(const std::function<void()>& endOthers)
{
    // The slots are emptied under the lock, but the waits below run without it: the connector
    // thread may need the lock in networkError() meanwhile.
    std::unique_ptr<QtCstaSessionThread> login;
    std::unique_ptr<QtCstaSessionThread> reconnect;
    {
        std::lock_guard<std::mutex> lock(m_attemptLock);
        login.swap(m_loginAttempt);
        reconnect.swap(m_reconnectAttempt);
    }
    // All are told first, so they end side by side.
    for (QtCstaSessionThread* attempt : {login.get(), reconnect.get()})
        if (attempt)
            attempt->cancel();
    for (const QPointer<QtCstaSessionThread>& retired : m_retiredAttempts)
        if (retired)
            retired->cancel();
    if (endOthers)
        endOthers();
    // Deleting an attempt waits for its thread.
    login.reset();
    reconnect.reset();
    // A retired attempt that is already gone reads as null, which delete ignores. Deleting one by
    // hand also discards its pending deleteLater().
    for (const QPointer<QtCstaSessionThread>& retired : m_retiredAttempts)
        delete retired.data();
    m_retiredAttempts.clear();
}

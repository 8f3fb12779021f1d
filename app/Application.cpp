/*
 * Builds, connects and tears down the long-lived objects of the program. The constructor creates
 * the tray icon, registers the crash agent and then applies a configuration file if the settings
 * ask for one. createUiThread() comes later and hands the controller the resulting reader and the
 * callbacks that update the tray. The commands at the end are passed to that controller, so they
 * need createUiThread() to have run. Destruction takes the controller down first, because it uses
 * the other parts.
 */
#include "app/Application.h"

#include "app/core/AppConstants.h"
#include "app/SystemTrayIcon.h"
#include "Shared/Util/AppLogPlace.h"
#include "Shared/Util/CrashAgent.h"
#include "Shared/Util/CrashReportParams.h"
#include "Shared/Util/MiniDumpWriter.h"
#include "Shared/Util/QtUtilities.h"
#include "Shared/Util/SettingsKeys.h"
#include "Shared/Util/TextConvert.h"
#include "Shared/Util/WinUtilities.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <mutex>

namespace {

// Guards theInstance and instanceDestroyed, but not adminMode, which is read without a lock and so
// must be set before other threads ask for it.
std::recursive_mutex instanceMutex;
Application* theInstance = nullptr;
bool instanceDestroyed = false;
bool adminMode = false;

// The icon is a QObject of the GUI thread: a reference dropped elsewhere
// leaves the deletion to that thread.
void deleteTrayIcon(SystemTrayIcon* icon)
{
    if (icon->thread() == QThread::currentThread())
        delete icon;
    else
        icon->deleteLater();
}

} // namespace

void Application::setGlobals(bool admin)
{
    adminMode = admin;
}

Application* Application::instance()
{
    std::lock_guard<std::recursive_mutex> lock(instanceMutex);
    // The constructor runs with the mutex held and theInstance still null. Code it reaches must
    // not call instance(), as the recursive mutex would let the same thread in to start a second
    // build.
    if (!theInstance && !instanceDestroyed)
        theInstance = new Application();
    return theInstance;
}

void Application::destroyInstance()
{
    // The pointer is taken out under the lock and deleted after it is released. Calls to
    // instance() during the destruction, even from the destructor itself, therefore return null
    // without waiting. The flag is set even if nothing was ever built.
    Application* doomed = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(instanceMutex);
        doomed = theInstance;
        theInstance = nullptr;
        instanceDestroyed = true;
    }
    delete doomed;
}

void Application::prepareWidgets()
{
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
}

bool Application::isAdmin()
{
    return adminMode;
}

Application::Application()
    : m_trayIcon(new SystemTrayIcon(), &deleteTrayIcon)
{
    APP_LOG << "Application constructed";
    // Comes before the configuration is applied, so that a crash while reading the file is already
    // covered.
    initCrashHandler();
    APP_LOG << "Application constructed after init exception";
    if (QtUtil::ReadIntSetting(QSettings::UserScope, SettingsKeys::ConfigRead) == 1)
        applyConfiguration();
    APP_LOG << "Application constructed after apply TavoConfiguration";
}

Application::~Application()
{
    // The controller stops the connection and its producers before the
    // tray goes away.
    m_uiThread.reset();
    // Restores the previous signal actions and leaves the crash handler.
    m_crashAgent.reset();
    // The controller was given a raw pointer to this reader, so the reader must outlive it.
    m_configReader.reset();
    m_trayIcon.reset();
}

boost::shared_ptr<SystemTrayIcon> Application::trayIcon() const
{
    return m_trayIcon;
}

void Application::initCrashHandler()
{
    // DecodePath() returns its input when the expansion fails, so a folder may keep its %NAME%
    // references.
    const auto expanded = [](const char* path) {
        return QString::fromStdWString(WinUtil::DecodePath(TextConvert::fromUtf8(path)));
    };
    const QString dumps = expanded(AppConstants::DumpsFolder);
    const QString exceptions = expanded(AppConstants::ExceptionsFolder);
    const QString reports = expanded(AppConstants::ReportsFolder);
    for (const QString& folder : {dumps, exceptions, reports})
        QtUtil::VerifyPath(folder.toStdWString());

    // The dumps folder must stay first: the dump writer below takes its target from
    // folders.first().
    const QVector<QString> folders = {dumps, exceptions, CrashAgent::handlerLogPath()};
    const QString question = QString::fromUtf8(AppConstants::CrashQuestion);
    const CrashReportParams params(QString::fromUtf8(AppConstants::ProductShortName), AppConstants::CrashAppCodeIndex,
                                   static_cast<quint32>(QCoreApplication::applicationPid()),
                                   QString::fromUtf8(AppConstants::CrashMailbox),
                                   QtUtil::PathInAppFolder(QString::fromUtf8(AppConstants::CrashHandlerName)), folders,
                                   QString(), reports, question, question);
    MiniDumpWriter writer(folders.first(), AppConstants::DumpsKept, AppConstants::DumpModuleFilterMode, {});
    CrashAgent::Options options;
    options.logPath = QFile::encodeName(expanded(AppConstants::LogPath)).toStdString();
    m_crashAgent = std::make_unique<CrashAgent>(params, writer, options);
}

// Each early return leaves m_configReader null, so createUiThread() later passes on no control
// locks.
void Application::applyConfiguration()
{
    const QString path = QtUtil::ReadSetting(QSettings::UserScope, SettingsKeys::ConfigPath);
    const QFileInfo file(path);
    // An administrator's typo in the path would otherwise leave no trace.
    if (path.isEmpty()) {
        APP_LOG_AT("Application::applyConfiguration") << "ConfigRead is 1 but ConfigPath is empty; nothing is applied";
        return;
    }
    if (!file.exists() || !file.isFile()) {
        APP_LOG_AT("Application::applyConfiguration")
            << "the configuration file \"" << path.toStdString() << "\" named by ConfigPath "
            << (file.exists() ? "is not a regular file" : "does not exist") << "; nothing is applied";
        return;
    }
    auto reader = std::make_unique<ConfigReader>(path);
    // A file that does not load changes nothing: the user's settings stay and
    // no control is locked.
    if (!reader->load())
        return;

    // The settings are written during construction, and so before createUiThread() can build the
    // controller.
    reader->writeSettings();
    // Kept for the run: the dialogs ask it which controls stay enabled.
    m_configReader = std::move(reader);
}

void Application::createUiThread(const QtUiThread::Options& options)
{
    // The progress callback holds its own reference, so the icon lives at least as long as that
    // callback.
    const boost::shared_ptr<SystemTrayIcon> tray = m_trayIcon;
    QtUiThread::Options withLocks = options;
    // Both fields replace whatever the caller put in options; they are null when no file was
    // applied.
    withLocks.controlLocks = m_configReader.get();
    withLocks.configReader = m_configReader.get();
    m_uiThread = std::make_unique<QtUiThread>([this] { onLoggedIn(); }, [this] { onLoggedOut(); }, withLocks,
                                              [tray](const QString& text) { tray->startProgress(text); });
}

// Uses only the tray icon and a flag, so it also works if the controller calls it while still
// being constructed, when m_uiThread is not yet set.
void Application::onLoggedIn()
{
    m_trayIcon->stopProgress(SystemTrayIcon::LoggedInIcon);
    m_loggedIn = true;
    m_trayIcon->setLoggedIn(true);
}

void Application::onLoggedOut()
{
    m_trayIcon->stopProgress(SystemTrayIcon::LoggedOutIcon);
    m_loggedIn = false;
    m_trayIcon->setLoggedIn(false);
}

void Application::login()
{
    m_uiThread->login();
}

void Application::logout()
{
    // Done first, so the tray shows the logged-out state without waiting for the controller.
    onLoggedOut();
    m_uiThread->logout();
}

void Application::showApp()
{
    m_uiThread->showApp();
}

void Application::showOptions()
{
    m_uiThread->showOptions();
}

void Application::showAbout()
{
    m_uiThread->showAbout();
}

void Application::suspend()
{
    m_uiThread->suspend();
}

void Application::resume()
{
    m_uiThread->resume();
}

#include "app/Application.h"
#include "app/core/AppConstants.h"
#include "app/core/LyncHandover.h"
#include "app/core/PluginManager.h"
#include "app/core/ProgramCommandLine.h"
#include "app/EventRouter.h"
#include "app/SystemTrayIcon.h"
#include "platform/CrashSignals.h"
#include "platform/HeapTrim.h"
#include "platform/SingleInstanceLock.h"
#include "platform/SleepWatcher.h"
#include "platform/SystemError.h"
#include "platform/TerminationSignalNotifier.h"
#include "protocol/connector/CstaClient.h"
#include "Shared/Util/AppLogPlace.h"
#include "Shared/Util/ExitWatchdog.h"
#include "Shared/Util/Log.h"
#include "Shared/Util/QtUtilities.h"
#include "Shared/Util/SharedMemoryImpl.h"
#include "Shared/Util/TextConvert.h"
#include "Shared/Util/WinUtilities.h"
#include "ui/AppResources.h"

#include <QApplication>

#include <cstring>
#include <iostream>
#include <memory>
#include <string>

namespace {

std::wstring expanded(const char* path)
{
    return WinUtil::DecodePath(TextConvert::fromUtf8(path));
}

int runFirstCopy(int argc, char* argv[], bool admin, platform::SingleInstanceLock& instanceLock)
{
    Application::prepareWidgets();
    QApplication application(argc, argv);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // Before any picture is read, so that none maps Qt's image plug-ins.
    AppResources::ensureLoaded();

    const std::wstring logFolder = expanded(AppConstants::AppDataFolder);
    if (!QtUtil::VerifyPath(logFolder)) {
        // Without its log the program would run blind: refuse to start.
        const int error = platform::SystemError::lastCode();
        std::cerr << AppConstants::WindowTitle << ": cannot create the log folder " << TextConvert::toUtf8(logFolder)
                  << ": " << platform::SystemError::describe(error) << std::endl;
        return 1;
    }
    Log log(expanded(AppConstants::LogPath), AppConstants::LogRotationMiB);
    if (instanceLock.errorCode() != 0) {
        APP_LOG_AT("main") << "the single-instance lock cannot be taken, error="
                           << std::strerror(instanceLock.errorCode());
        return 1;
    }

    // Outlives everything the ordered stop ends, the plug-ins included; the
    // log outlives it.
    ExitWatchdog watchdog;
    int exitCode = 0;
    {
        PluginManager pluginManager(expanded(AppConstants::LogPath));
        Application::setGlobals(admin);
        Application* app = Application::instance();
        CstaSetLogSink(&log);

        platform::SleepWatcher sleepWatcher;
        if (!sleepWatcher.isWatching())
            APP_LOG_AT("main") << "no sleep and resume events=" << sleepWatcher.lastError().toStdString();
        platform::TerminationSignalNotifier terminationNotifier;
        // From the signal handler itself: a GUI thread held inside a plug-in
        // call would never read the signal.
        terminationNotifier.alsoWake(&watchdog.armSignal());
        EventRouter router(app->trayIcon().get(), &sleepWatcher, &terminationNotifier);
        QObject::connect(&router, &EventRouter::exitBegins, &router, [&watchdog] { watchdog.arm(); });

        QtUiThread::Options options;
        options.plugins = &pluginManager;
        app->createUiThread(options);
        APP_LOG_AT("main") << "event loop started";
        exitCode = QApplication::exec();
        // Reached without Exit only when the loop ended some other way.
        watchdog.arm();
        Application::destroyInstance();
        CstaSetLogSink(nullptr);
    }
    return exitCode;
}

} // namespace

int main(int argc, char* argv[])
{
    // Before any thread: under a file-size limit the log's write then fails
    // and is reported, where SIGXFSZ would end the program mid-line.
    platform::CrashSignals::surviveFileSizeLimit();
    // Before any thread too: the threads' blocks share the heap that the
    // trim after a large frame hands back.
    platform::HeapTrim::prepare();
    // The hand-over and the administrator test read the arguments only,
    // never the program's own path.
    const QString arguments = ProgramCommandLine::arguments(argc, argv);
    const bool admin = ProgramCommandLine::requestsAdmin(arguments);

    // Decided before any GUI object exists: a second or redundant copy needs
    // no display and writes nothing into the running copy's log.
    platform::SingleInstanceLock instanceLock(AppConstants::SingleInstanceName);
    if (SharedMemoryImpl::exists(QString::fromLatin1(AppConstants::HandoverSharedMemoryKey))) {
        // A first copy with its chat-client link set up runs: hand the call over.
        LyncHandover::forward(arguments);
        return 0;
    }
    if (instanceLock.alreadyExists())
        return 0;
    return runFirstCopy(argc, argv, admin, instanceLock);
}

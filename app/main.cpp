#include "app/AppConstants.h"
#include "app/Application.h"
#include "app/EventRouter.h"
#include "app/LyncHandover.h"
#include "app/PluginManager.h"
#include "app/SystemTrayIcon.h"
#include "platform/SingleInstanceLock.h"
#include "platform/SleepWatcher.h"
#include "platform/TerminationSignalNotifier.h"
#include "protocol/connector/CstaClient.h"
#include "Shared/Util/AppLogger.h"
#include "Shared/Util/Log.h"
#include "Shared/Util/QtUtilities.h"
#include "Shared/Util/SharedMemoryImpl.h"
#include "Shared/Util/TextConvert.h"
#include "Shared/Util/WinUtilities.h"

#include <QApplication>

#include <cstring>
#include <memory>
#include <string>

namespace {

std::wstring expanded(const char* path)
{
    return WinUtil::DecodePath(TextConvert::fromUtf8(path));
}

// The whole command line as one text, as the administrator test sees it.
std::string commandLineOf(int argc, char* argv[])
{
    std::string line;
    for (int i = 0; i < argc; ++i) {
        if (i > 0)
            line += ' ';
        line += argv[i];
    }
    return line;
}

int runFirstCopy(int argc, char* argv[], bool admin, platform::SingleInstanceLock& instanceLock)
{
    QApplication application(argc, argv);
    QGuiApplication::setQuitOnLastWindowClosed(false);

    QtUtil::VerifyPath(expanded(AppConstants::AppDataFolder));
    Log log(expanded(AppConstants::LogPath), AppConstants::LogRotationMiB);
    if (instanceLock.errorCode() != 0) {
        APP_LOG << "main"
                << "; "
                << "the single-instance lock cannot be taken, error=" << std::strerror(instanceLock.errorCode());
        return 1;
    }

    int exitCode = 0;
    {
        PluginManager pluginManager(expanded(AppConstants::LogPath));
        Application::setGlobals(&pluginManager, admin);
        Application* app = Application::instance();
        CstaSetLogSink(&log);

        platform::SleepWatcher sleepWatcher;
        if (!sleepWatcher.isWatching())
            APP_LOG << "main"
                    << "; "
                    << "no sleep and resume events=" << sleepWatcher.lastError().toStdString();
        platform::TerminationSignalNotifier terminationNotifier;
        EventRouter router(app->trayIcon().get(), &sleepWatcher, &terminationNotifier);

        app->createUiThread();
        APP_LOG << "main"
                << "; "
                << "event loop started";
        exitCode = QApplication::exec();
        // Reached without Exit only when the loop ended some other way.
        Application::destroyInstance();
        CstaSetLogSink(nullptr);
    }
    return exitCode;
}

} // namespace

int main(int argc, char* argv[])
{
    const std::string commandLine = commandLineOf(argc, argv);
    const bool admin = commandLine.find("admin") != std::string::npos;

    // Decided before any GUI object exists: a second or redundant copy needs
    // no display and writes nothing into the running copy's log.
    platform::SingleInstanceLock instanceLock(AppConstants::SingleInstanceName);
    if (SharedMemoryImpl::exists(QString::fromLatin1(AppConstants::HandoverSharedMemoryKey))) {
        // A first copy with its chat-client link set up runs: hand the call over.
        LyncHandover::forward(QString::fromLocal8Bit(commandLine.c_str()));
        return 0;
    }
    if (instanceLock.alreadyExists())
        return 0;
    return runFirstCopy(argc, argv, admin, instanceLock);
}

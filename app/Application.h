#pragma once

#include "app/core/ConfigReader.h"
#include "app/QtUiThread.h"

#include <boost/shared_ptr.hpp>

#include <memory>

class CrashAgent;
class SystemTrayIcon;

// The program-wide object of the running copy: it owns the tray icon, the
// controller, the crash agent and, when a configuration file was applied, its
// reader. The entry hands it what it needs before it exists
// (setGlobals).
class Application
{
public:
    // Stored for the life of the process; called once before instance().
    static void setGlobals(bool admin);
    // Called before the QApplication exists: widgets draw on the raster path,
    // so no window loads an OpenGL driver (under X11 Mesa's with LLVM, tens
    // of megabytes for a pop-up); the program draws nothing with OpenGL.
    static void prepareWidgets();
    // The singleton, built on the first call. After destroyInstance() it
    // stays gone: null is returned, nothing is built again.
    static Application* instance();
    // Deletes the singleton (GUI thread, at exit).
    static void destroyInstance();
    static bool isAdmin();

    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    boost::shared_ptr<SystemTrayIcon> trayIcon() const;
    QtUiThread* uiThread() const { return m_uiThread.get(); }
    // The reader of the configuration file; null while none was applied,
    // which means no control is locked.
    ConfigReader* configReader() const { return m_configReader.get(); }

    // The registration with the crash handler; null only when it could not be
    // set up.
    CrashAgent* crashAgent() const { return m_crashAgent.get(); }

    // Builds the controller, which begins the first login; the plug-ins come
    // in options.
    void createUiThread(const QtUiThread::Options& options = QtUiThread::Options());

    void onLoggedIn();
    void onLoggedOut();

    // The tray's commands and the power events.
    void login();
    void logout();
    void showApp();
    void showOptions();
    void showAbout();
    void suspend();
    void resume();

private:
    Application();
    ~Application();

    void initCrashHandler();
    void applyConfiguration();

    boost::shared_ptr<SystemTrayIcon> m_trayIcon;
    std::unique_ptr<QtUiThread> m_uiThread;
    std::unique_ptr<CrashAgent> m_crashAgent;
    std::unique_ptr<ConfigReader> m_configReader;
    bool m_loggedIn = false;
};

#pragma once

#include "app/core/PresenceInfo.h"

#include <QRect>
#include <QString>

#include <functional>
#include <vector>

class ConfigReader;
namespace platform {
class Launcher;
}

// What the options and About dialogs ask of the running program. The program
// fills it from the application object, the plug-in manager and the GUI
// thread; tests fill it with fakes, so each dialog can be built on its own.
// An empty function reads as "no" / nothing.
struct DialogContext
{
    std::function<bool()> isAdmin;
    // The configuration file's reader, or null when none was read.
    std::function<const ConfigReader*()> configReader;
    // The chat-client plug-in (id 1): loaded, and its product version.
    std::function<bool()> isLyncPluginLoaded;
    std::function<QString()> lyncPluginVersion;
    std::function<std::vector<PresenceInfo>()> customPresences;
    // A notice to the user (severity as the tray's notices take it).
    std::function<void(int severity, const QString& text, int milliseconds)> notifyAlert;
    // The part of the screen a dialog may cover (the desktop's panels left
    // out); empty: the available area of the screen the dialog is on.
    std::function<QRect()> screenArea;
    // Opens links and web pages; null: nothing is opened.
    platform::Launcher* launcher = nullptr;

    bool admin() const { return isAdmin && isAdmin(); }
    const ConfigReader* reader() const { return configReader ? configReader() : nullptr; }
    bool lyncLoaded() const { return isLyncPluginLoaded && isLyncPluginLoaded(); }
    QString lyncVersion() const { return lyncPluginVersion ? lyncPluginVersion() : QString(); }
    std::vector<PresenceInfo> presences() const
    {
        return customPresences ? customPresences() : std::vector<PresenceInfo>();
    }
    void notify(int severity, const QString& text, int milliseconds) const
    {
        if (notifyAlert)
            notifyAlert(severity, text, milliseconds);
    }
};

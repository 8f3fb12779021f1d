#pragma once

#include <QString>

// One plug-in named in the settings store's "Plugins" group.
struct PluginInfo
{
    int id = 0;   // 1 for the chat-client plug-in, 0 for anything else
    QString name; // its sub-group's name
    QString path; // the full path of the shared object
};

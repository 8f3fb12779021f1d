#pragma once

#include <QString>

// One control lock of the configuration file: the object name of a dialog
// control and whether the file leaves it enabled.
struct ConfigControlState
{
    QString objectName;
    bool enabled = false;

    bool operator==(const ConfigControlState& other) const
    {
        return objectName == other.objectName && enabled == other.enabled;
    }
};

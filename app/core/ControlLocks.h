#pragma once

#include <QString>

// Which dialog controls the applied configuration leaves enabled, asked by
// the control's object name. Without a configuration there is no such object
// and every control is enabled.
class ControlLocks
{
public:
    virtual ~ControlLocks() = default;
    virtual bool isEnabled(const QString& objectName) const = 0;
};

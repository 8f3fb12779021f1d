#pragma once

#include "ui/INotificationRef.h"

#include <QString>

class QWidget;

namespace PopupNtf {

// What a notice says.
class INotificationInfo : public virtual INotificationRef
{
public:
    virtual QString caption() const = 0;
    virtual int reservedValue() const = 0;
    // A new top-level window showing the notice; the caller owns it.
    virtual QWidget* createWindow() = 0;
};

} // namespace PopupNtf

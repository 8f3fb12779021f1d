#pragma once

#include "ui/INotificationRef.h"

#include <QColor>
#include <QPixmap>
#include <QString>

namespace Orva {

// How a notice looks: everything its window shows.
class IOrvaNotificationInfo : public virtual PopupNtf::INotificationRef
{
public:
    enum Severity
    {
        Information = 0,
        Warning = 1,
        Error = 2,
    };

    virtual int severity() const = 0;
    // Rich text: the escaped title in bold.
    virtual QString title() const = 0;
    // Plain text; line feeds break lines.
    virtual QString text() const = 0;
    virtual QPixmap pixmap() const = 0;
    virtual QPixmap closeButtonPixmap() const = 0;
    virtual QPixmap iconPixmap() const = 0;
    // Roles 0 to 5; 1 and 2 the borders, 3 and 5 the ends of the background gradient.
    virtual QColor color(int role) const = 0;
};

} // namespace Orva

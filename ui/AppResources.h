#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// The program's pictures live in a resource file compiled into the static
// application library; nothing references it there, so the linker would drop
// it unless someone asks for it. Every user of a picture calls ensureLoaded(),
// or takes the picture from picture() or icon(), which do. ensureLoaded() also
// installs the PNG reader that keeps Qt's own loaders off the image plug-ins.
class AppResources
{
public:
    static void ensureLoaded();

    // A PNG picture of the resource file; null when there is none at path.
    // Read as PNG outright, without asking Qt's image plug-ins what it is.
    static QPixmap picture(const QString& path);
    // The same picture as an icon.
    static QIcon icon(const QString& path);
};

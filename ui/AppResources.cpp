#include "ui/AppResources.h"

#include "ui/PngImagePlugin.h"

#include <QImage>
#include <QImageReader>
#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void initResources()
{
    Q_INIT_RESOURCE(resources);
}

void AppResources::ensureLoaded()
{
    // Registering twice is harmless: Qt ignores a data block it already has.
    initResources();
    PngImagePlugin::install();
}

QPixmap AppResources::picture(const QString& path)
{
    if (path.isEmpty())
        return QPixmap();
    ensureLoaded();
    QImageReader reader(path, QByteArrayLiteral("png"));
    // With a format given and no auto-detection the reader takes Qt's
    // built-in PNG handler without probing the plug-ins.
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

QIcon AppResources::icon(const QString& path)
{
    const QPixmap pixmap = picture(path);
    return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

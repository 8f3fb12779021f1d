#pragma once

#include <QByteArray>
#include <QImageIOPlugin>

// Reads PNG files by name with Qt's built-in decoder, and keeps every image
// plug-in unmapped while doing so. Qt's loaders that are given a file name
// (QPixmap(":/x.png"), QIcon::addFile, a style's own pictures) ask every
// image plug-in whether it reads "png" before they try the built-in handler,
// which maps all of them, the SVG one with its library, for the rest of the
// run. A plug-in built into the program that claims "png" is asked first,
// without loading the others, and answers with the built-in handler.
class PngImagePlugin : public QImageIOPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "PngImagePlugin.json")

public:
    // Makes the plug-in known to Qt; later calls do nothing.
    static void install();

    Capabilities capabilities(QIODevice* device, const QByteArray& format) const override;
    QImageIOHandler* create(QIODevice* device, const QByteArray& format = QByteArray()) const override;
};

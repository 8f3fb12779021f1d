#include "ui/PngImagePlugin.h"

#include <QImage>
#include <QImageIOHandler>
#include <QImageReader>
#include <QIODevice>
#include <QtPlugin>
#include <QVariant>

#include <memory>

// Defined by moc for the plug-in: the library is built with QT_STATICPLUGIN.
extern const QStaticPlugin qt_static_plugin_PngImagePlugin();

namespace {

const QByteArray pngFormat = QByteArrayLiteral("png");

// While set, this thread's reader is choosing Qt's built-in handler: the
// plug-in declines, or it would be asked again without end.
thread_local bool choosingBuiltIn = false;

bool startsLikePng(QIODevice* device)
{
    static const QByteArray signature = QByteArrayLiteral("\x89PNG\r\n\x1a\n");
    return device->peek(signature.size()) == signature;
}

// Hands everything to a reader of the same device that uses Qt's built-in
// PNG handler. Options the handler does not take (scaling, clipping) the
// outer reader applies itself.
class BuiltInPngHandler : public QImageIOHandler
{
public:
    bool canRead() const override
    {
        if (!device() || !startsLikePng(device()))
            return false;
        setFormat(pngFormat);
        return true;
    }

    bool read(QImage* image) override { return builtIn().read(image); }

    QVariant option(ImageOption option) const override
    {
        if (option == Size)
            return builtIn().size();
        if (option == ImageFormat)
            return builtIn().imageFormat();
        return QVariant();
    }

    bool supportsOption(ImageOption option) const override { return option == Size || option == ImageFormat; }

private:
    QImageReader& builtIn() const
    {
        if (!m_builtIn) {
            m_builtIn = std::make_unique<QImageReader>(device(), pngFormat);
            m_builtIn->setAutoDetectImageFormat(false);
            // The reader picks its handler on its first question.
            choosingBuiltIn = true;
            m_builtIn->canRead();
            choosingBuiltIn = false;
        }
        return *m_builtIn;
    }

    mutable std::unique_ptr<QImageReader> m_builtIn;
};

} // namespace

void PngImagePlugin::install()
{
    static const bool installed = [] {
        qRegisterStaticPluginFunction(qt_static_plugin_PngImagePlugin());
        return true;
    }();
    Q_UNUSED(installed)
}

QImageIOPlugin::Capabilities PngImagePlugin::capabilities(QIODevice* device, const QByteArray& format) const
{
    Q_UNUSED(device)
    // A file named .png that holds something else fails the handler's
    // canRead(), and Qt goes on to detect what it is.
    return choosingBuiltIn || format.toLower() != pngFormat ? Capabilities() : Capabilities(CanRead);
}

QImageIOHandler* PngImagePlugin::create(QIODevice* device, const QByteArray& format) const
{
    auto* handler = new BuiltInPngHandler;
    handler->setDevice(device);
    handler->setFormat(format.isEmpty() ? pngFormat : format);
    return handler;
}

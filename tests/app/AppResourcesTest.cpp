#include "ui/AppResources.h"
#include "app/Application.h"
#include "app/QtUiThread.h"
#include "ui/QtAbout.h"
#include "ui/QtCad.h"
#include "ui/QtOptions.h"
#include "ui/QtPhones.h"
#include "ui/QtUserLogin.h"

#include "support/FileContents.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QIcon>
#include <QImage>
#include <QListWidget>
#include <QMessageBox>
#include <QPixmap>
#include <QStringList>
#include <QTest>

#include <vector>

namespace {

// The image and icon plug-ins (and the SVG library one of them pulls in)
// mapped into this process.
QStringList mappedPicturePlugins()
{
    QStringList found;
    const QByteArray maps = fileContents(QStringLiteral("/proc/self/maps"));
    for (const QByteArray& line : maps.split('\n'))
        for (const char* part : {"/imageformats/", "/iconengines/", "libQt5Svg.so"})
            if (line.contains(part))
                found << QString::fromUtf8(line.mid(line.indexOf('/')));
    found.removeDuplicates();
    return found;
}

QStringList ownPictures()
{
    AppResources::ensureLoaded();
    QStringList paths;
    // Only the root: Qt keeps its own resources in folders below it.
    QDirIterator it(QStringLiteral(":/"), {QStringLiteral("*.png")}, QDir::Files);
    while (it.hasNext())
        paths << it.next();
    return paths;
}

// The pictures are read without Qt's image and icon plug-ins, by our reader
// or by Qt's own loaders: asking the plug-ins maps every one for the rest of
// the run, the SVG one with its library.
TEST(AppResourcesTest, EveryPictureLoadsWithoutMappingAnyImagePlugin)
{
    const QStringList paths = ownPictures();
    ASSERT_TRUE(paths.contains(QStringLiteral(":/tray_loggedin.png"))) << paths.join(' ').toStdString();

    std::vector<QImage> images;
    for (const QString& path : paths) {
        const QPixmap picture = AppResources::picture(path);
        EXPECT_FALSE(picture.isNull()) << path.toStdString();
        images.push_back(picture.toImage());
    }
    const QIcon tray = AppResources::icon(QStringLiteral(":/tray_loggedout.png"));
    ASSERT_FALSE(tray.isNull());
    EXPECT_FALSE(tray.availableSizes().isEmpty());
    // Nothing to read: nothing shown, as before.
    EXPECT_TRUE(AppResources::picture(QStringLiteral(":/no_such_picture.png")).isNull());
    EXPECT_TRUE(AppResources::picture(QString()).isNull());
    EXPECT_TRUE(AppResources::icon(QStringLiteral(":/no_such_picture.png")).isNull());

    // Qt's own loaders, given only the name, read the same pixels.
    for (int i = 0; i < paths.size(); ++i) {
        const QImage expected = QImage(paths[i]).convertToFormat(images[size_t(i)].format());
        EXPECT_EQ(images[size_t(i)], expected) << paths[i].toStdString();
        EXPECT_FALSE(QPixmap(paths[i]).isNull()) << paths[i].toStdString();
        QIcon icon;
        icon.addFile(paths[i]);
        EXPECT_FALSE(icon.availableSizes().isEmpty()) << paths[i].toStdString();
    }

    ASSERT_TRUE(fileContents(QStringLiteral("/proc/self/maps")).contains("libQt5Gui.so"));
    EXPECT_EQ(mappedPicturePlugins(), QStringList());
}

// Each shown window painted once, as the screen would have it.
void paintShown(QWidget* window)
{
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_FALSE(window->grab().isNull());
}

// The start with no settings shows the login dialog; from the tray come the
// options dialog with each of its pages, the About dialog, and from those the
// CAD editor with its warning and the phone chooser. None of them may map a
// picture plug-in.
TEST(AppResourcesTest, TheStartAndEveryDialogWithPicturesMapNoImagePlugin)
{
    if (!mappedPicturePlugins().isEmpty())
        GTEST_SKIP() << "an earlier test of this process mapped them; the suite runs each test alone";

    Application::setGlobals(false);
    Application* app = Application::instance();
    ASSERT_NE(app, nullptr);
    app->createUiThread(QtUiThread::Options());
    QtUiThread* controller = app->uiThread();
    ASSERT_NO_FATAL_FAILURE(paintShown(controller->loginDialog()));
    EXPECT_FALSE(controller->loginDialog()->windowIcon().isNull());

    controller->showApp();
    QtOptions* options = controller->optionsDialog();
    ASSERT_NO_FATAL_FAILURE(paintShown(options));
    auto* pages = options->findChild<QListWidget*>(QStringLiteral("listWidget"));
    ASSERT_NE(pages, nullptr);
    for (int row = 0; row < pages->count(); ++row) {
        pages->setCurrentRow(row);
        EXPECT_FALSE(options->grab().isNull());
    }
    controller->showAbout();
    ASSERT_NO_FATAL_FAILURE(paintShown(controller->aboutDialog()));

    QtCad cad(QStringLiteral("Name=Ticket:Type=1:Value=none:Action=3;"));
    cad.show();
    ASSERT_NO_FATAL_FAILURE(paintShown(&cad));
    // The CAD editor's warnings carry the style's own picture.
    QMessageBox warning(QMessageBox::Warning, QStringLiteral("CAD"), QStringLiteral("text"), QMessageBox::Ok, &cad);
    warning.show();
    ASSERT_NO_FATAL_FAILURE(paintShown(&warning));
    EXPECT_FALSE(warning.iconPixmap().isNull());
    QtPhones phones(PhoneCollection(1));
    phones.show();
    ASSERT_NO_FATAL_FAILURE(paintShown(&phones));

    EXPECT_EQ(mappedPicturePlugins(), QStringList());
    Application::destroyInstance();
}

// A file named .png that holds another format is read as before: the PNG
// reader leaves it to Qt's detection (which may map the plug-ins).
TEST(AppResourcesTest, AFileNamedPngThatHoldsAnotherFormatStillLoads)
{
    AppResources::ensureLoaded();
    QImage bitmap(5, 3, QImage::Format_RGB32);
    bitmap.fill(Qt::red);
    const QString path = QDir(qEnvironmentVariable("HOME")).filePath("bitmap.png");
    ASSERT_TRUE(bitmap.save(path, "BMP"));

    const QImage read(path);
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(read.convertToFormat(bitmap.format()), bitmap);
}

} // namespace

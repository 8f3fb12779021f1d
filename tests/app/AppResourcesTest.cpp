#include "ui/AppResources.h"

#include "support/FileContents.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QStringList>

#include <vector>

namespace {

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

// The pictures are read without Qt's image and icon plug-ins: asking them
// maps every one for the rest of the run, the SVG one with its library.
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

    const QByteArray maps = fileContents(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.contains("libQt5Gui.so")) << maps.toStdString();
    for (const char* part : {"/imageformats/", "/iconengines/", "libQt5Svg.so"})
        EXPECT_FALSE(maps.contains(part)) << part << " is mapped:\n" << maps.toStdString();

    // The same pixels as Qt's general loader reads (which may map plug-ins now).
    for (int i = 0; i < paths.size(); ++i) {
        const QImage expected = QImage(paths[i]).convertToFormat(images[size_t(i)].format());
        EXPECT_EQ(images[size_t(i)], expected) << paths[i].toStdString();
    }
}

} // namespace

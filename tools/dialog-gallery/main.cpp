// Renders every dialog in a few states to PNG files, so a reviewer can look
// at them: quorvan-dialog-gallery OUTPUT_FOLDER. The look is pinned (offscreen
// platform, Fusion style, DejaVu Sans 9 pt, scale 1), so pictures made on two
// machines compare. Settings go to a temporary folder, never the user's.
#include "Gallery.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QStyleFactory>
#include <QTemporaryDir>

#include <cstdio>

// Qt 5.15's offscreen platform never frees its screen when the application
// ends; its stacks pass through Qt's libraries, which the fast unwinder cannot
// walk. Read only by sanitizer builds; the environment still wins.
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:QGuiApplicationPrivate::createPlatformIntegration\n";
}

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "dialog-gallery: no temporary folder\n");
        return 1;
    }
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.path()));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_SCALE_FACTOR", "1");
    qputenv("QT_AUTO_SCREEN_SCALE_FACTOR", "0");

    QApplication application(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    return renderGallery(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}

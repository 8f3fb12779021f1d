// Renders every dialog in a few states to PNG files, so a reviewer can look
// at them: quorvan-dialog-gallery [--font FAMILY] [--points N] [--dpi N]
// [--screen WxH] [--palette dark] OUTPUT_FOLDER. The look is pinned
// (offscreen platform, Fusion style and palette, DejaVu Sans 9 pt, the
// platform's resolution, scale 1, a 1920x1080 screen), so pictures made on
// two machines compare; the options show the dialogs in a desktop's own
// face, resolution, screen size and dark palette. Settings go to
// a temporary folder, never the user's.
#include "Gallery.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontInfo>
#include <QPalette>
#include <QStyleFactory>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

namespace {

struct Options
{
    const char* family = "DejaVu Sans";
    int points = 9;
    // 0: the platform's own.
    int dpi = 0;
    QSize screen;
    bool dark = false;
    const char* folder = nullptr;
};

// A whole number from 1 to limit, or 0.
int count(const char* text, int limit)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && value >= 1 && value <= limit ? static_cast<int>(value) : 0;
}

// WIDTHxHEIGHT, each a whole number from 1 to limit; an invalid size else.
QSize dimensions(const char* text, int limit)
{
    const char* by = std::strchr(text, 'x');
    if (!by)
        return QSize();
    const std::string width(text, by);
    const int w = count(width.c_str(), limit);
    const int h = count(by + 1, limit);
    return w && h ? QSize(w, h) : QSize();
}

bool parse(int argc, char* argv[], Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argument, "--font") == 0 && hasValue && *argv[i + 1]) {
            options.family = argv[++i];
        } else if (std::strcmp(argument, "--points") == 0 && hasValue) {
            if (!(options.points = count(argv[++i], 72)))
                return false;
        } else if (std::strcmp(argument, "--dpi") == 0 && hasValue) {
            if (!(options.dpi = count(argv[++i], 600)))
                return false;
        } else if (std::strcmp(argument, "--screen") == 0 && hasValue) {
            if (!(options.screen = dimensions(argv[++i], 100000)).isValid())
                return false;
        } else if (std::strcmp(argument, "--palette") == 0 && hasValue) {
            if (std::strcmp(argv[++i], "dark") != 0)
                return false;
            options.dark = true;
        } else if (argument[0] != '-' && !options.folder) {
            options.folder = argument;
        } else {
            return false;
        }
    }
    return options.folder != nullptr;
}

// Breeze Dark's colours, the dark palette of Plasma desktops.
QPalette darkPalette()
{
    const QColor window(49, 54, 59);
    const QColor text(239, 240, 241);
    QPalette palette(window);
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Base, QColor(35, 38, 41));
        palette.setColor(group, QPalette::AlternateBase, window);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::Button, window);
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::Highlight, QColor(61, 174, 233));
        palette.setColor(group, QPalette::HighlightedText, text);
        palette.setColor(group, QPalette::Link, QColor(41, 128, 185));
        palette.setColor(group, QPalette::LinkVisited, QColor(127, 140, 141));
        palette.setColor(group, QPalette::ToolTipBase, window);
        palette.setColor(group, QPalette::ToolTipText, text);
    }
    return palette;
}

} // namespace

int main(int argc, char* argv[])
{
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: %s [--font FAMILY] [--points N] [--dpi N] [--screen WxH] [--palette dark] OUTPUT_FOLDER\n",
                     argv[0]);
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
    // Read once, when the application starts.
    if (options.dpi)
        qputenv("QT_FONT_DPI", QByteArray::number(options.dpi));

    // Qt reads only its own options; the gallery's are read above.
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    if (options.dark)
        QApplication::setPalette(darkPalette());
    const QFont face(QString::fromLocal8Bit(options.family), options.points);
    QApplication::setFont(face);
    if (QFontInfo(face).family() != face.family())
        std::fprintf(stderr, "dialog-gallery: %s is not installed; drawn in %s\n", options.family,
                     qPrintable(QFontInfo(face).family()));
    if (options.screen.isValid())
        setGalleryScreen(options.screen);
    return renderGallery(QString::fromLocal8Bit(options.folder)) ? 0 : 1;
}

// Shows a window on the X display of DISPLAY, which a window manager manages,
// in the desktop face FAMILY POINTS, and measures the title the manager draws
// in its title bar: the columns where the bar with the title differs from the
// same bar with a blank title. The same title on a wide window is the whole
// title.
//
//   abouttitlechild FAMILY POINTS about    "about <ink> whole <ink> width <px>"
//   abouttitlechild FAMILY POINTS needed   "needed <px>": the narrowest window
//                                          that shows the About box's title whole
//
// Exit code 0 when measured, 2 on a wrong call, 3 when the manager drew no
// title in time.
#include "ui/DialogContext.h"
#include "ui/QtAbout.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

// A title that draws no ink; an empty one would show the program's name.
const QString Blank = QStringLiteral(" ");

// What the X server says of a window: xprop and xwininfo ask it, not Qt,
// whose own record of the frame can lag behind the manager.
QString xTool(const char* tool, const QWidget& window, const QStringList& arguments)
{
    QProcess process;
    process.start(QString::fromLatin1(tool),
                  QStringList{QStringLiteral("-id"), QString::number(window.winId())} + arguments);
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        return QString();
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// The title bar on the screen: above the window, as wide as its frame, as
// _NET_FRAME_EXTENTS (left, right, top, bottom) gives them; empty until the
// manager has framed the window.
QRect titleBarArea(const QWidget& window)
{
    const QString extents = xTool("xprop", window, {QStringLiteral("_NET_FRAME_EXTENTS")}).section('=', 1);
    const QStringList sides = extents.split(',');
    const QString geometry = xTool("xwininfo", window, {});
    const QRegularExpression left(QStringLiteral("Absolute upper-left X:\\s+(-?\\d+)"));
    const QRegularExpression top(QStringLiteral("Absolute upper-left Y:\\s+(-?\\d+)"));
    const QRegularExpression width(QStringLiteral("\\bWidth:\\s+(\\d+)"));
    if (sides.size() != 4 || sides[2].trimmed().toInt() <= 0)
        return QRect();
    const int x = left.match(geometry).captured(1).toInt();
    const int y = top.match(geometry).captured(1).toInt();
    const int w = width.match(geometry).captured(1).toInt();
    const int bar = sides[2].trimmed().toInt();
    return QRect(x - sides[0].trimmed().toInt(), y - bar, w + sides[0].trimmed().toInt() + sides[1].trimmed().toInt(),
                 bar);
}

QImage titleBar(const QWidget& window, const QRect& area)
{
    return window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

// The title bar once the manager has drawn it: three grabs in a row alike,
// and, when given, unlike before.
std::optional<QImage> drawnTitleBar(const QWidget& window, const QRect& area, const QImage* before,
                                    const QDeadlineTimer& deadline)
{
    QImage last;
    int alike = 0;
    while (!deadline.hasExpired()) {
        QTest::qWait(25);
        const QImage now = titleBar(window, area);
        if (now.isNull() || (before && now == *before)) {
            alike = 0;
            continue;
        }
        alike = now == last ? alike + 1 : 0;
        if (alike >= 2)
            return now;
        last = now;
    }
    return std::nullopt;
}

// The width of title's ink in window's title bar, or -1.
int inkWidth(QWidget& window, const QString& title)
{
    const QDeadlineTimer deadline(20000);
    window.setWindowTitle(Blank);
    window.show();
    window.activateWindow();
    // Managed, framed and active, so that the bar keeps its look meanwhile.
    QRect area;
    if (!QTest::qWaitFor(
            [&] {
                if (!window.isActiveWindow())
                    return false;
                area = titleBarArea(window);
                return !area.isEmpty();
            },
            static_cast<int>(deadline.remainingTime()))) {
        std::fprintf(stderr, "not framed and active within 20 s\n");
        return -1;
    }
    // A change of the bar's look between the two grabs (its focus drawn
    // late) shows as a blank bar that differs; that measurement is repeated.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::optional<QImage> blank = drawnTitleBar(window, area, nullptr, deadline);
        if (!blank) {
            std::fprintf(stderr, "no blank grab\n");
            return -1;
        }
        window.setWindowTitle(title);
        const std::optional<QImage> titled = drawnTitleBar(window, area, &*blank, deadline);
        window.setWindowTitle(Blank);
        const std::optional<QImage> blankAgain =
            titled ? drawnTitleBar(window, area, &*titled, deadline) : std::nullopt;
        if (!titled || !blankAgain) {
            std::fprintf(stderr, "no grab: titled %d again %d\n", bool(titled), bool(blankAgain));
            return -1;
        }
        if (*blankAgain != *blank || blank->size() != titled->size())
            continue;
        int left = -1;
        int right = -1;
        for (int x = 0; x < blank->width(); ++x)
            for (int y = 0; y < blank->height(); ++y)
                if (blank->pixel(x, y) != titled->pixel(x, y)) {
                    if (left < 0)
                        left = x;
                    right = x;
                    break;
                }
        window.hide();
        return left < 0 ? 0 : right - left + 1;
    }
    return -1;
}

// A window with the About box's kind of title bar.
class Probe : public QDialog
{
public:
    explicit Probe(int width) { setFixedSize(width, 60); }
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    if (argc != 4 || std::atoi(argv[2]) <= 0)
        return 2;
    QApplication::setFont(QFont(QString::fromLocal8Bit(argv[1]), std::atoi(argv[2])));
    const bool needed = std::strcmp(argv[3], "needed") == 0;
    if (!needed && std::strcmp(argv[3], "about") != 0)
        return 2;

    QtAbout about{DialogContext()};
    const QString title = about.windowTitle();
    const int aboutWidth = about.width();
    Probe wide(1000);
    const int whole = inkWidth(wide, title);
    if (whole <= 0)
        return 3;
    if (!needed) {
        const int shown = inkWidth(about, title);
        if (shown < 0)
            return 3;
        std::printf("about %d whole %d width %d\n", shown, whole, aboutWidth);
        return 0;
    }
    // The narrowest width that shows it whole, by halving: wider shows more.
    int fits = 1000;
    int cut = 50;
    while (fits - cut > 1) {
        const int middle = (fits + cut) / 2;
        Probe probe(middle);
        const int shown = inkWidth(probe, title);
        if (shown < 0)
            return 3;
        (shown == whole ? fits : cut) = middle;
    }
    std::printf("needed %d width %d\n", fits, aboutWidth);
    return 0;
}

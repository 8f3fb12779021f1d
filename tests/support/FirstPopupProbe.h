#pragma once

// The program's first pop-up, alone in a process of its own: which files the
// first window maps, and the resident memory it costs beside a bare tray. The
// process is started as the program starts (the widgets' setting comes before
// the application object), so it runs as a child:
//
//     PROGRAM --first-popup-probe tray|popup|popup-default-gl
//
// "tray" shows a tray icon with a small menu only (a bare tray program's
// share), "popup" then the error pop-up as the program shows it, and
// "popup-default-gl" the same without the program's setting, as Qt would by
// default. The child prints "before PATH" for each file mapped once the tray
// is up, "after PATH" for each once the pop-up is drawn, then "VmRSS N" and
// "VmHWM N" (kB) and ends with 0; with 3 when no pop-up was exposed in time.

#include "app/Application.h"
#include "app/core/QtCstaSessionThread.h"
#include "app/PopupPresenter.h"
#include "ui/AppResources.h"
#include "ui/OrvaNotificationWindow.h"

#include <QApplication>
#include <QColor>
#include <QCoreApplication>
#include <QFile>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstring>

namespace first_popup {

constexpr const char* Flag = "--first-popup-probe";

// Every file mapped into this process now.
inline QSet<QString> mappedFiles()
{
    QSet<QString> files;
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return files;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const int path = line.indexOf('/');
        if (path >= 0)
            files.insert(QString::fromLocal8Bit(line.mid(path)));
    }
    return files;
}

inline QByteArray statusField(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return QByteArray();
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(static_cast<int>(std::strlen(field))).trimmed().split(' ').value(0);
    }
    return QByteArray();
}

// Runs everything queued, without waiting for more.
inline void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// The child's side: argv[1] is the flag, argv[2] the mode.
inline int probeMain(int argc, char* argv[])
{
    const QByteArray mode = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    if (mode != "tray" && mode != "popup" && mode != "popup-default-gl") {
        std::fprintf(stderr, "usage: %s %s tray|popup|popup-default-gl\n", argv[0], Flag);
        return 2;
    }
    if (mode != "popup-default-gl")
        Application::prepareWidgets();
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    AppResources::ensureLoaded();

    QPixmap picture(22, 22);
    picture.fill(QColor(0x2a, 0x6f, 0xb0));
    QMenu menu;
    menu.addAction(QStringLiteral("Login"));
    menu.addAction(QStringLiteral("Exit"));
    QSystemTrayIcon tray{QIcon(picture)};
    tray.setContextMenu(&menu);
    tray.show();
    settle();
    const QSet<QString> before = mappedFiles();

    for (const QString& file : before)
        std::printf("before %s\n", qPrintable(file));
    // While the pop-up, if any, is still on screen.
    const auto report = [] {
        for (const QString& file : mappedFiles())
            std::printf("after %s\n", qPrintable(file));
        std::printf("VmRSS %s\nVmHWM %s\n", statusField("VmRSS:").constData(), statusField("VmHWM:").constData());
        std::fflush(stdout);
    };
    int result = 0;
    if (mode == "tray") {
        report();
    } else {
        PopupPresenter popups;
        popups.showErrorPopup(QtCstaSessionThread::connectionFailureText(), -1);
        QCoreApplication::sendPostedEvents();
        Orva::OrvaNotificationWindow* window = popups.alertWindow();
        const auto exposed = [window] {
            return window && window->windowHandle() && window->windowHandle()->isExposed();
        };
        // Each wait ends with an event; the timer's comes at the deadline.
        QTimer deadline;
        deadline.setSingleShot(true);
        deadline.start(20000);
        while (!exposed() && deadline.isActive())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (exposed()) {
            // Drawn and flushed to the screen.
            window->repaint();
            settle();
        } else {
            result = 3;
        }
        report();
    }
    return result;
}

// What one run of the child showed.
struct Run
{
    bool finished = false;
    int exitCode = -1;
    QString output;
    QSet<QString> before;
    QSet<QString> after;
    double residentMiB = 0;
    double peakMiB = 0;

    // Files mapped once the pop-up was drawn that were not before it.
    QSet<QString> mappedByThePopup() const { return QSet<QString>(after).subtract(before); }
};

// The parent's side: program run with the flag and mode on display.
inline Run run(const QString& program, const QString& display, const char* mode, int timeoutMs = 40000)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Qt's own leaks at exit are no concern of this probe.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    child.setProcessEnvironment(environment);
    child.start(program, {QString::fromLatin1(Flag), QString::fromLatin1(mode)});
    Run result;
    result.finished = child.waitForFinished(timeoutMs);
    if (!result.finished) {
        child.kill();
        child.waitForFinished(10000);
    }
    result.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    const QString output = QString::fromLocal8Bit(child.readAllStandardOutput());
    result.output = output + QString::fromLocal8Bit(child.readAllStandardError());
    for (const QString& line : output.split('\n')) {
        const QString value = line.section(' ', 1);
        if (line.startsWith(QLatin1String("before ")))
            result.before.insert(value);
        else if (line.startsWith(QLatin1String("after ")))
            result.after.insert(value);
        else if (line.startsWith(QLatin1String("VmRSS ")))
            result.residentMiB = value.toDouble() / 1024.0;
        else if (line.startsWith(QLatin1String("VmHWM ")))
            result.peakMiB = value.toDouble() / 1024.0;
    }
    return result;
}

} // namespace first_popup

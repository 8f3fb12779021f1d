#pragma once

// A desktop with a real window manager for the tests of what a desktop draws
// around a window: a private Xvfb screen managed by openbox with Debian's
// default theme (Clearlooks, buttons "NLIMC"). It may leave a margin at the
// top for a panel, so that the work area (_NET_WORKAREA) leaves it out, and
// draw window titles bold in a face and size. What the window manager makes
// of a window is read with the X tools (xprop, xwininfo), never from Qt.
// Every wait is bounded; openbox and the display end with the object.

#include "support/PrivateXServer.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QRegularExpression>
#include <QSize>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

class OpenboxDesktop
{
public:
    struct Options
    {
        QSize screen{1280, 1024};
        // Dots per inch of the screen; 0 for Xvfb's own.
        int dpi = 0;
        // Height of a panel at the top, which the work area leaves out.
        int topPanel = 0;
        // The face of window titles, drawn bold; empty for the theme's own.
        QString titleFamily;
        int titlePoints = 10;
        // For each start of the display and of openbox.
        int timeoutMs = 20000;
    };

    explicit OpenboxDesktop(const Options& options)
        : m_options(options)
        , m_workArea(0, options.topPanel, options.screen.width(), options.screen.height() - options.topPanel)
    {
        for (const char* tool : {"openbox", "xprop", "xwininfo"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
                m_error = QStringLiteral("no %1 on the PATH (tools/install-deps.sh installs it)").arg(tool);
                return;
            }
        QFile config(m_folder.filePath(QStringLiteral("rc.xml")));
        if (!m_folder.isValid() || !config.open(QIODevice::WriteOnly) || config.write(configuration()) < 0) {
            m_error = QStringLiteral("cannot write openbox's configuration");
            return;
        }
        config.close();
        // Under a loaded suite, with other tests starting X servers side by
        // side, openbox now and then cannot reach a server that just said it
        // was ready; the desktop is then made anew, at most three times.
        const QByteArray size =
            QByteArray::number(options.screen.width()) + "x" + QByteArray::number(options.screen.height()) + "x24";
        for (int attempt = 0; attempt < 3 && !m_started; ++attempt) {
            stopOpenbox();
            m_server.reset();
            m_server = std::make_unique<PrivateXServer>(options.timeoutMs, size, options.dpi);
            m_started = startOpenbox(config.fileName());
        }
    }

    ~OpenboxDesktop() { stopOpenbox(); }

    OpenboxDesktop(const OpenboxDesktop&) = delete;
    OpenboxDesktop& operator=(const OpenboxDesktop&) = delete;

    bool started() const { return m_started; }
    // Why it did not start.
    QString error() const { return m_error; }
    // ":N", for DISPLAY.
    QString display() const { return m_server ? m_server->display() : QString(); }

    // The environment of a Qt program shown on this desktop at its
    // resolution, in place of the offscreen platform of the tests.
    QProcessEnvironment clientEnvironment() const
    {
        QProcessEnvironment environment = displayEnvironment(display());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        if (m_options.dpi > 0)
            environment.insert(QStringLiteral("QT_FONT_DPI"), QString::number(m_options.dpi));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // Qt's own leaks at exit are no concern of these tests.
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        return environment;
    }

    // The work area the window manager publishes on display, or an empty one.
    static QRect workAreaOf(const QString& display)
    {
        const QList<int> numbers = cardinals(
            run(display, QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA")}));
        return numbers.size() >= 4 ? QRect(numbers[0], numbers[1], numbers[2], numbers[3]) : QRect();
    }

    // Where the window manager drew the frame of the client window: the
    // client's place on the screen with the extents it published around it,
    // once it manages and shows the window.
    static std::optional<QRect> frameOf(const QString& display, unsigned long window)
    {
        const QString id = QString::number(window);
        const QList<int> extents = cardinals(
            run(display, QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")}));
        const QString info =
            QString::fromLocal8Bit(run(display, QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}));
        if (extents.size() != 4 || !info.contains(QLatin1String("IsViewable")))
            return std::nullopt;
        const auto field = [&info](const char* name) {
            const QRegularExpression line(QString::fromLatin1(name) + QStringLiteral(":\\s*(-?\\d+)"));
            const QRegularExpressionMatch match = line.match(info);
            return match.hasMatch() ? match.captured(1).toInt() : -1;
        };
        const QRect client(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
                           field("Height"));
        // left, right, top, bottom
        return client.adjusted(-extents[0], -extents[2], extents[1], extents[3]);
    }

private:
    static constexpr const char* ReadyMark = "openbox-manages-the-display";

    QByteArray configuration() const
    {
        QByteArray font;
        if (!m_options.titleFamily.isEmpty())
            for (const char* place : {"ActiveWindow", "InactiveWindow"})
                font += QByteArray("<font place=\"") + place + "\"><name>" +
                        m_options.titleFamily.toHtmlEscaped().toUtf8() + "</name><size>" +
                        QByteArray::number(m_options.titlePoints) +
                        "</size><weight>bold</weight><slant>normal</slant></font>\n";
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
               "<margins><top>" +
               QByteArray::number(m_options.topPanel) +
               "</top><bottom>0</bottom><left>0</left><right>0</right></margins>\n"
               "<theme><name>Clearlooks</name><titleLayout>NLIMC</titleLayout><keepBorder>yes</keepBorder>\n" +
               font + "</theme>\n</openbox_config>\n";
    }

    // Ready once openbox runs its start-up command, which it does when it
    // manages the screen, and publishes the work area its margin leaves.
    bool startOpenbox(const QString& config)
    {
        if (!m_server->started()) {
            m_error = m_server->error();
            return false;
        }
        QProcessEnvironment environment = displayEnvironment(display());
        // Neither the user's themes nor settings.
        for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            environment.insert(QString::fromLatin1(variable), m_folder.path());
        m_openbox = std::make_unique<QProcess>();
        m_openbox->setProcessEnvironment(environment);
        m_openbox->setProcessChannelMode(QProcess::MergedChannels);
        // The start-up command writes to openbox's own output.
        m_openbox->start(QStringLiteral("openbox"),
                         {QStringLiteral("--sm-disable"), QStringLiteral("--config-file"), config,
                          QStringLiteral("--startup"), QStringLiteral("echo ") + QLatin1String(ReadyMark)});
        const QDeadlineTimer deadline(m_options.timeoutMs);
        QByteArray said;
        while (!said.contains(ReadyMark)) {
            if (m_openbox->state() == QProcess::NotRunning || deadline.hasExpired() ||
                !m_openbox->waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())))) {
                said += m_openbox->readAll();
                if (said.contains(ReadyMark))
                    break;
                m_error = QStringLiteral("openbox did not start on %1 within %2 ms: ")
                              .arg(display())
                              .arg(m_options.timeoutMs) +
                          QString::fromLocal8Bit(said);
                return false;
            }
            said += m_openbox->readAll();
        }
        while (workAreaOf(display()) != m_workArea) {
            if (deadline.hasExpired() || m_openbox->state() != QProcess::Running) {
                m_error = QStringLiteral("openbox published no work area of the panel's on %1 within %2 ms: ")
                              .arg(display())
                              .arg(m_options.timeoutMs) +
                          QString::fromLocal8Bit(said + m_openbox->readAll());
                return false;
            }
            QTest::qWait(20);
        }
        return true;
    }

    void stopOpenbox()
    {
        if (!m_openbox || m_openbox->state() == QProcess::NotRunning)
            return;
        m_openbox->terminate();
        if (!m_openbox->waitForFinished(10000)) {
            m_openbox->kill();
            m_openbox->waitForFinished(10000);
        }
    }

    static QProcessEnvironment displayEnvironment(const QString& display)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display);
        return environment;
    }

    static QByteArray run(const QString& display, const QString& program, const QStringList& arguments)
    {
        QProcess tool;
        tool.setProcessEnvironment(displayEnvironment(display));
        tool.start(program, arguments);
        if (!tool.waitForFinished(5000)) {
            tool.kill();
            tool.waitForFinished(10000);
            return QByteArray();
        }
        return tool.readAllStandardOutput();
    }

    // The numbers of a CARDINAL property as xprop prints it ("NAME(CARDINAL) = 0, 30, 1366, 738").
    static QList<int> cardinals(const QByteArray& line)
    {
        QList<int> numbers;
        const int equals = line.indexOf('=');
        if (equals < 0)
            return numbers;
        for (const QByteArray& part : line.mid(equals + 1).split(',')) {
            bool number = false;
            const int value = part.trimmed().toInt(&number);
            if (!number)
                return QList<int>();
            numbers.append(value);
        }
        return numbers;
    }

    Options m_options;
    QRect m_workArea;
    QTemporaryDir m_folder;
    std::unique_ptr<PrivateXServer> m_server;
    std::unique_ptr<QProcess> m_openbox;
    bool m_started = false;
    QString m_error;
};

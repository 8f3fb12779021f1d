#pragma once

// A desktop with a real window manager for the tests that place a window:
// a private Xvfb screen with openbox, whose margin at the top stands for a
// panel there, so that the work area (_NET_WORKAREA) leaves it out. What the
// window manager makes of a window is read with the X tools (xprop,
// xwininfo), never from Qt: the title bar and borders it draws, and where
// they lie. Every wait is bounded.

#include "support/PrivateXServer.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QRegularExpression>
#include <QSize>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

class OpenboxDesktop
{
public:
    OpenboxDesktop(const QSize& screen, int topPanel)
        : m_workArea(0, topPanel, screen.width(), screen.height() - topPanel)
    {
        for (const char* tool : {"openbox", "xprop", "xwininfo"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
                m_error = QStringLiteral("no %1 on the PATH (tools/install-deps.sh installs it)").arg(tool);
                return;
            }
        QFile config(m_folder.filePath(QStringLiteral("rc.xml")));
        if (!m_folder.isValid() || !config.open(QIODevice::WriteOnly) ||
            config.write("<?xml version=\"1.0\"?>\n<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
                         "<margins><top>" +
                         QByteArray::number(topPanel) +
                         "</top><bottom>0</bottom><left>0</left><right>0</right></margins>\n"
                         "</openbox_config>\n") < 0) {
            m_error = QStringLiteral("cannot write openbox's configuration");
            return;
        }
        config.close();
        // Under a loaded suite, with other tests starting X servers side by
        // side, openbox now and then cannot reach a server that just said it
        // was ready; the desktop is then made anew, at most three times.
        const QByteArray size = QByteArray::number(screen.width()) + "x" + QByteArray::number(screen.height()) + "x24";
        for (int attempt = 0; attempt < 3 && !m_started; ++attempt) {
            stopOpenbox();
            m_server = std::make_unique<PrivateXServer>(20000, size);
            m_started = startOpenbox(config.fileName());
        }
    }

    ~OpenboxDesktop() { stopOpenbox(); }

    OpenboxDesktop(const OpenboxDesktop&) = delete;
    OpenboxDesktop& operator=(const OpenboxDesktop&) = delete;

    bool started() const { return m_started; }
    QString error() const { return m_error; }
    QString display() const { return m_server ? m_server->display() : QString(); }
    // The screen less the panel, as the window manager publishes it.
    QRect workArea() const { return m_workArea; }

    // For a program shown on this desktop.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display());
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
    // Ready once openbox publishes the work area its margin leaves.
    bool startOpenbox(const QString& config)
    {
        if (!m_server->started()) {
            m_error = m_server->error();
            return false;
        }
        m_openbox = std::make_unique<QProcess>();
        m_openbox->setProcessEnvironment(environment());
        m_openbox->setProcessChannelMode(QProcess::MergedChannels);
        m_openbox->start(QStringLiteral("openbox"),
                         {QStringLiteral("--sm-disable"), QStringLiteral("--config-file"), config});
        if (!m_openbox->waitForStarted(10000)) {
            m_error = QStringLiteral("openbox did not start");
            return false;
        }
        const QDeadlineTimer deadline(20000);
        while (workAreaOf(display()) != m_workArea) {
            if (deadline.hasExpired() || m_openbox->state() != QProcess::Running) {
                m_error =
                    QStringLiteral("openbox published no work area of the panel's on %1 within 20 s: ").arg(display()) +
                    QString::fromLocal8Bit(m_openbox->readAll());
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

    static QByteArray run(const QString& display, const QString& program, const QStringList& arguments)
    {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display);
        tool.setProcessEnvironment(environment);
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

    QRect m_workArea;
    QTemporaryDir m_folder;
    std::unique_ptr<PrivateXServer> m_server;
    std::unique_ptr<QProcess> m_openbox;
    bool m_started = false;
    QString m_error;
};

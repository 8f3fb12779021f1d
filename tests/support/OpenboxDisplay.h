#pragma once

// A private X display at a resolution, managed by openbox with Debian's
// default theme (Clearlooks, buttons "NLIMC"), which draws window titles bold
// in a face and size: the title bars and frames a desktop really draws, for
// the tests of what fits in them. Every wait is bounded; openbox and the
// display end with the object.

#include "support/PrivateXServer.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

class OpenboxDisplay
{
public:
    OpenboxDisplay(int dpi, const QString& titleFamily, int titlePoints, int timeoutMs = 20000)
        : m_server(timeoutMs, QByteArrayLiteral("1280x1024x24"), dpi)
    {
        if (!m_server.started()) {
            m_error = m_server.error();
            return;
        }
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (openbox.isEmpty() || !m_folder.isValid()) {
            m_error = QStringLiteral("no openbox on the PATH (tools/install-deps.sh installs it)");
            return;
        }
        const QString config = m_folder.filePath(QStringLiteral("rc.xml"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly) || file.write(configuration(titleFamily, titlePoints)) < 0) {
            m_error = QStringLiteral("cannot write ") + config;
            return;
        }
        file.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_server.display());
        environment.insert(QStringLiteral("HOME"), m_folder.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_folder.path());
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_folder.path());
        m_openbox.setProcessEnvironment(environment);
        m_openbox.setProcessChannelMode(QProcess::MergedChannels);
        // openbox runs the start-up command once it manages the screen; the
        // command writes to openbox's own output.
        m_openbox.start(openbox, {QStringLiteral("--sm-disable"), QStringLiteral("--config-file"), config,
                                  QStringLiteral("--startup"), QStringLiteral("echo ") + QLatin1String(ReadyMark)});
        const QDeadlineTimer deadline(timeoutMs);
        QByteArray said;
        while (!said.contains(ReadyMark)) {
            if (m_openbox.state() == QProcess::NotRunning || deadline.hasExpired() ||
                !m_openbox.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())))) {
                said += m_openbox.readAll();
                if (said.contains(ReadyMark))
                    break;
                m_error = QStringLiteral("openbox did not start within %1 ms: ").arg(timeoutMs) +
                          QString::fromLocal8Bit(said);
                stop();
                return;
            }
            said += m_openbox.readAll();
        }
        m_started = true;
    }

    ~OpenboxDisplay() { stop(); }

    OpenboxDisplay(const OpenboxDisplay&) = delete;
    OpenboxDisplay& operator=(const OpenboxDisplay&) = delete;

    bool started() const { return m_started; }
    // ":N", for DISPLAY.
    QString display() const { return m_server.display(); }
    // Why it did not start.
    QString error() const { return m_error; }

    // The environment of a Qt program shown on this display at dpi, in place
    // of the offscreen platform of the tests.
    QProcessEnvironment clientEnvironment(int dpi) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("QT_FONT_DPI"), QString::number(dpi));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // Qt's own leaks at exit are no concern of these tests.
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        return environment;
    }

private:
    static constexpr const char* ReadyMark = "openbox-manages-the-display";

    static QByteArray configuration(const QString& family, int points)
    {
        QByteArray font;
        for (const char* place : {"ActiveWindow", "InactiveWindow"})
            font += QByteArray("<font place=\"") + place + "\"><name>" + family.toHtmlEscaped().toUtf8() +
                    "</name><size>" + QByteArray::number(points) +
                    "</size><weight>bold</weight><slant>normal</slant></font>\n";
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
               "<theme><name>Clearlooks</name><titleLayout>NLIMC</titleLayout><keepBorder>yes</keepBorder>\n" +
               font + "</theme>\n</openbox_config>\n";
    }

    void stop()
    {
        if (m_openbox.state() != QProcess::NotRunning) {
            m_openbox.terminate();
            if (!m_openbox.waitForFinished(10000)) {
                m_openbox.kill();
                m_openbox.waitForFinished(10000);
            }
        }
    }

    // Declared first: it is stopped last.
    PrivateXServer m_server;
    QTemporaryDir m_folder;
    QProcess m_openbox;
    bool m_started = false;
    QString m_error;
};

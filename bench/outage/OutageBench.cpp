// A long outage, shortened: the controller's reconnection cycle runs its
// attempts against a server that never answers, with the tray's progress
// animation shown as the program shows it, and the resident memory is read
// after the first attempts and after the last. Run by hand, outside CI:
//
//     bench_outage                 both ways side by side, 500 attempts each
//     bench_outage login           the server accepts TLS, never answers the login
//     bench_outage handshake       the server accepts TCP, never answers the TLS handshake
//     options: --attempts N (500) --warmup N (50) --interval MS (1500) --step MS (1000)
//
// The server runs in a child process (this program with --serve), so that
// only the client's memory is measured. A growth after the warm-up of at
// most 1 KB per attempt is the goal.
#include "app/QtUiThread.h"
#include "app/SystemTrayIcon.h"
#include "protocol/connector/CstaClient.h"
#include "Shared/Util/QtUtilities.h"
#include "Shared/Util/SettingsKeys.h"
#include "tools/fakeserver/FakeServer.h"

#include <boost/log/core.hpp>

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <malloc.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

namespace {

struct Settings
{
    QString mode;
    int attempts = 500;
    int warmup = 50;
    int intervalMs = 1500;
    int stepMs = 1000;
    QString serve;
};

bool parse(const QStringList& args, Settings& settings)
{
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == "--serve" && hasValue)
            settings.serve = args[++i];
        else if (arg == "--attempts" && hasValue)
            settings.attempts = args[++i].toInt();
        else if (arg == "--warmup" && hasValue)
            settings.warmup = args[++i].toInt();
        else if (arg == "--interval" && hasValue)
            settings.intervalMs = args[++i].toInt();
        else if (arg == "--step" && hasValue)
            settings.stepMs = args[++i].toInt();
        else if ((arg == "login" || arg == "handshake") && settings.mode.isEmpty())
            settings.mode = arg;
        else
            return false;
    }
    return settings.warmup > 0 && settings.attempts > settings.warmup && settings.intervalMs > 0 && settings.stepMs > 0;
}

// Resident set and heap in use, in KB.
struct Memory
{
    long rssKb = 0;
    long heapKb = 0;
};

Memory measure()
{
    Memory memory;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                memory.rssKb = line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    memory.heapKb = static_cast<long>(mallinfo2().uordblks / 1024);
    return memory;
}

// The server side, until its standard input closes.
int serve(int argc, char** argv, const QString& mode)
{
    QCoreApplication application(argc, argv);
    std::unique_ptr<FakeServer> tlsServer;
    QTcpServer tcpServer;
    int port = 0;
    if (mode == "login") {
        // Takes the handshake and every frame, and answers none.
        tlsServer = std::make_unique<FakeServer>();
        port = tlsServer->port();
    } else {
        // Takes each connection and its bytes, and never says a word.
        QObject::connect(&tcpServer, &QTcpServer::newConnection, &tcpServer, [&tcpServer] {
            while (QTcpSocket* socket = tcpServer.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        if (!tcpServer.listen(QHostAddress::LocalHost, 0))
            return 1;
        port = tcpServer.serverPort();
    }
    std::cout << port << std::endl;
    std::thread stdinWatch([] {
        std::string ignored;
        while (std::getline(std::cin, ignored)) {
        }
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    });
    const int result = application.exec();
    stdinWatch.join();
    return result;
}

int runClient(int argc, char** argv, const Settings& settings)
{
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Measured without the program's log file.
    boost::log::core::get()->set_logging_enabled(false);
    QApplication application(argc, argv);

    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QCoreApplication::applicationFilePath(), {"--serve", settings.mode});
    if (!server.waitForReadyRead(10000)) {
        std::cerr << "the server did not start\n";
        return 1;
    }
    const QString port = QString::fromLatin1(server.readLine().trimmed());

    const auto user = QSettings::UserScope;
    QtUtil::WriteSetting(user, SettingsKeys::VelkUrl, "127.0.0.1");
    QtUtil::WriteSetting(user, SettingsKeys::VelkLogin, "agent");
    QtUtil::WriteEncryptedSetting(user, SettingsKeys::VelkPassword, "secret", SettingsKeys::PasswordCipherKey);
    QtUtil::WriteBoolSetting(user, SettingsKeys::AutoReconnect, true);

    int started = 0;
    int ended = 0;
    {
        SystemTrayIcon tray;
        // A notification-area host draws the icon at each change, at the sizes it shows.
        QSystemTrayIcon* shown = tray.findChild<QSystemTrayIcon*>();
        QObject::connect(&tray, &SystemTrayIcon::iconChanged, &tray, [shown] {
            for (const int size : {16, 22, 32, 48})
                shown->icon().pixmap(size, size);
        });

        QtUiThread::Options options;
        options.beginLogin = false;
        options.serverPort = port;
        options.reconnectIntervalMs = settings.intervalMs;
        options.connector.answerTimeout = std::chrono::milliseconds(settings.stepMs);
        options.connector.connectTimeout = std::chrono::milliseconds(settings.stepMs);
        // As the program's application object wires the tray.
        QtUiThread controller(
            [&tray] {
                tray.stopProgress(SystemTrayIcon::LoggedInIcon);
                tray.setLoggedIn(true);
            },
            [&tray, &ended] {
                tray.stopProgress(SystemTrayIcon::LoggedOutIcon);
                tray.setLoggedIn(false);
                ++ended;
            },
            options,
            [&tray, &started](const QString& text) {
                tray.startProgress(text);
                ++started;
            });
        controller.startCheckConnectionSlot();

        Memory afterWarmup;
        const QDeadlineTimer deadline(static_cast<qint64>(settings.attempts) * settings.intervalMs * 3 + 30000);
        while (ended < settings.attempts && !deadline.hasExpired()) {
            const int before = ended;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
            if (before < settings.warmup && ended >= settings.warmup)
                afterWarmup = measure();
            if (ended / 50 != before / 50)
                std::cerr << settings.mode.toStdString() << ": " << ended << " attempts\n";
        }
        const Memory atEnd = measure();
        if (ended < settings.attempts) {
            std::cerr << "only " << ended << " attempts ended in time\n";
            return 1;
        }
        if (controller.isLoggedIn()) {
            std::cerr << "an attempt logged in\n";
            return 1;
        }
        const int span = settings.attempts - settings.warmup;
        std::printf("%s: %d attempts ended (%d showed progress)\n"
                    "  after %4d: RSS %7ld KB  heap %7ld KB\n"
                    "  after %4d: RSS %7ld KB  heap %7ld KB\n"
                    "  growth per attempt over the last %d: RSS %.2f KB  heap %.2f KB\n",
                    settings.mode.toStdString().c_str(), ended, started, settings.warmup, afterWarmup.rssKb,
                    afterWarmup.heapKb, settings.attempts, atEnd.rssKb, atEnd.heapKb, span,
                    double(atEnd.rssKb - afterWarmup.rssKb) / span, double(atEnd.heapKb - afterWarmup.heapKb) / span);
        std::fflush(stdout);
    }
    server.closeWriteChannel();
    if (!server.waitForFinished(10000))
        server.kill();
    return 0;
}

// Both ways side by side, each in a process of its own.
int runBoth(const QStringList& args)
{
    QProcess login;
    QProcess handshake;
    login.setProcessChannelMode(QProcess::ForwardedChannels);
    handshake.setProcessChannelMode(QProcess::ForwardedChannels);
    const QString program = QStringLiteral("/proc/self/exe");
    const QStringList rest = args.mid(1);
    login.start(program, QStringList{"login"} + rest);
    handshake.start(program, QStringList{"handshake"} + rest);
    const int limitMs = 3 * 3600 * 1000;
    const bool done = login.waitForFinished(limitMs) && handshake.waitForFinished(limitMs);
    return done && login.exitCode() == 0 && handshake.exitCode() == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    Settings settings;
    if (!parse(args, settings)) {
        std::cerr << "usage: bench_outage [login|handshake] [--attempts N] [--warmup N] [--interval MS] "
                     "[--step MS]\n";
        return 2;
    }
    if (!settings.serve.isEmpty())
        return serve(argc, argv, settings.serve);
    if (settings.mode.isEmpty())
        return runBoth(args);
    return runClient(argc, argv, settings);
}

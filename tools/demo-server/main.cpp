// quorvan-demo-server: a stand-in phone-system server for trying the program
// on one machine, and the helper that points the program at it.

#include "tools/demo-server/DemoServer.h"

#include "platform/TerminationSignalNotifier.h"
#include "Shared/Util/QtUtilities.h"
#include "Shared/Util/SettingsKeys.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QStringList>

#include <cstdio>
#include <iostream>

namespace {

const char* const DemoAddress = "127.0.0.1";
const char* const DemoUser = "demo";

void usage()
{
    std::cout << "usage: quorvan-demo-server [--port N] [--interval SECONDS]\n"
                 "       quorvan-demo-server --seed-settings\n"
                 "\n"
                 "Without options: listens with TLS on 127.0.0.1 port 7778, accepts any login and\n"
                 "plays an incoming call on the monitored device every 30 seconds.\n"
                 "--seed-settings: points the program's settings at this server (user \"demo\",\n"
                 "password \"demo\", automatic login, a call action that echoes the caller) unless\n"
                 "another server is configured; exit code 0 when seeded, 3 when left alone.\n";
}

// Exit code 3: a server of the user's own is configured and nothing was written.
int seedSettings()
{
    const auto scope = QSettings::UserScope;
    const QString server = QtUtil::ReadSetting(scope, SettingsKeys::VelkUrl);
    const QString login = QtUtil::ReadSetting(scope, SettingsKeys::VelkLogin);
    if (!server.isEmpty() && !(server == DemoAddress && login == DemoUser)) {
        std::cout << "A server is configured (" << server.toStdString() << "): settings left as they are.\n";
        return 3;
    }
    QtUtil::WriteSetting(scope, SettingsKeys::VelkUrl, QString::fromLatin1(DemoAddress));
    QtUtil::WriteSetting(scope, SettingsKeys::VelkLogin, QString::fromLatin1(DemoUser));
    QtUtil::WriteEncryptedSetting(scope, SettingsKeys::VelkPassword, QStringLiteral("demo"),
                                  SettingsKeys::PasswordCipherKey);
    QtUtil::WriteBoolSetting(scope, SettingsKeys::AdAuth, false);
    QtUtil::WriteBoolSetting(scope, SettingsKeys::AutoLogin, true);
    QtUtil::WriteBoolSetting(scope, SettingsKeys::AutoReconnect, true);
    // Bound to the current device.
    QtUtil::WriteSetting(scope, SettingsKeys::BindType, QString());
    QtUtil::WriteSetting(scope, SettingsKeys::BindValue, QString());
    // On ringing, start "echo" with the caller, so each demo call shows on the terminal.
    QtUtil::WriteBoolSetting(scope, SettingsKeys::Inbound, false);
    QtUtil::WriteBoolSetting(scope, SettingsKeys::Outbound, false);
    QtUtil::WriteBoolSetting(scope, SettingsKeys::OnAnswer, false);
    QtUtil::WriteBoolSetting(scope, SettingsKeys::OnAppearance, true);
    QtUtil::WriteBoolSetting(scope, SettingsKeys::Prompt, false);
    QtUtil::WriteIntSetting(scope, SettingsKeys::AppUsed, 1);
    QtUtil::WriteSetting(scope, SettingsKeys::AppPathSetting, QStringLiteral("echo"));
    QtUtil::WriteSetting(scope, SettingsKeys::CmdLineSetting,
                         QStringLiteral("Demo call from %CallerName% %CallerNumber%, call %GlobalCallId%"));
    QtUtil::WriteBoolSetting(scope, SettingsKeys::EnabledEnd, true);
    QtUtil::WriteIntSetting(scope, SettingsKeys::AppUsedEnd, 1);
    QtUtil::WriteSetting(scope, SettingsKeys::AppPathEndSetting, QStringLiteral("echo"));
    QtUtil::WriteSetting(scope, SettingsKeys::CmdLineEndSetting,
                         QStringLiteral("Demo call %CallId% ended after %CallDuration% s"));
    const QScopedPointer<QSettings> settings(QtUtil::CreateSettings(scope));
    std::cout << "Settings written to " << settings->fileName().toStdString() << ": server " << DemoAddress << ", user "
              << DemoUser << ", automatic login.\n";
    return 0;
}

bool readNumber(const QStringList& args, int& index, int& value)
{
    if (index + 1 >= args.size())
        return false;
    bool ok = false;
    value = args.at(++index).toInt(&ok);
    return ok && value >= 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    DemoServer::Options options;
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        int value = 0;
        if (arg == "--seed-settings") {
            return seedSettings();
        } else if (arg == "--port" && readNumber(args, i, value) && value > 0 && value < 65536) {
            options.port = value;
        } else if (arg == "--interval" && readNumber(args, i, value) && value > 0) {
            options.callInterval = std::chrono::seconds(value);
        } else if (arg == "--help" || arg == "-h") {
            usage();
            return 0;
        } else {
            std::cerr << "quorvan-demo-server: bad argument " << arg.toStdString() << "\n";
            usage();
            return 2;
        }
    }
    options.log = [](const std::string& line) {
        std::cout << QDateTime::currentDateTime().toString("HH:mm:ss.zzz").toStdString() << " " << line << std::endl;
    };

    platform::TerminationSignalNotifier termination;
    QTUTIL_CHECK(QObject::connect(&termination, &platform::TerminationSignalNotifier::terminationRequested, &app,
                                  [&app](int) { app.quit(); }),
                 "main");

    DemoServer server(options);
    if (!server.isListening()) {
        std::cerr << "quorvan-demo-server: cannot listen on 127.0.0.1 port " << options.port << "\n";
        return 1;
    }
    std::cout << "Demo server listening with TLS on 127.0.0.1 port " << server.port() << "; a demo call every "
              << std::chrono::duration_cast<std::chrono::seconds>(options.callInterval).count() << " s once the "
              << "client monitors its device." << std::endl;
    const int code = app.exec();
    std::cout << "Demo server stopped." << std::endl;
    return code;
}

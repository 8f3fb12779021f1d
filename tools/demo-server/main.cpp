// quorvan-demo-server: a stand-in phone-system server for trying the program
// on one machine, and the helper that points the program at it.

#include "tools/demo-server/DemoServer.h"
#include "tools/demo-server/DemoSetup.h"

#include "platform/TerminationSignalNotifier.h"
#include "Shared/Util/QtUtilities.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QStringList>

#include <cstdio>
#include <iostream>

namespace {

void usage()
{
    std::cout << "usage: quorvan-demo-server [--port N] [--interval SECONDS]\n"
                 "       quorvan-demo-server --seed-settings\n"
                 "       quorvan-demo-server --program-running\n"
                 "\n"
                 "Without options: listens with TLS on 127.0.0.1 port 7778, accepts any login and\n"
                 "plays an incoming call on the monitored device every 30 seconds.\n"
                 "--seed-settings: when the user has no settings file yet, writes one that points\n"
                 "the program at this server (user \"demo\", password \"demo\", automatic login, a\n"
                 "call action that echoes the caller); an existing file is never changed. Exit\n"
                 "code 0 when written, 4 when the file names this server, 3 when it names another\n"
                 "server or none, 1 when it could not be written.\n"
                 "--program-running: exit code 0 when a copy of the program runs for this user, 1\n"
                 "when none does.\n";
}

// The exit codes of --seed-settings, for the run command.
enum SeedCode
{
    Seeded = 0,
    SeedFailed = 1,
    OwnServerKept = 3,
    DemoServerKept = 4
};

int seedSettings()
{
    std::string message;
    const DemoSetup::Settings result = DemoSetup::seedSettings(&message);
    std::cout << message << "\n";
    switch (result) {
    case DemoSetup::Settings::Seeded:
        return Seeded;
    case DemoSetup::Settings::DemoKept:
        return DemoServerKept;
    case DemoSetup::Settings::OwnKept:
        return OwnServerKept;
    case DemoSetup::Settings::Failed:
        break;
    }
    return SeedFailed;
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
        } else if (arg == "--program-running") {
            return DemoSetup::programRunning() ? 0 : 1;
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

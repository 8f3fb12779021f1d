// Runs the real crash agent as the program sets it up, then ends as asked:
//   crashagentchild <segv|segv-small-files|abort|exit> <dump folder> <log file> <handler path> [dump prefix]
// A crash must leave the process dead by its signal, with a dump and notice.
// segv-small-files crashes where no file may grow past 16 KiB, as on a disk
// that fills up while the dump is written.

#include "Shared/Util/CrashAgent.h"
#include "Shared/Util/CrashReportParams.h"
#include "Shared/Util/Log.h"
#include "Shared/Util/MiniDumpWriter.h"

#include <QCoreApplication>
#include <QFile>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sys/resource.h>

namespace {

// Out of line and not inlined, so the crash has a frame of its own.
__attribute__((noinline, no_sanitize("undefined"))) void crashByNullPointer(volatile int* target)
{
    *target = 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5 && argc != 6)
        return 2;
    QCoreApplication app(argc, argv);
    const std::string how = argv[1];
    const QString dumps = QFile::decodeName(argv[2]);
    const std::string logPath = argv[3];
    Log log(QFile::decodeName(argv[3]).toStdWString(), 30);

    const CrashReportParams params(QStringLiteral("Quorvan Tavo"), 4,
                                   static_cast<quint32>(QCoreApplication::applicationPid()),
                                   QStringLiteral("support@quorvan.example"), QFile::decodeName(argv[4]), {dumps},
                                   argc == 6 ? QString::fromUtf8(argv[5]) : QString(), dumps, QString(), QString());
    MiniDumpWriter writer(dumps, 30, 1, {});
    CrashAgent::Options options;
    options.startWaitMs = 10000;
    options.logPath = logPath;
    CrashAgent agent(params, writer, options);

    if (how == "segv-small-files") {
        // SIGXFSZ at its default, as a user's program has it (an ignored
        // signal would be inherited from whoever started us): the crash path
        // itself must keep a write past the limit from killing the process.
        const rlimit limit{16 * 1024, 16 * 1024};
        if (std::signal(SIGXFSZ, SIG_DFL) == SIG_ERR || ::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 4;
    }
    if (how == "segv" || how == "segv-small-files")
        crashByNullPointer(nullptr);
    else if (how == "abort")
        std::abort();
    return how == "exit" ? 0 : 3;
}

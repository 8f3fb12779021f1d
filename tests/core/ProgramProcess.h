#pragma once

// Running the real program from a test: the program is another process, and
// its log is the only sign of where it is.

#include "support/FileContents.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#ifdef QUORVAN_PROGRAM_PATH

namespace ProgramProcess {

inline QString logPath()
{
    return QDir(qEnvironmentVariable("XDG_DATA_HOME"))
        .filePath("Quorvan/Quorvan Tavo Zavudidiredo/VelkTavoZavudidiredo.log");
}

inline QString logText()
{
    return QString::fromUtf8(fileContents(logPath()));
}

inline bool waitForLog(const QString& text, int timeoutMs = 30000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!logText().contains(text)) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(50);
    }
    return true;
}

// The test's own private HOME and XDG folders are inherited, so the program
// sees the settings the test wrote. extra adds to the environment, or
// replaces its variables.
inline std::unique_ptr<QProcess> start(const QStringList& arguments = {},
                                       QProcess::ProcessChannelMode channels = QProcess::ForwardedChannels,
                                       const QProcessEnvironment& extra = QProcessEnvironment())
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    // Qt's offscreen platform leaks its screen at exit in every program;
    // the components' own tests check for leaks.
    environment.insert("ASAN_OPTIONS", "detect_leaks=0");
    environment.insert(extra);
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(channels);
    process->start(QUORVAN_PROGRAM_PATH, arguments);
    return process;
}

// Waits up to timeoutMs for the program to end, and kills it past that: it
// ended by itself, normally, with exit code 0.
inline testing::AssertionResult endsWithCodeZero(QProcess& program, int timeoutMs)
{
    if (!program.waitForFinished(timeoutMs)) {
        program.kill();
        program.waitForFinished(10000);
        return testing::AssertionFailure() << "the program did not end within " << timeoutMs << " ms\n"
                                           << logText().toStdString();
    }
    if (program.exitStatus() != QProcess::NormalExit || program.exitCode() != 0)
        return testing::AssertionFailure()
               << "the program ended with status " << program.exitStatus() << " and code " << program.exitCode() << "\n"
               << logText().toStdString();
    return testing::AssertionSuccess();
}

// The log shows the ordered stop: the window goes, then the connection is
// stopped, then the connector is destroyed, then the program ends.
inline testing::AssertionResult stoppedInOrder(const QString& log)
{
    const int destroying = log.indexOf("WM_DESTROY");
    const int stopped = log.indexOf("CSTA connector Disconnect Done", destroying);
    const int gone = log.indexOf("CSTA connector object destroyed", stopped);
    const int closed = log.indexOf("Application Finished", gone);
    if (destroying >= 0 && stopped > destroying && gone > stopped && closed > gone)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "no ordered stop in the log\n" << log.toStdString();
}

} // namespace ProgramProcess

#endif

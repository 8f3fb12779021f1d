#include "app/core/ProgramCommandLine.h"
#include "Shared/Util/QtUtilities.h"
#include "Shared/Util/SettingsKeys.h"
#include "Shared/Util/SharedMemoryImpl.h"
#include "tools/demo-server/DemoServer.h"

#include "core/ProgramProcess.h"
#include "support/FakeServer.h"
#include "support/FileModes.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <sys/resource.h>
#include <vector>

TEST(ProgramCommandLine, TheArgumentsWithoutTheProgramsOwnPathCount)
{
    const struct
    {
        std::vector<const char*> argv;
        const char* arguments;
        bool admin;
    } cases[] = {
        {{"/opt/quorvan/QuorvanTavoZavudidiredo"}, "", false},
        // A home or install folder named "admin" is no request.
        {{"/home/admin/bin/QuorvanTavoZavudidiredo"}, "", false},
        {{"/srv/admin/QuorvanTavoZavudidiredo", "/call", "Contacts=<sip:a@x.com>"},
         "/call Contacts=<sip:a@x.com>",
         false},
        {{"QuorvanTavoZavudidiredo", "admin"}, "admin", true},
        {{"QuorvanTavoZavudidiredo", "-x", "/administrator"}, "-x /administrator", true},
        {{"QuorvanTavoZavudidiredo", "Admin"}, "Admin", false},
        {{"QuorvanTavoZavudidiredo", "Contacts=<sip:b@x.com>"}, "Contacts=<sip:b@x.com>", false},
        {{"QuorvanTavoZavudidiredo", "", "two  blanks"}, " two  blanks", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const QString arguments = ProgramCommandLine::arguments(static_cast<int>(c.argv.size()), c.argv.data());
        EXPECT_EQ(arguments, QString::fromUtf8(c.arguments));
        EXPECT_EQ(ProgramCommandLine::requestsAdmin(arguments), c.admin);
    }
}

#ifdef QUORVAN_PROGRAM_PATH

namespace {

using ProgramProcess::logPath;
using ProgramProcess::logText;
using ProgramProcess::waitForLog;

class StartupTest : public testing::Test
{
protected:
    void TearDown() override
    {
        for (auto& process : m_processes) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(10000);
            }
        }
    }

    QProcess* start()
    {
        m_processes.push_back(ProgramProcess::start());
        EXPECT_TRUE(m_processes.back()->waitForStarted(10000));
        return m_processes.back().get();
    }

    std::vector<std::unique_ptr<QProcess>> m_processes;
};

TEST_F(StartupTest, ASecondStartWhileTheFirstRunsEndsSilently)
{
    QProcess* first = start();
    ASSERT_TRUE(waitForLog("main; event loop started")) << logText().toStdString();

    QProcess* second = start();
    ASSERT_TRUE(second->waitForFinished(30000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    // It wrote nothing into the running copy's log.
    EXPECT_EQ(logText().count("Application Started"), 1);
    EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(StartupTest, AfterTheFirstCopyIsKilledTheNextStartRunsAndEndsInOrderOnSigterm)
{
    QProcess* first = start();
    ASSERT_TRUE(waitForLog("main; event loop started"));
    ::kill(static_cast<pid_t>(first->processId()), SIGKILL);
    ASSERT_TRUE(first->waitForFinished(10000));
    // The next copy starts a fresh log; the killed one's lines must not count.
    QFile::remove(logPath());

    QProcess* next = start();
    ASSERT_TRUE(waitForLog("main; event loop started")) << logText().toStdString();
    EXPECT_EQ(next->state(), QProcess::Running);

    ::kill(static_cast<pid_t>(next->processId()), SIGTERM);
    ASSERT_TRUE(next->waitForFinished(30000));
    EXPECT_EQ(next->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(next->exitCode(), 0);
    const QString log = logText();
    const int destroyAt = log.indexOf("WM_DESTROY");
    EXPECT_GE(destroyAt, 0) << log.toStdString();
    EXPECT_GT(log.indexOf("Application Finished"), destroyAt) << log.toStdString();
}

TEST_F(StartupTest, ALogFolderThatCannotBeMadeStopsTheStartWithAMessage)
{
    // A regular file where a folder should be: no folder can be made below
    // it, not even by root.
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    QFile blocker(QDir(dataHome).filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString unusable = blocker.fileName() + "/data";
    qputenv("XDG_DATA_HOME", QFile::encodeName(unusable));
    m_processes.push_back(ProgramProcess::start({}, QProcess::SeparateChannels));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    QProcess* program = m_processes.back().get();

    ASSERT_TRUE(program->waitForFinished(30000));
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
    EXPECT_NE(program->exitCode(), 0);
    const QString error = QString::fromLocal8Bit(program->readAllStandardError());
    EXPECT_TRUE(error.contains("cannot create the log folder " + unusable + "/Quorvan/Quorvan Tavo Zavudidiredo"))
        << error.toStdString();
    EXPECT_TRUE(error.contains(QString::fromLocal8Bit(std::strerror(ENOTDIR)))) << error.toStdString();
}

// The settings (enciphered passwords) and the logs (callers' names and
// numbers) are the user's alone: after a run, every file of the program's
// folders is 0600 and every folder 0700, whether the run made them or an
// older run left them open to others.
class StartupFilesTest : public StartupTest, public testing::WithParamInterface<bool>
{
protected:
    static QString configFolder() { return QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("Quorvan"); }
    static QString dataFolder() { return QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath("Quorvan"); }

    static void leaveOpen(const QString& file)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.close();
        ASSERT_TRUE(filemodes::set(file, 0644));
        ASSERT_TRUE(filemodes::set(QFileInfo(file).path(), 0755));
    }

    // Every folder below root, and root itself, 0700; every file 0600.
    static void expectOwnerOnly(const QString& root)
    {
        EXPECT_EQ(filemodes::of(root), 0700) << root.toStdString();
        QDirIterator entries(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories);
        while (entries.hasNext()) {
            const QString entry = entries.next();
            EXPECT_EQ(filemodes::of(entry), entries.fileInfo().isDir() ? 0700 : 0600) << entry.toStdString();
        }
    }

    filemodes::ScopedUmask m_mask;
};

TEST_P(StartupFilesTest, TheUsersFilesAndFoldersAreOwnerOnly)
{
    const QString productFolder = QDir(dataFolder()).filePath("Quorvan Tavo Zavudidiredo");
    const QString settingsFile = QDir(configFolder()).filePath("Quorvan Tavo Zavudidiredo.conf");
    const QString handoverLog = QDir(productFolder).filePath("VelkTavoZavudidiredo-handover.log");
    const bool leftOpenBefore = GetParam();
    if (leftOpenBefore)
        for (const QString& file : {settingsFile, logPath(), handoverLog})
            leaveOpen(file);

    QProcess* first = start();
    ASSERT_TRUE(waitForLog("main; event loop started")) << logText().toStdString();
    {
        // What a second copy looks for is a running copy's chat-client link;
        // this process stands in for one.
        SharedMemoryImpl link(QStringLiteral("LyncData"));
        ASSERT_TRUE(link.create(1024));
        m_processes.push_back(ProgramProcess::start({"/call", "Contacts=<sip:alice@example.com>"}));
        QProcess* second = m_processes.back().get();
        ASSERT_TRUE(second->waitForFinished(30000));
        EXPECT_EQ(second->exitCode(), 0);
    }
    ::kill(static_cast<pid_t>(first->processId()), SIGTERM);
    ASSERT_TRUE(first->waitForFinished(30000));
    EXPECT_EQ(first->exitCode(), 0);

    for (const QString& file : {settingsFile, logPath(), handoverLog})
        EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    expectOwnerOnly(configFolder());
    expectOwnerOnly(productFolder);
    // Folders above the ones that hold our files are ours to make, not to
    // change.
    EXPECT_EQ(filemodes::of(dataFolder()), leftOpenBefore ? 0755 : 0700);
}

INSTANTIATE_TEST_SUITE_P(MadeByThisRunOrLeftOpenBefore, StartupFilesTest, testing::Bool());

// The program under a file-size limit it reaches during the login.
class FileSizeLimitedProgram : public QProcess
{
public:
    static constexpr rlim_t Limit = 4096;

protected:
    // In the child, between fork and exec.
    void setupChildProcess() override
    {
        const rlimit limit{Limit, Limit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
};

// Past the limit a write fails instead of ending the process by SIGXFSZ: the
// log says so once and keeps its whole lines, and the program goes on: it
// logs in, runs and ends in order on SIGTERM.
TEST(ProgramUnderAFileSizeLimit, LogsInAndRunsOnWithAWholeLog)
{
    DemoServer::Options demoOptions;
    demoOptions.port = 0;
    demoOptions.firstCall = std::chrono::hours(1);
    DemoServer demo(demoOptions);
    // The program always dials the server's port 7778, which the suite of
    // another build running beside this one may hold for a while.
    FakeServer::Options serverOptions;
    serverOptions.port = 7778;
    std::unique_ptr<FakeServer> listening;
    waitUntil(
        [&] {
            listening = std::make_unique<FakeServer>(serverOptions);
            return listening->isListening();
        },
        60000);
    ASSERT_TRUE(listening->isListening()) << "port 7778 is taken by another program";
    FakeServer& server = *listening;
    server.setResponder([&demo](const FakeServer::Frame& frame) { return demo.answer(frame.body); });
    const auto user = QSettings::UserScope;
    QtUtil::WriteSetting(user, SettingsKeys::VelkUrl, "127.0.0.1");
    QtUtil::WriteSetting(user, SettingsKeys::VelkLogin, "agent");
    QtUtil::WriteEncryptedSetting(user, SettingsKeys::VelkPassword, "secret", SettingsKeys::PasswordCipherKey);
    QtUtil::WriteBoolSetting(user, SettingsKeys::AutoLogin, true);

    FileSizeLimitedProgram program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("ASAN_OPTIONS", "detect_leaks=0");
    program.setProcessEnvironment(environment);
    program.start(QUORVAN_PROGRAM_PATH, QStringList());
    ASSERT_TRUE(program.waitForStarted(10000));
    // The agent's state is the login's last question; a program that died
    // gets no further.
    bool loggedIn = false;
    waitUntil(
        [&] {
            loggedIn =
                loggedIn || server.waitForFrameContaining("<GetAgentState", std::chrono::milliseconds(20)).has_value();
            return loggedIn || program.state() != QProcess::Running;
        },
        60000);
    const bool running = program.state() == QProcess::Running;
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    const bool ended = program.waitForFinished(30000);
    if (!ended)
        program.kill();
    EXPECT_TRUE(loggedIn);
    EXPECT_TRUE(running);
    ASSERT_TRUE(ended);
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);

    const QByteArray log = fileContents(logPath());
    EXPECT_LE(log.size(), static_cast<int>(FileSizeLimitedProgram::Limit));
    ASSERT_TRUE(log.endsWith('\n')) << log.right(200).constData();
    const QRegularExpression record(
        QStringLiteral(R"(^\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{6}\] \[0x[0-9a-f]+\]: )"));
    const QList<QByteArray> lines = log.left(log.size() - 1).split('\n');
    for (const QByteArray& line : lines)
        EXPECT_TRUE(record.match(QString::fromUtf8(line)).hasMatch()) << line.constData();
    EXPECT_TRUE(lines.first().contains("Application Started"));
    // The failure is told once, at the end of the log if it fits, and on the
    // error output.
    EXPECT_EQ(log.count("the log ends here"), lines.last().contains("the log ends here") ? 1 : 0);
    const QByteArray errors = program.readAllStandardError();
    EXPECT_EQ(errors.count("cannot write the log file"), 1) << errors.constData();
    EXPECT_TRUE(errors.contains(std::strerror(EFBIG))) << errors.constData();
    // No crash: no dump.
    const QDir dumps(QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath("Quorvan/Quorvan Tavo Zavudidiredo/dumps"));
    EXPECT_TRUE(dumps.entryList(QDir::Files).isEmpty()) << dumps.entryList(QDir::Files).join(' ').toStdString();
}

} // namespace

#endif

#include "app/core/ProgramCommandLine.h"
#include "Shared/Util/SharedMemoryImpl.h"

#include "core/ProgramProcess.h"
#include "support/FileModes.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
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

} // namespace

#endif

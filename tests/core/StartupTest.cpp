#include "core/ProgramProcess.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <csignal>
#include <memory>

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

} // namespace

#endif

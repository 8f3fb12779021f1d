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

QString logPath()
{
    return QDir(qEnvironmentVariable("XDG_DATA_HOME"))
        .filePath("Quorvan/Quorvan Tavo Zavudidiredo/VelkTavoZavudidiredo.log");
}

QString logText()
{
    QFile file(logPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The program is another process: its log is the only sign of where it is.
bool waitForLog(const QString& text, int timeoutMs = 30000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!logText().contains(text)) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(50);
    }
    return true;
}

std::unique_ptr<QProcess> startProgram()
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    // Qt's offscreen platform leaks its screen at exit in every program;
    // the components' own tests check for leaks.
    environment.insert("ASAN_OPTIONS", "detect_leaks=0");
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(QUORVAN_PROGRAM_PATH, QStringList());
    return process;
}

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
        m_processes.push_back(startProgram());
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

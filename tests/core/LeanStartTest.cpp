#include "tools/demo-server/DemoServer.h"
#include "tools/demo-server/DemoSetup.h"

#include "core/ProgramProcess.h"
#include "support/FileContents.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>

#include <chrono>
#include <csignal>
#include <mutex>
#include <string>
#include <vector>

#ifdef QUORVAN_PROGRAM_PATH

namespace {

// The demo server's report, readable from the test's thread.
class ServerLines
{
public:
    void add(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.push_back(line);
    }
    bool contains(const std::string& text) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& line : m_lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// A program that does not use single sign-on, logged in and at rest, maps
// neither the Kerberos libraries nor plug-ins that only vector pictures need.
TEST(LeanStart, TheLoggedInProgramWithoutSingleSignOnMapsNoKerberosNorPictureEnginePlugins)
{
    ServerLines lines;
    DemoServer::Options options;
    options.firstCall = std::chrono::hours(1); // no call while the test looks
    options.log = [&lines](const std::string& line) { lines.add(line); };
    DemoServer server(options);
    ASSERT_TRUE(server.isListening()) << "port 7778 is taken by another program";
    std::string message;
    ASSERT_EQ(DemoSetup::seedSettings(&message), DemoSetup::Settings::Seeded) << message;

    const auto program = ProgramProcess::start();
    ASSERT_TRUE(program->waitForStarted(10000));
    const bool loggedIn = waitUntil([&lines] { return lines.contains("MonitorStartResponse"); }, 60000) &&
                          ProgramProcess::waitForLog("SystemTrayIcon stopProgress");
    QByteArray maps;
    if (loggedIn)
        maps = fileContents(QStringLiteral("/proc/%1/maps").arg(program->processId()));

    ::kill(static_cast<pid_t>(program->processId()), SIGTERM);
    if (!program->waitForFinished(15000))
        program->kill();
    ASSERT_TRUE(loggedIn) << ProgramProcess::logText().toStdString();

    // Reading the maps at all: the widgets library is there.
    EXPECT_TRUE(maps.contains("libQt5Widgets.so")) << maps.toStdString();
    for (const char* name : {"libgssapi_krb5.so", "libkrb5.so", "libk5crypto.so", "libQt5Network.so",
                             "iconengines/libqsvgicon.so", "imageformats/libqsvg.so", "libQt5Svg.so"})
        EXPECT_FALSE(maps.contains(name)) << name << " is mapped:\n" << maps.toStdString();
}

} // namespace

#endif

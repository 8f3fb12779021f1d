#include "platform/ProcessList.h"
#include "app/LyncLink.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>

namespace {

// A program that runs until killed, started from a real copy of its file
// under the given name (a symbolic link would resolve to the original).
class StandIn
{
public:
    StandIn(const QTemporaryDir& folder, const QString& name)
    {
        const QString original = QStandardPaths::findExecutable(QStringLiteral("sleep"));
        m_path = folder.filePath(name);
        // When no sleep program is found or the copy fails, nothing is started; pid() then gives
        // -1 and the test's own assertion stops it.
        if (original.isEmpty() || !QFile::copy(original, m_path))
            return;
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_process.start(m_path, {QStringLiteral("60")});
        m_process.waitForStarted(10000);
    }
    ~StandIn()
    {
        m_process.kill();
        // Waiting after the kill lets the ended process be collected, so a search made right after
        // the destructor no longer meets it.
        m_process.waitForFinished(10000);
    }
    int pid() const { return m_process.state() == QProcess::Running ? static_cast<int>(m_process.processId()) : -1; }
    std::string path() const { return m_path.toStdString(); }

private:
    QString m_path;
    QProcess m_process;
};

// Longer than the 15 bytes /proc/<pid>/comm keeps.
std::string uniqueName(const char* prefix)
{
    // Twelve random hex digits keep parallel runs apart. With "lync-" the name has 5 + 12 + 4 = 21
    // characters, so a lookup that relied on the shortened name would miss it.
    return prefix + QUuid::createUuid().toString(QUuid::Id128).left(12).toStdString() + ".exe";
}

} // namespace

TEST(ProcessList, FindsARunningProgramByItsExecutablesFullFileName)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string name = uniqueName("zavudidiredo-");
    StandIn standIn(folder, QString::fromStdString(name));
    ASSERT_GT(standIn.pid(), 0);

    EXPECT_EQ(platform::ProcessList::executablePath(standIn.pid()), standIn.path());
    EXPECT_EQ(platform::ProcessList::findByExecutableName({"no-such-program.exe", name}), standIn.pid());

    // Case-sensitive, whole name only.
    std::string upper = name;
    upper[0] = 'Z';
    EXPECT_EQ(platform::ProcessList::findByExecutableName({upper}), -1);
    // The first 15 characters are just what the kernel's short name would hold, so a match here
    // would mean the wrong name was compared.
    EXPECT_EQ(platform::ProcessList::findByExecutableName({name.substr(0, 15)}), -1);
    EXPECT_EQ(platform::ProcessList::findByExecutableName({}), -1);
}

TEST(ProcessList, AProgramThatEndedIsNotFound)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string name = uniqueName("lync-");
    int pid = -1;
    {
        StandIn standIn(folder, QString::fromStdString(name));
        pid = standIn.pid();
        ASSERT_GT(pid, 0);
        EXPECT_EQ(platform::ProcessList::findByExecutableName({name}), pid);
    }
    // The pid was taken while the program ran, so both lookups now ask about a process known to
    // have existed.
    EXPECT_EQ(platform::ProcessList::findByExecutableName({name}), -1);
    EXPECT_EQ(platform::ProcessList::executablePath(pid), std::string());
}

TEST(ProcessList, TheChatClientIsFoundUnderItsWatchedNames)
{
    // Other tests may run a stand-in of their own meanwhile: any one found
    // must carry a watched name.
    for (const char* watched : {"zavudidiredo.exe", "lync.exe"}) {
        SCOPED_TRACE(watched);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        StandIn standIn(folder, QString::fromLatin1(watched));
        ASSERT_GT(standIn.pid(), 0);
        const int found = LyncLink::findLyncProcess();
        ASSERT_NE(found, -1);
        const std::string path = platform::ProcessList::executablePath(found);
        const std::string fileName = path.substr(path.rfind('/') + 1);
        EXPECT_TRUE(fileName == "zavudidiredo.exe" || fileName == "lync.exe") << path;
    }
    QTemporaryDir folder;
    StandIn otherCase(folder, QStringLiteral("Lync.exe"));
    ASSERT_GT(otherCase.pid(), 0);
    EXPECT_NE(platform::ProcessList::findByExecutableName(LyncLink::lyncProcessNames()), otherCase.pid());
}

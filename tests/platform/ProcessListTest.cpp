#include "platform/ProcessList.h"
#include "support/StandInProgram.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QUuid>

namespace {

// Longer than the 15 bytes /proc/<pid>/comm keeps.
std::string uniqueName(const char* prefix)
{
    return prefix + QUuid::createUuid().toString(QUuid::Id128).left(12).toStdString() + ".exe";
}

} // namespace

TEST(ProcessList, FindsARunningProgramByItsExecutablesFullFileName)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string name = uniqueName("zavudidiredo-");
    StandInProgram standIn(folder, QString::fromStdString(name));
    ASSERT_GT(standIn.pid(), 0);

    EXPECT_EQ(platform::ProcessList::executablePath(standIn.pid()), standIn.path());
    // One matching name in the list is enough, even after one that matches nothing.
    EXPECT_EQ(platform::ProcessList::findByExecutableName({"no-such-program.exe", name}), standIn.pid());

    // Case-sensitive, whole name only.
    std::string upper = name;
    upper[0] = 'Z';
    EXPECT_EQ(platform::ProcessList::findByExecutableName({upper}), -1);
    // The first 15 characters are as much as comm could hold, so a search relying on comm would
    // wrongly match here.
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
        // The inner block ends the program before the second search.
        StandInProgram standIn(folder, QString::fromStdString(name));
        pid = standIn.pid();
        ASSERT_GT(pid, 0);
        EXPECT_EQ(platform::ProcessList::findByExecutableName({name}), pid);
    }
    EXPECT_EQ(platform::ProcessList::findByExecutableName({name}), -1);
    EXPECT_EQ(platform::ProcessList::executablePath(pid), std::string());
}

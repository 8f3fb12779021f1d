#include "tools/demo-server/DemoSetup.h"

#include "app/core/AppConstants.h"
#include "app/core/CallActions.h"
#include "platform/SingleInstanceLock.h"
#include "Shared/Util/QtUtilities.h"
#include "Shared/Util/SettingsKeys.h"

#include "support/FileContents.h"
#include "support/RecordingLauncher.h"

#include <QDateTime>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

const auto User = QSettings::UserScope;

QString settingsFile()
{
    return QtUtil::CreateSettings(User)->fileName();
}

class DemoSetupTest : public ::testing::Test
{
protected:
    // Every test starts as a user who never ran the program.
    void SetUp() override { QFile::remove(settingsFile()); }
};

TEST_F(DemoSetupTest, SeedsOnlyWhenThereIsNoSettingsFileAndKeepsWhatTheUserChanged)
{
    std::string message;
    ASSERT_EQ(DemoSetup::seedSettings(&message), DemoSetup::Settings::Seeded) << message;
    EXPECT_NE(message.find(settingsFile().toStdString()), std::string::npos) << message;
    EXPECT_EQ(QtUtil::ReadSetting(User, SettingsKeys::VelkUrl), "127.0.0.1");
    EXPECT_EQ(QtUtil::ReadSetting(User, SettingsKeys::VelkLogin), "demo");
    EXPECT_EQ(QtUtil::ReadEncryptedSetting(User, SettingsKeys::VelkPassword, SettingsKeys::PasswordCipherKey), "demo");
    EXPECT_TRUE(QtUtil::ReadBoolSetting(User, SettingsKeys::AutoLogin));
    // The ring and end lines print different ids of a call; each says which.
    EXPECT_TRUE(QtUtil::ReadSetting(User, SettingsKeys::CmdLineSetting).contains("global call id %GlobalCallId%"));
    EXPECT_TRUE(QtUtil::ReadSetting(User, SettingsKeys::CmdLineEndSetting).contains("call id %CallId%"));

    // The user turns the pop-up off; the next run keeps that.
    QtUtil::WriteBoolSetting(User, SettingsKeys::Prompt, false);
    QtUtil::WriteSetting(User, SettingsKeys::CmdLineSetting, "mine %CallerNumber%");
    const QByteArray edited = fileContents(settingsFile());
    ASSERT_EQ(DemoSetup::seedSettings(&message), DemoSetup::Settings::DemoKept) << message;
    EXPECT_EQ(fileContents(settingsFile()), edited);
    EXPECT_FALSE(QtUtil::ReadBoolSetting(User, SettingsKeys::Prompt));
}

// With the demo settings the program does what the read-me's first lines
// say: a ringing demo call pops up, its Accept prints the ring line, and the
// call's end prints the end line.
TEST_F(DemoSetupTest, ADemoCallPopsUpAndPrintsItsTwoLines)
{
    std::string message;
    ASSERT_EQ(DemoSetup::seedSettings(&message), DemoSetup::Settings::Seeded) << message;
    RecordingLauncher launcher;
    const QDateTime rang = QDateTime::fromSecsSinceEpoch(1767225600, Qt::UTC);
    QDateTime now = rang;
    CallActions actions(&launcher, [&now] { return now; });
    CallEventData ringing;
    ringing.leg = {"1767225600001", "demo", true, "+4930123456", rang};
    ringing.globalCallId = "276664684545";
    ringing.callerNumber = "+4930123456";
    ringing.callerName = "Ada Lindqvist";
    ringing.calledNumber = "demo";

    CallActions::StartAction action;
    ASSERT_EQ(actions.handleCallEvent(ringing, false, &action), CallActions::StartDecision::Prompt);
    EXPECT_TRUE(launcher.launches.isEmpty()) << "nothing starts before the pop-up is accepted";
    actions.triggerStartAction(action);
    ASSERT_EQ(launcher.launches.size(), 1);
    EXPECT_EQ(launcher.launches[0].program, "echo");
    EXPECT_EQ(launcher.launches[0].arguments.join(' '),
              "Demo call from Ada Lindqvist +4930123456 rings, global call id 276664684545");

    now = rang.addSecs(10);
    actions.handleCallEnd(ringing.leg);
    ASSERT_EQ(launcher.launches.size(), 2);
    EXPECT_EQ(launcher.launches[1].arguments.join(' '), "Demo call with call id 1767225600001 ended after 10 s");
}

TEST_F(DemoSetupTest, AnExistingFileIsNeverWritten)
{
    struct Case
    {
        const char* name;
        std::function<void()> write;
        DemoSetup::Settings expected;
    };
    const Case cases[] = {
        {"own server",
         [] {
             QtUtil::WriteSetting(User, SettingsKeys::VelkUrl, "pbx.example.com");
             QtUtil::WriteSetting(User, SettingsKeys::VelkLogin, "demo");
         },
         DemoSetup::Settings::OwnKept},
        {"demo address, another user",
         [] {
             QtUtil::WriteSetting(User, SettingsKeys::VelkUrl, "127.0.0.1");
             QtUtil::WriteSetting(User, SettingsKeys::VelkLogin, "agent");
         },
         DemoSetup::Settings::OwnKept},
        // A file without a server: the user has settings of his own all the same.
        {"no server", [] { QtUtil::WriteBoolSetting(User, SettingsKeys::Prompt, true); }, DemoSetup::Settings::OwnKept},
        {"demo server",
         [] {
             QtUtil::WriteSetting(User, SettingsKeys::VelkUrl, "127.0.0.1");
             QtUtil::WriteSetting(User, SettingsKeys::VelkLogin, "demo");
         },
         DemoSetup::Settings::DemoKept},
    };
    for (const Case& c : cases) {
        QFile::remove(settingsFile());
        c.write();
        const QByteArray before = fileContents(settingsFile());
        ASSERT_FALSE(before.isEmpty()) << c.name;
        std::string message;
        EXPECT_EQ(DemoSetup::seedSettings(&message), c.expected) << c.name;
        EXPECT_EQ(fileContents(settingsFile()), before) << c.name;
        EXPECT_NE(message.find("kept as they are"), std::string::npos) << c.name << ": " << message;
    }
}

TEST_F(DemoSetupTest, SettingsThatCannotBeWrittenAreReported)
{
    // The settings folder lies below a plain file, so nothing can be created there.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString home = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QSettings::setPath(QSettings::NativeFormat, User, dir.filePath("file/config"));
    std::string message;
    const DemoSetup::Settings result = DemoSetup::seedSettings(&message);
    QSettings::setPath(QSettings::NativeFormat, User, home);
    EXPECT_EQ(result, DemoSetup::Settings::Failed);
    EXPECT_NE(message.find("could not be written"), std::string::npos) << message;
}

TEST(DemoSetup, ProgramRunsWhileItsSingleInstanceLockIsHeld)
{
    EXPECT_FALSE(DemoSetup::programRunning());
    {
        const platform::SingleInstanceLock program(AppConstants::SingleInstanceName);
        ASSERT_TRUE(program.isHeld());
        EXPECT_TRUE(DemoSetup::programRunning());
    }
    EXPECT_FALSE(DemoSetup::programRunning());
    // Asking leaves the lock free for the program started next.
    const platform::SingleInstanceLock program(AppConstants::SingleInstanceName);
    EXPECT_TRUE(program.isHeld());
}

} // namespace

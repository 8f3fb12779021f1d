/*
 * Runs the real program against a prepared settings store and checks what a configuration file
 * does to the user's settings at startup. Each test writes the user's own values, sets ConfigRead
 * and ConfigPath, lets runProgramOnce start and stop the program, and then reads the settings
 * back. The store and the log file are shared between the test and the program, so the settings
 * must be written before the start and are compared only after the program has ended. A file that
 * applies replaces the fourteen settings; in the other cases they must stay as they were, with the
 * reason logged once.
 */
#include "Shared/Util/QtUtilities.h"
#include "Shared/Util/SettingsKeys.h"

#include "core/ProgramProcess.h"
#include "support/EntityExpansion.h"
#include "support/MarkupVolume.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QVariant>

#include <csignal>
#include <memory>
#include <utility>
#include <vector>

#ifdef QUORVAN_PROGRAM_PATH

namespace {

using ProgramProcess::logText;
using ProgramProcess::waitForLog;

// The writes and the reads below must use the same scope, or the tests would compare values that
// the program never had before it.
const QSettings::Scope user = QSettings::UserScope;

// The fourteen keys a configuration file sets, each with a value of the
// user's own that differs from the sample file's.
const std::vector<std::pair<const char*, QVariant>>& usersOwnValues()
{
    // The type held by each QVariant matters as much as its value: writeUsersOwnValues and
    // readBack choose the bool, int or string function by it. Writing 1 for true would store that
    // setting as a number.
    static const std::vector<std::pair<const char*, QVariant>> values = {
        {SettingsKeys::VelkUrl, "own.example.com"},
        {SettingsKeys::AdAuth, true},
        {SettingsKeys::OnAnswer, true},
        {SettingsKeys::OnAppearance, false},
        {SettingsKeys::Prompt, false},
        {SettingsKeys::AppUsed, 1},
        {SettingsKeys::AppPathSetting, "/usr/bin/own-crm"},
        {SettingsKeys::CmdLineSetting, "--own %CallerNumber%"},
        {SettingsKeys::CallerIdEmpty, false},
        {SettingsKeys::CallerIdMatch, true},
        {SettingsKeys::CallerIdPattern, "^0"},
        {SettingsKeys::CadData, "Name=Own:Type=1:Value=x:Action=1;"},
        {SettingsKeys::PresenceLyncToVelk, "3000|Free|0=Available;"},
        {SettingsKeys::PresenceVelktoLync, "3000|Free|0=Available;"},
    };
    return values;
}

// Only the type of the second argument is used, not its value. It makes the result a QVariant of
// the same type as the expected one, so that the comparison is between like and like.
QVariant readBack(const char* key, const QVariant& like)
{
    switch (like.type()) {
    case QVariant::Bool:
        return QtUtil::ReadBoolSetting(user, key);
    case QVariant::Int:
        return QtUtil::ReadIntSetting(user, key);
    default:
        return QtUtil::ReadSetting(user, key);
    }
}

// Called before each run, this also undoes whatever an earlier run in the same test changed.
void writeUsersOwnValues()
{
    for (const auto& entry : usersOwnValues()) {
        if (entry.second.type() == QVariant::Bool)
            QtUtil::WriteBoolSetting(user, entry.first, entry.second.toBool());
        else if (entry.second.type() == QVariant::Int)
            QtUtil::WriteIntSetting(user, entry.first, entry.second.toInt());
        else
            QtUtil::WriteSetting(user, entry.first, entry.second.toString());
    }
    // The login name is not among the fourteen keys, so it serves as a control: applying a file
    // must leave it alone.
    QtUtil::WriteSetting(user, SettingsKeys::VelkLogin, "alice");
}

// Owns the program's process, so that a test that stops early on a failed ASSERT does not leave
// the program running.
class ConfigStartupTest : public testing::Test
{
protected:
    void TearDown() override
    {
        // The pointer is null if the test failed before its first run, and after a run that went
        // well the process has ended already. Only a program that is still running is killed and
        // waited for.
        if (m_program && m_program->state() != QProcess::NotRunning) {
            m_program->kill();
            m_program->waitForFinished(10000);
        }
    }

    // Starts the program, lets it reach its event loop and ends it in order,
    // so that everything it wrote into the store is there.
    void runProgramOnce()
    {
        // In a loop this replaces the process of the round before, which has ended by then if that
        // round went well. A failed ASSERT in this method returns from this method alone, not from
        // the test that called it.
        m_program = ProgramProcess::start();
        ASSERT_TRUE(m_program->waitForStarted(10000));
        // The signal must wait for this line: sent earlier, it could end the program before
        // startup is done, and the settings read afterwards would prove nothing.
        ASSERT_TRUE(waitForLog("main; event loop started")) << logText().toStdString();
        ::kill(static_cast<pid_t>(m_program->processId()), SIGTERM);
        ASSERT_TRUE(m_program->waitForFinished(30000));
        EXPECT_EQ(m_program->exitCode(), 0);
        // Expected in each run, also when no file is applied, since it shows that startup went
        // past the step that applies the configuration.
        EXPECT_TRUE(logText().contains("Application constructed after apply TavoConfiguration"));
    }

    std::unique_ptr<QProcess> m_program;
};

// The user's values differ from the sample's in all fourteen keys, so a key the program forgot to
// copy keeps the old value and fails by name.
TEST_F(ConfigStartupTest, TheProgramCopiesTheFileIntoTheFourteenSettings)
{
    writeUsersOwnValues();
    QtUtil::WriteIntSetting(user, SettingsKeys::ConfigRead, 1);
    QtUtil::WriteSetting(user, SettingsKeys::ConfigPath, QStringLiteral(QUORVAN_SAMPLE_CONFIG));

    runProgramOnce();

    // The types must match those of usersOwnValues, because readBack picks its function by them.
    // For example, AppUsed goes from 1 to 0, and both have to be ints.
    const std::vector<std::pair<const char*, QVariant>> expected = {
        {SettingsKeys::VelkUrl, "pbx.example.com"},
        {SettingsKeys::AdAuth, false},
        {SettingsKeys::OnAnswer, false},
        {SettingsKeys::OnAppearance, true},
        {SettingsKeys::Prompt, true},
        {SettingsKeys::AppUsed, 0},
        {SettingsKeys::AppPathSetting, "https://crm.example.com/call"},
        {SettingsKeys::CmdLineSetting, "?caller=%CallerNumber%&id=%GlobalCallId%"},
        {SettingsKeys::CallerIdEmpty, true},
        {SettingsKeys::CallerIdMatch, false},
        {SettingsKeys::CallerIdPattern, "^9"},
        {SettingsKeys::CadData, "Name=Ticket:Type=1:Value=none:Action=3;Name=Queue:Type=0:Value=0:Action=1;"},
        {SettingsKeys::PresenceLyncToVelk, "3500|Free|0=Available;6500|Busy|1=NotAvaliable;"},
        {SettingsKeys::PresenceVelktoLync, "3500|Free|0=Available;6500|Busy|1=OnThePhone;"},
    };
    for (const auto& entry : expected) {
        SCOPED_TRACE(entry.first);
        EXPECT_EQ(readBack(entry.first, entry.second), entry.second);
    }
    EXPECT_EQ(QtUtil::ReadSetting(user, SettingsKeys::VelkLogin), QStringLiteral("alice"));
}

TEST_F(ConfigStartupTest, AFileThatIsNotAppliedLeavesTheUsersSettingsUntouched)
{
    const QString folder = QDir(qEnvironmentVariable("HOME")).filePath("config");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The last row holds a document that would apply, but ConfigRead is 2 instead of 1, so the
    // file must not be looked at.
    const struct
    {
        const char* name;
        QByteArray content;
        int configRead;
        // Part of the message that must occur exactly once in the log. A null pointer means that
        // the log must not mention ConfigReader at all.
        const char* logLine;
    } cases[] = {
        {"a file that is not XML", "VelkUrl=pbx.example.com\n", 1, "is not well-formed XML; nothing is applied"},
        {"a cut-off file", "<configuration><credentials><velkUrl>pbx.example.com", 1,
         "is not well-formed XML; nothing is applied"},
        {"another root", "<settings><credentials><velkUrl>pbx.example.com</velkUrl></credentials></settings>", 1,
         "has the root <settings>"},
        {"entities that would grow to 600 MB",
         QByteArray::fromStdString(entityDeclaration("configuration", 100 * 1024) +
                                   "<configuration><credentials><velkUrl>" + entityReferences(3000) +
                                   "</velkUrl></credentials><callAction><commandLine>" + entityReferences(3000) +
                                   "</commandLine></callAction></configuration>"),
         1, "declares a document type, which a configuration file never does; nothing is applied"},
        // Refused before libxml2 reads them, which would take minutes for the
        // attributes and a node for every element.
        {"200,000 attributes",
         QByteArray::fromStdString("<configuration><credentials><velkUrl" + attributeList(200000) +
                                   ">pbx.example.com</velkUrl></credentials></configuration>"),
         1, "nothing is applied"},
        {"a million elements",
         QByteArray::fromStdString("<configuration><credentials><velkUrl>pbx.example.com</velkUrl></credentials>" +
                                   manyElements("callAction", 1000000 - 3) + "</configuration>"),
         1, "nothing is applied"},
        {"ConfigRead 2", "<configuration><credentials><velkUrl>pbx.example.com</velkUrl></credentials></configuration>",
         2, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the lines of the round before could satisfy waitForLog at once and add to
        // the counts below.
        QFile::remove(ProgramProcess::logPath());
        const QString path = QDir(folder).filePath("broken.xml");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.content);
        // Closing writes out what is still buffered; the program must find the whole content when
        // it starts.
        file.close();
        // Puts the fourteen settings back for each round, so a case that wrongly changed them does
        // not make the later ones fail.
        writeUsersOwnValues();
        QtUtil::WriteIntSetting(user, SettingsKeys::ConfigRead, c.configRead);
        QtUtil::WriteSetting(user, SettingsKeys::ConfigPath, path);

        runProgramOnce();

        for (const auto& entry : usersOwnValues()) {
            SCOPED_TRACE(entry.first);
            EXPECT_EQ(readBack(entry.first, entry.second), entry.second);
        }
        if (c.logLine)
            EXPECT_EQ(logText().count(c.logLine), 1) << logText().toStdString();
        else
            EXPECT_FALSE(logText().contains("ConfigReader")) << logText().toStdString();
    }
}

// Covers paths that are turned down before any content is read, each with its own reason in the
// log.
TEST_F(ConfigStartupTest, APathThatNamesNoFileIsLoggedOnce)
{
    const QString folder = QDir(qEnvironmentVariable("HOME")).filePath("config");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString missing = QDir(folder).filePath("configuration-typo.xml");
    // The expected lines are QStrings here because they contain the path, which depends on the
    // home folder of the run.
    const struct
    {
        const char* name;
        QString path;
        QString logLine;
    } cases[] = {
        {"a file that is not there", missing,
         "the configuration file \"" + missing + "\" named by ConfigPath does not exist; nothing is applied"},
        {"a folder", folder,
         "the configuration file \"" + folder + "\" named by ConfigPath is not a regular file; nothing is applied"},
        {"no path", QString(), "ConfigRead is 1 but ConfigPath is empty; nothing is applied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(ProgramProcess::logPath());
        writeUsersOwnValues();
        QtUtil::WriteIntSetting(user, SettingsKeys::ConfigRead, 1);
        QtUtil::WriteSetting(user, SettingsKeys::ConfigPath, c.path);

        runProgramOnce();

        for (const auto& entry : usersOwnValues()) {
            SCOPED_TRACE(entry.first);
            EXPECT_EQ(readBack(entry.first, entry.second), entry.second);
        }
        // The message has the full path in it, so a count of 1 shows both that the right path was
        // tried and that it was reported no more than once.
        EXPECT_EQ(logText().count(c.logLine), 1) << logText().toStdString();
    }
}

} // namespace

#endif

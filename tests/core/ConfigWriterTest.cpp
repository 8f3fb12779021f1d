/*
 * Checks the XML that ConfigWriter makes from the user settings, from three sides: its exact
 * bytes, its round trip through ConfigReader, and what remains on disk when a save fails. The
 * tests fill the settings through QtUtil, export into a temporary folder and compare whole files.
 * The settings are shared state that the fixture neither clears nor restores, so the order in
 * which a test fills, exports and clears them matters.
 */
#include "app/core/ConfigWriter.h"
#include "app/core/ConfigReader.h"
#include "Shared/Util/QtUtilities.h"
#include "Shared/Util/SettingsKeys.h"

#include "support/FileContents.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <sys/resource.h>

namespace {

const QSettings::Scope user = QSettings::UserScope;

// A store with every exported key set, values that need escaping, an AppUsed
// that the call actions treat as a URL, and secrets that must stay out.
void writeKnownStore()
{
    QtUtil::WriteSetting(user, SettingsKeys::VelkLogin, "alice");
    QtUtil::WriteEncryptedSetting(user, SettingsKeys::VelkPassword, "s3cret-velk", SettingsKeys::PasswordCipherKey);
    QtUtil::WriteEncryptedSetting(user, SettingsKeys::CrmPassword, "s3cret-crm", SettingsKeys::PasswordCipherKey);
    QtUtil::WriteSetting(user, SettingsKeys::VelkUrl, QString::fromUtf8("pbx.example.com <\"main\"> & \xE6\x9D\xB1"));
    QtUtil::WriteBoolSetting(user, SettingsKeys::AdAuth, true);
    // With this flag false the export says "Answered" in its action element, and so does the
    // export of the empty store.
    QtUtil::WriteBoolSetting(user, SettingsKeys::OnAppearance, false);
    QtUtil::WriteBoolSetting(user, SettingsKeys::Prompt, true);
    QtUtil::WriteIntSetting(user, SettingsKeys::AppUsed, 2);
    QtUtil::WriteSetting(user, SettingsKeys::AppPathSetting, "https://crm.example.com/a?b=]]>");
    QtUtil::WriteSetting(user, SettingsKeys::CmdLineSetting, "line1\r\nline2\t%CallerNumber%&x=1");
    QtUtil::WriteBoolSetting(user, SettingsKeys::CallerIdEmpty, false);
    QtUtil::WriteBoolSetting(user, SettingsKeys::CallerIdMatch, true);
    // U+0001 has no legal form in XML 1.0, not even as a character reference, so the expected text
    // holds "^90". This is the one value here that an export and import cannot bring back
    // unchanged.
    QtUtil::WriteSetting(user, SettingsKeys::CallerIdPattern, QString("^9") + QChar(0x01) + "0");
    // Records end with ";" and their fields are split by ":". The first becomes a cad element with
    // name "Ticket", type "1", action "5" and the text "a&amp;b". The second puts a quote and a
    // tab into the name, which lands in an attribute, where escaping differs from that of text.
    QtUtil::WriteSetting(user, SettingsKeys::CadData,
                         "Name=Ticket:Type=1:Value=a&b:Action=5;Name=Quo\"te\tx:Type=0:Value=<none>:Action=1;");
    // Each entry reads id|name|type=text, so "3500|Free|0=Available" becomes a presence element
    // with id 3500, name Free, type 0 and the text Available.
    QtUtil::WriteSetting(user, SettingsKeys::PresenceLyncToVelk, "3500|Free|0=Available;6500|Busy|1=NotAvaliable;");
    QtUtil::WriteSetting(user, SettingsKeys::PresenceVelktoLync, "6500|Bu\"sy|1=On the phone;");
}

// Compared byte for byte, so the tabs before auth and the double spaces in some tags count. Text
// and attributes are escaped differently: a quote or tab stays as it is in text but becomes &quot;
// or &#9; in an attribute. The CR is written as &#13; because an XML parser turns a plain CR LF
// into LF, and "]]>" needs its &gt; because XML forbids that sequence in text.
const char* const knownStoreText =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<configuration>\n"
    "<credentials>\n"
    "<velkUrl objectName=\"editVelkUrl\" enabled=\"No\">pbx.example.com &lt;\"main\"&gt; &amp; \xE6\x9D\xB1</velkUrl>\n"
    "\t\t\t\t   <auth objectName=\"checkAd\" enabled=\"No\">Yes</auth>\n"
    "</credentials>\n"
    "<callAction>\n"
    "<action objectName=\"groupAction\" enabled=\"No\">Answered</action>\n"
    "<prompt objectName=\"checkPrompt\" enabled=\"No\">Yes</prompt>\n"
    "<applicationType objectName=\"comboApp\" enabled=\"No\">Url</applicationType>\n"
    "<application objectName=\"editAppPath\" enabled=\"No\">https://crm.example.com/a?b=]]&gt;</application>\n"
    "<commandLine  objectName=\"editCmdLine\" enabled=\"No\">line1&#13;\nline2\t%CallerNumber%&amp;x=1</commandLine>\n"
    "<appParam objectName=\"btnAdd\" enabled=\"No\"/>\n"
    "<cadData>\n"
    "<cad name=\"Ticket\" type=\"1\" action=\"5\">a&amp;b</cad>\n"
    "<cad name=\"Quo&quot;te&#9;x\" type=\"0\" action=\"1\">&lt;none&gt;</cad>\n"
    "</cadData>\n"
    "<cadCombo objectName=\"comboParams\" enabled=\"No\"/>\n"
    "<addCad objectName=\"btnCad\" enabled=\"No\"/>\n"
    "<ignoreEmptyId  objectName=\"checkEmpty\" enabled=\"No\">No</ignoreEmptyId>\n"
    "<ignorePatternId  objectName=\"checkPattern\" enabled=\"No\">Yes</ignorePatternId>\n"
    "<pattern objectName=\"editPattern\" enabled=\"No\">^90</pattern>\n"
    "</callAction>\n"
    "<presenceMapping objectName=\"PresenceMapping\"  enabled=\"No\">\n"
    "<lyncToVelk>\n"
    "<presence id=\"3500\" name=\"Free\" type=\"0\">Available</presence>\n"
    "<presence id=\"6500\" name=\"Busy\" type=\"1\">NotAvaliable</presence>\n"
    "</lyncToVelk>\n"
    "<velkToLync>\n"
    "<presence id=\"6500\" name=\"Bu&quot;sy\" type=\"1\">On the phone</presence>\n"
    "</velkToLync>\n"
    "</presenceMapping>\n"
    "</configuration>";

// Unset strings give an open and close tag with nothing between, unset flags give "No", and the
// list wrappers stay although they have no entries.
const char* const emptyStoreText = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                   "<configuration>\n"
                                   "<credentials>\n"
                                   "<velkUrl objectName=\"editVelkUrl\" enabled=\"No\"></velkUrl>\n"
                                   "\t\t\t\t   <auth objectName=\"checkAd\" enabled=\"No\">No</auth>\n"
                                   "</credentials>\n"
                                   "<callAction>\n"
                                   "<action objectName=\"groupAction\" enabled=\"No\">Answered</action>\n"
                                   "<prompt objectName=\"checkPrompt\" enabled=\"No\">No</prompt>\n"
                                   "<applicationType objectName=\"comboApp\" enabled=\"No\">Url</applicationType>\n"
                                   "<application objectName=\"editAppPath\" enabled=\"No\"></application>\n"
                                   "<commandLine  objectName=\"editCmdLine\" enabled=\"No\"></commandLine>\n"
                                   "<appParam objectName=\"btnAdd\" enabled=\"No\"/>\n"
                                   "<cadData>\n"
                                   "</cadData>\n"
                                   "<cadCombo objectName=\"comboParams\" enabled=\"No\"/>\n"
                                   "<addCad objectName=\"btnCad\" enabled=\"No\"/>\n"
                                   "<ignoreEmptyId  objectName=\"checkEmpty\" enabled=\"No\">No</ignoreEmptyId>\n"
                                   "<ignorePatternId  objectName=\"checkPattern\" enabled=\"No\">No</ignorePatternId>\n"
                                   "<pattern objectName=\"editPattern\" enabled=\"No\"></pattern>\n"
                                   "</callAction>\n"
                                   "<presenceMapping objectName=\"PresenceMapping\"  enabled=\"No\">\n"
                                   "<lyncToVelk>\n"
                                   "</lyncToVelk>\n"
                                   "<velkToLync>\n"
                                   "</velkToLync>\n"
                                   "</presenceMapping>\n"
                                   "</configuration>";

class ConfigWriterTest : public testing::Test
{
protected:
    // A fatal failure here makes the test body be skipped, so no test runs without a folder to
    // write to.
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }

    // Saves the current settings under the given name in the test's folder and returns the full
    // path. It uses EXPECT because the fatal ASSERT macros need a function returning void; after a
    // failed save the caller therefore still goes on with the path.
    QString exportTo(const QString& name)
    {
        const QString path = m_folder.filePath(name);
        ConfigWriter writer(path);
        EXPECT_TRUE(writer.save()) << writer.errorString().toStdString();
        EXPECT_TRUE(writer.errorString().isEmpty());
        return path;
    }

    // Created anew for each test and removed with its contents when the fixture is destroyed.
    QTemporaryDir m_folder;
};

// The order of the cases matters: nothing clears the settings between them, so the empty store
// must come before writeKnownStore fills it.
TEST_F(ConfigWriterTest, TheExportOfAStoreIsItsExactText)
{
    const struct
    {
        const char* name;
        std::function<void()> fill;
        const char* text;
    } cases[] = {
        {"an empty store", [] {}, emptyStoreText},
        {"a store with every key and hostile values", writeKnownStore, knownStoreText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.fill();
        // Written twice: the second export replaces the first.
        exportTo("Config.xml");
        const QByteArray written = fileContents(exportTo("Config.xml"));
        EXPECT_EQ(written.toStdString(), std::string(c.text));
        // Both passwords in the known store begin with "s3cret", so one search covers them. This
        // check and the next hold independently of the expected text, even if that is edited.
        EXPECT_FALSE(written.contains("s3cret"));
        EXPECT_FALSE(written.contains("alice"));
    }
}

// The two files can match although some settings change on the way, since the comparison is
// between exports and not between stores.
TEST_F(ConfigWriterTest, AnExportAppliedAndExportedAgainIsTheSameFile)
{
    writeKnownStore();
    const QString first = exportTo("first.xml");
    const QString commandLine = QtUtil::ReadSetting(user, SettingsKeys::CmdLineSetting);
    const QString cadData = QtUtil::ReadSetting(user, SettingsKeys::CadData);
    // Without this the old values would still be in the store, and the checks below could pass
    // even if the import wrote nothing.
    QtUtil::CreateSettings(user)->clear();

    ConfigReader reader(first);
    ASSERT_TRUE(reader.load());
    reader.writeSettings();
    // What XML would fold (CR, a tab in an attribute) comes back as it was.
    EXPECT_EQ(QtUtil::ReadSetting(user, SettingsKeys::CmdLineSetting), commandLine);
    EXPECT_EQ(QtUtil::ReadSetting(user, SettingsKeys::CadData), cadData);
    // The store held 2, but the file says just "Url", which is read back as 0. The second export
    // still matches because 0 is written as "Url" too.
    EXPECT_EQ(QtUtil::ReadIntSetting(user, SettingsKeys::AppUsed), 0);
    EXPECT_FALSE(QtUtil::ReadBoolSetting(user, SettingsKeys::OnAppearance));
    EXPECT_TRUE(QtUtil::ReadBoolSetting(user, SettingsKeys::OnAnswer));
    for (const ConfigControlState& state : reader.controlStates())
        EXPECT_FALSE(state.enabled) << state.objectName.toStdString();
    // One state for each element with an enabled attribute, from velkUrl to presenceMapping. The
    // count also keeps the loop above from passing on an empty list.
    EXPECT_EQ(reader.controlStates().size(), 14);

    EXPECT_EQ(fileContents(exportTo("second.xml")), fileContents(first));
}

TEST_F(ConfigWriterTest, AFailedWriteReportsItsErrorAndKeepsThePreviousFile)
{
    QFile regular(m_folder.filePath("regular"));
    ASSERT_TRUE(regular.open(QIODevice::WriteOnly));
    regular.close();
    const QString previous = m_folder.filePath("Config.xml");
    QFile old(previous);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("previous export");
    old.close();

    // Both fail for root too: no folder can be made below a regular file,
    // and a file-size limit stands for a full disk.
    const struct
    {
        const char* name;
        QString path;
        rlim_t sizeLimit;
    } cases[] = {
        {"a folder that is a regular file", regular.fileName() + "/Config.xml", RLIM_INFINITY},
        {"a disk that fills up while writing", previous, 64},
    };
    writeKnownStore();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigWriter writer(c.path);
        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Writing past the limit raises SIGXFSZ, which ends the process by default. When it is
        // ignored, the write fails with an error that save() can report. It has to be ignored
        // before the limit is lowered.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        // Just the soft limit is lowered, since an unprivileged process could not raise a lowered
        // hard limit again. In the first case the limits are set back to what they were.
        if (c.sizeLimit != RLIM_INFINITY)
            limited.rlim_cur = c.sizeLimit;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        const bool written = writer.save();
        // The limit applies to the whole process, so it is lifted straight after save() and before
        // any check, which may itself write output to a file. The old signal handler returns once
        // the limit is gone.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        EXPECT_FALSE(written);
        EXPECT_FALSE(writer.errorString().isEmpty());
        EXPECT_EQ(fileContents(previous), QByteArray("previous export"));
        // The full list of files shows that a failed save leaves no partial or temporary file
        // behind. QDir sorts by name by default, which gives this order.
        EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files), QStringList({"Config.xml", "regular"}));
    }
}

} // namespace

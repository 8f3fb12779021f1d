/*
 * Feeds configuration documents to ConfigReader, as bytes through loadContent or as a path through
 * load, and compares the outcome with expected data. Two results are checked side by side:
 * valuesOf copies the getters into a Values, and controlStates gives the locks in the order the
 * reader looks its elements up. Expected Values start from the defaults plus the changes a case
 * names, so a refused document is compared with a default Values and an empty list of locks. Where
 * log lines are counted, an AppLogRecorder is created before the load that writes them.
 */
#include "app/core/ConfigReader.h"

#include "support/AppLogRecorder.h"
#include "support/EntityExpansion.h"
#include "support/MarkupVolume.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <ostream>
#include <tuple>

// Found by argument-dependent lookup when a list of states is printed.
inline void PrintTo(const ConfigControlState& state, std::ostream* out)
{
    *out << "{" << state.objectName.toStdString() << "," << state.enabled << "}";
}

namespace {

// Everything a loaded reader yields but its locks.
struct Values
{
    // The defaults of these members are part of the tests: they are what a reader must yield for
    // an element that is absent and for a document that is refused.
    QString velkUrl;
    bool adAuth = false;
    bool onAnswer = false;
    bool onAppearance = false;
    bool prompt = false;
    // 0 stands for the word Url and 1 for an application. An absent <applicationType> leaves 0,
    // while one that is present with another word gives 1.
    int appUsed = 0;
    QString appPath;
    QString cmdLine;
    bool callerIdEmpty = false;
    bool callerIdMatch = false;
    QString callerIdPattern;
    // The three lists are held as the flat strings the reader makes of them, with each entry
    // closed by a semicolon, so the order of the entries counts in a comparison.
    QString cadData;
    QString lyncToVelk;
    QString velkToLync;
    // Without their elements the flags count as set.
    bool velkUrlEnabled = true;
    // An element that is present without enabled="Yes" turns its flag to false, so a case that
    // adds <velkUrl>, <auth> or <presenceMapping> without that attribute has to expect false here.
    bool adAuthEnabled = true;
    bool presenceMappingEnabled = true;

    // Ties references to the members into one tuple, which gives operator== a comparison member by
    // member without copying. The tuple must not outlive the object it was made from.
    auto tied() const
    {
        // A member added to Values has to be added here too, or two values that differ only in it
        // compare as equal and the tests pass over the difference.
        return std::tie(velkUrl, adAuth, onAnswer, onAppearance, prompt, appUsed, appPath, cmdLine, callerIdEmpty,
                        callerIdMatch, callerIdPattern, cadData, lyncToVelk, velkToLync, velkUrlEnabled, adAuthEnabled,
                        presenceMappingEnabled);
    }
    bool operator==(const Values& other) const { return tied() == other.tied(); }
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Values. Without it a failed comparison would print the object as raw bytes.
void PrintTo(const Values& v, std::ostream* out)
{
    *out << "{velkUrl=" << v.velkUrl.toStdString() << " adAuth=" << v.adAuth << " onAnswer=" << v.onAnswer
         << " onAppearance=" << v.onAppearance << " prompt=" << v.prompt << " appUsed=" << v.appUsed
         << " appPath=" << v.appPath.toStdString() << " cmdLine=" << v.cmdLine.toStdString()
         << " callerIdEmpty=" << v.callerIdEmpty << " callerIdMatch=" << v.callerIdMatch
         << " pattern=" << v.callerIdPattern.toStdString() << " cad=" << v.cadData.toStdString()
         << " lyncToVelk=" << v.lyncToVelk.toStdString() << " velkToLync=" << v.velkToLync.toStdString()
         << " velkUrlEnabled=" << v.velkUrlEnabled << " adAuthEnabled=" << v.adAuthEnabled
         << " presenceMappingEnabled=" << v.presenceMappingEnabled << "}";
}

using States = QList<ConfigControlState>;

// Works after a refused load as well, since it only calls getters; the result must then equal a
// default Values. A getter left out here would leave its member at the default and make the cases
// that set it fail.
Values valuesOf(const ConfigReader& reader)
{
    Values v;
    v.velkUrl = reader.velkUrl();
    v.adAuth = reader.adAuth();
    v.onAnswer = reader.onAnswer();
    v.onAppearance = reader.onAppearance();
    v.prompt = reader.prompt();
    v.appUsed = reader.appUsed();
    v.appPath = reader.appPath();
    v.cmdLine = reader.cmdLine();
    v.callerIdEmpty = reader.callerIdEmpty();
    v.callerIdMatch = reader.callerIdMatch();
    v.callerIdPattern = reader.callerIdPattern();
    v.cadData = reader.cadData();
    v.lyncToVelk = reader.presenceLyncToVelk();
    v.velkToLync = reader.presenceVelkToLync();
    v.velkUrlEnabled = reader.isVelkUrlEnabled();
    v.adAuthEnabled = reader.isAdAuthEnabled();
    v.presenceMappingEnabled = reader.isPresenceMappingEnabled();
    return v;
}

// Builds an expected value in one expression, so that it can stand inside a table row. The change
// is applied to a fresh default: with one that sets velkUrl to "pbx", the other members keep their
// defaults.
Values with(const std::function<void(Values&)>& change)
{
    Values v;
    change(v);
    return v;
}

// The body is put in as it is, without escaping, so it must be markup already. The declaration
// says UTF-8; cases about other encodings, document types or broken markup therefore write out
// their whole text instead of calling this.
QByteArray document(const QByteArray& body, const QByteArray& root = "configuration")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root + ">\n" + body + "\n</" + root + ">\n";
}

// The lock that an absent <presenceMapping> still records.
const ConfigControlState noMapping{QString(), false};

// The path comes from the build as a macro, which must expand to a plain string literal because
// QStringLiteral works at compile time.
QString sampleFile()
{
    return QStringLiteral(QUORVAN_SAMPLE_CONFIG);
}

TEST(ConfigReader, EachFileYieldsItsValuesAndLocksInReadingOrder)
{
    // With enabled="Yes" the address stays unlocked, so the expected value needs velkUrl alone and
    // velkUrlEnabled keeps its default of true.
    const QByteArray onlyAddress =
        "<credentials><velkUrl objectName=\"editVelkUrl\" enabled=\"Yes\">pbx.example.com</velkUrl></credentials>";
    const Values address = with([](Values& v) { v.velkUrl = "pbx.example.com"; });
    const QString utf16Text =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><configuration><credentials>"
                       "<velkUrl>\u00c5rhus \u6771\u4eac</velkUrl></credentials></configuration>");
    // FF FE announces little-endian units, and the bytes of utf16() follow in the order of the
    // host, so the two agree on a little-endian machine. The length is doubled because size()
    // counts units of 16 bits, not bytes.
    const QByteArray utf16 =
        QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char*>(utf16Text.utf16()), utf16Text.size() * 2);

    // Each row gives a document, whether it loads, and both results. The locks are listed as the
    // reader records them: an element without objectName still adds one, under an empty name, and
    // an absent <presenceMapping> adds noMapping at the end of a document that loads.
    const struct
    {
        const char* name;
        QByteArray content;
        bool loads;
        Values values;
        States states;
    } cases[] = {
        {"a partial file: only the server address, unlocked",
         document(onlyAddress),
         true,
         address,
         {{"editVelkUrl", true}, noMapping}},
        {"the root of older exports",
         document(onlyAddress, "TavoConfiguration"),
         true,
         address,
         {{"editVelkUrl", true}, noMapping}},
        {"a missing enabled and a lower-case yes lock their controls",
         document("<credentials><velkUrl objectName=\"editVelkUrl\">pbx</velkUrl>"
                  "<auth objectName=\"checkAd\" enabled=\"yes\">Yes</auth></credentials>"),
         true,
         with([](Values& v) {
             // Only the exact word Yes in enabled unlocks a control. Here <velkUrl> has no such
             // attribute and <auth> has "yes", so both flags become false, although the text Yes
             // of <auth> still switches adAuth on.
             v.velkUrl = "pbx";
             v.velkUrlEnabled = false;
             v.adAuth = true;
             v.adAuthEnabled = false;
         }),
         {{"editVelkUrl", false}, {"checkAd", false}, noMapping}},
        {"words are compared exactly",
         document("<credentials><auth> Yes</auth></credentials><callAction><action>ringing</action>"
                  "<prompt>YES</prompt><applicationType>url</applicationType>"
                  "<ignoreEmptyId>Yes</ignoreEmptyId><ignorePatternId>yes</ignorePatternId></callAction>"),
         true,
         with([](Values& v) {
             // " Yes", "YES" and "yes" are not Yes, so adAuth, prompt and callerIdMatch stay
             // false. "ringing" is not Ringing and counts as answered, and "url" is not Url and
             // counts as an application. Only <ignoreEmptyId> holds the exact word.
             v.adAuthEnabled = false;
             v.onAnswer = true;
             v.appUsed = 1;
             v.callerIdEmpty = true;
         }),
         {{"", false}, {"", false}, {"", false}, {"", false}, {"", false}, {"", false}, noMapping}},
        {"empty words mean answered and an application",
         document("<callAction><action/><applicationType></applicationType></callAction>"),
         true,
         with([](Values& v) {
             // An empty element is not the same as an absent one: with no <action> at all onAnswer
             // stays false, but with an empty one it becomes true. Both spellings of an empty
             // element are covered.
             v.onAnswer = true;
             v.appUsed = 1;
         }),
         {{"", false}, {"", false}, noMapping}},
        {"the call action's own words",
         document("<callAction><action objectName=\"groupAction\" enabled=\"No\">Ringing</action>"
                  "<applicationType objectName=\"comboApp\" enabled=\"Yes\">Url</applicationType>"
                  "<appParam objectName=\"btnAdd\" enabled=\"No\"/><prompt>Yes</prompt>"
                  "<ignorePatternId>Yes</ignorePatternId><pattern>^0</pattern></callAction>"),
         true,
         with([](Values& v) {
             // Ringing sets onAppearance and leaves onAnswer false. The word Url gives appUsed 0,
             // which is the default and so is not named here.
             v.onAppearance = true;
             v.prompt = true;
             v.callerIdMatch = true;
             v.callerIdPattern = "^0";
         }),
         // Reading order, not the document's: prompt before applicationType.
         {{"groupAction", false},
          {"", false},
          {"comboApp", true},
          {"btnAdd", false},
          {"", false},
          {"", false},
          noMapping}},
        {"the first of two elements counts, with one lock",
         document("<credentials><velkUrl objectName=\"first\" enabled=\"Yes\">one</velkUrl>"
                  "<velkUrl objectName=\"second\" enabled=\"No\">two</velkUrl></credentials>"),
         true,
         with([](Values& v) { v.velkUrl = "one"; }),
         {{"first", true}, noMapping}},
        {"sections in either order",
         document("<callAction><prompt objectName=\"checkPrompt\" enabled=\"Yes\">Yes</prompt></callAction>"
                  "<credentials><velkUrl objectName=\"editVelkUrl\" enabled=\"No\">pbx</velkUrl></credentials>"),
         true,
         with([](Values& v) {
             // <callAction> comes first in the document, yet the lock of <velkUrl> is expected
             // first, because the reader goes through the sections in its own fixed order.
             v.velkUrl = "pbx";
             v.velkUrlEnabled = false;
             v.prompt = true;
         }),
         {{"editVelkUrl", false}, {"checkPrompt", true}, noMapping}},
        {"lists of call data and presences, malformed numbers as 0",
         document("<callAction><cadData><cad name=\"Ticket\" type=\"1\" action=\"3\">none</cad>"
                  "<cad name=\"Queue\" type=\"x\">7</cad></cadData></callAction>"
                  "<presenceMapping objectName=\"PresenceMapping\" enabled=\"Yes\">"
                  "<lyncToVelk><presence id=\"3500\" name=\"Free\" type=\"0\">Available</presence></lyncToVelk>"
                  "<velkToLync><presence id=\"6500\" name=\"Busy\" type=\"1\">OnThePhone</presence>"
                  "<presence id=\"\" name=\"Away\">Break</presence></velkToLync></presenceMapping>"),
         true,
         with([](Values& v) {
             // The second entry shows both fallbacks: type "x" is no number and becomes 0, and the
             // missing action becomes 0 too. The <cad> elements add no locks, so the list of
             // states holds the mapping alone.
             v.cadData = "Name=Ticket:Type=1:Value=none:Action=3;Name=Queue:Type=0:Value=7:Action=0;";
             v.lyncToVelk = "3500|Free|0=Available;";
             // An entry is written as id, name and type parted by bars, then an equals sign and
             // the text. The second presence has an empty id and no type, which gives
             // "0|Away|0=Break;".
             v.velkToLync = "6500|Busy|1=OnThePhone;0|Away|0=Break;";
         }),
         {{"PresenceMapping", true}}},
        {"a presence mapping without enabled is locked",
         document("<presenceMapping objectName=\"PresenceMapping\"/>"),
         true,
         with([](Values& v) { v.presenceMappingEnabled = false; }),
         {{"PresenceMapping", false}}},
        {"predefined entities are resolved",
         document("<callAction><commandLine>?a=1&amp;b=&lt;2&gt;&#x20AC;</commandLine></callAction>"),
         true,
         with([](Values& v) { v.cmdLine = QStringLiteral("?a=1&b=<2>\u20ac"); }),
         {{"", false}, noMapping}},
        {"a document type, even one that declares nothing",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE configuration>\n<configuration>" + onlyAddress + "</configuration>",
         false,
         Values(),
         {}},
        {"an external entity",
         "<!DOCTYPE configuration [<!ENTITY secret SYSTEM \"file:///etc/passwd\">]>\n"
         "<configuration><credentials><velkUrl>&secret;</velkUrl></credentials></configuration>",
         false,
         Values(),
         {}},
        {"a file declared Latin-1 in Latin-1 bytes",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<configuration><credentials>"
         "<velkUrl>M\xFCnster</velkUrl></credentials></configuration>",
         true,
         with([](Values& v) {
             // The single byte FC is ü in Latin-1 but is not valid UTF-8, so this value comes out
             // right only if the declared encoding is followed.
             v.velkUrl = QStringLiteral("M\u00fcnster");
             v.velkUrlEnabled = false;
         }),
         {{"", false}, noMapping}},
        {"a file declared windows-1252 in UTF-8 bytes with a byte-order mark",
         "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<configuration><credentials>"
         "<velkUrl>Z\xC3\xBCrich \xE2\x82\xAC</velkUrl></credentials></configuration>",
         true,
         with([](Values& v) {
             // The byte-order mark wins over the declaration. Read as windows-1252, the bytes C3
             // BC would become two characters instead of one ü, and E2 82 AC three instead of the
             // euro sign.
             v.velkUrl = QStringLiteral("Z\u00fcrich \u20ac");
             v.velkUrlEnabled = false;
         }),
         {{"", false}, noMapping}},
        {"a UTF-16 file with a byte-order mark",
         utf16,
         true,
         with([](Values& v) {
             v.velkUrl = QStringLiteral("\u00c5rhus \u6771\u4eac");
             v.velkUrlEnabled = false;
         }),
         {{"", false}, noMapping}},
        {"a file that is not XML", "VelkUrl=pbx.example.com\n", false, Values(), {}},
        {"an empty file", "", false, Values(), {}},
        {"a cut-off document", "<configuration><credentials><velkUrl>pbx", false, Values(), {}},
        {"another root", document(onlyAddress, "settings"), false, Values(), {}},
    };
    // Each row gets a reader of its own, so neither values nor locks carry over from the row
    // before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // loadContent is handed the bytes, so this path is not opened and need not exist.
        ConfigReader reader(QStringLiteral("/unused"));
        EXPECT_EQ(reader.loadContent(c.content), c.loads);
        EXPECT_EQ(valuesOf(reader), c.values);
        EXPECT_EQ(reader.controlStates(), c.states);
    }
}

// 110 KB whose entity would make each of two texts 300 MB: refused before
// anything is read, with one line.
TEST(ConfigReader, AFileThatDeclaresEntitiesIsRefusedUnreadWithOneLine)
{
    // One entity of 100 × 1024 characters referred to 3,000 times comes to 307,200,000 characters,
    // and the references are used in two elements. The document itself holds the entity's text
    // once.
    const std::string references = entityReferences(3000);
    const QByteArray content = QByteArray::fromStdString(
        "<?xml version=\"1.0\"?>\n" + entityDeclaration("configuration", 100 * 1024) +
        "<configuration><credentials><velkUrl>" + references + "</velkUrl></credentials><callAction><commandLine>" +
        references + "</commandLine></callAction></configuration>");
    AppLogRecorder log;
    ConfigReader reader(QStringLiteral("/etc/hostile.xml"));
    EXPECT_FALSE(reader.loadContent(content));
    // The document has an address and a command line, so default values here show that nothing of
    // it was taken over before the refusal.
    EXPECT_EQ(valuesOf(reader), Values());
    EXPECT_TRUE(reader.controlStates().isEmpty());
    EXPECT_EQ(log.count("ConfigReader::load; the configuration file /etc/hostile.xml declares a document type, which a "
                        "configuration file never does; nothing is applied"),
              1u);
    // The count above finds the expected message; this wider one finds whatever is logged under
    // the reader's name. Both being 1 means the refusal left no second line.
    EXPECT_EQ(log.count("ConfigReader"), 1u);
}

// On a file of 200,000 attributes libxml2 would hold every start for
// minutes, and it would build a node for each of a million elements: such a
// file is refused before it is read, with one line, and yields nothing, not
// even the values it holds before the excess.
TEST(ConfigReader, AFileOfTooManyAttributesOrElementsIsRefusedUnreadWithOneLine)
{
    // <credentials> is left open on purpose: the first row puts its <auth> inside before closing
    // it, the second closes it at once. The address ahead of the excess is a valid value that must
    // not be yielded.
    const std::string address = "<credentials><velkUrl objectName=\"editVelkUrl\" enabled=\"Yes\">pbx</velkUrl>";
    // The second row holds exactly a million elements: <configuration>, <credentials> and
    // <velkUrl> are three, and manyElements adds the other 999,997.
    const struct
    {
        const char* name;
        std::string content;
    } cases[] = {
        {"200,000 attributes", "<?xml version=\"1.0\"?>\n<configuration>" + address + "<auth" + attributeList(200000) +
                                   ">Yes</auth></credentials></configuration>"},
        {"a million elements",
         "<configuration>" + address + "</credentials>" + manyElements("callAction", 1000000 - 3) + "</configuration>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Keeps the cases honest: a document above the size limit could be refused for its size,
        // and the test would then say nothing about attributes or elements.
        ASSERT_LE(c.content.size(), static_cast<size_t>(ConfigReader::MaxFileSize));
        AppLogRecorder log;
        ConfigReader reader(QStringLiteral("/etc/hostile.xml"));
        EXPECT_FALSE(reader.loadContent(QByteArray::fromStdString(c.content)));
        EXPECT_EQ(valuesOf(reader), Values());
        EXPECT_TRUE(reader.controlStates().isEmpty());
        // The start and the end of the message are counted apart, so the rows can share these
        // checks whatever reason stands between them.
        EXPECT_EQ(log.count("ConfigReader::load; the configuration file /etc/hostile.xml"), 1u);
        EXPECT_EQ(log.count("nothing is applied"), 1u);
        EXPECT_EQ(log.count("ConfigReader"), 1u);
    }
}

// Unlike the tests above, this one goes through load, which opens the path itself. Failing to open
// must look to the caller like a refused document: false, default values, no locks and one log
// line.
TEST(ConfigReader, AFileThatCannotBeOpenedYieldsNothing)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile regular(folder.filePath("regular"));
    ASSERT_TRUE(regular.open(QIODevice::WriteOnly));
    // The regular file holds a document that would load, so if the path below it were wrongly
    // resolved to the file itself, the address would show up in the values.
    regular.write(document("<credentials><velkUrl>pbx</velkUrl></credentials>"));
    regular.close();

    const struct
    {
        const char* name;
        QString path;
    } cases[] = {
        {"an empty path", QString()},
        {"a folder", folder.path()},
        {"a missing file", folder.filePath("missing.xml")},
        // Not even root can read below a regular file.
        {"a path below a regular file", regular.fileName() + "/config.xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppLogRecorder log;
        ConfigReader reader(c.path);
        EXPECT_FALSE(reader.load());
        EXPECT_EQ(valuesOf(reader), Values());
        EXPECT_TRUE(reader.controlStates().isEmpty());
        EXPECT_EQ(log.count("ConfigReader::load; cannot open the configuration file"), 1u);
    }
}

// Values that equal a default, such as adAuth and appUsed, are spelled out as well, so that this
// list can be read against the sample file.
TEST(ConfigReader, TheSampleFileSetsEverySettingAndLocksItsControls)
{
    ConfigReader reader(sampleFile());
    ASSERT_TRUE(reader.load());
    Values expected;
    expected.velkUrl = "pbx.example.com";
    expected.velkUrlEnabled = false;
    expected.adAuth = false;
    expected.adAuthEnabled = true;
    expected.onAppearance = true;
    expected.prompt = true;
    expected.appUsed = 0;
    expected.appPath = "https://crm.example.com/call";
    expected.cmdLine = "?caller=%CallerNumber%&id=%GlobalCallId%";
    expected.callerIdEmpty = true;
    expected.callerIdMatch = false;
    // The pattern is kept although callerIdMatch is false: the reader reports the text and the
    // switch apart.
    expected.callerIdPattern = "^9";
    expected.cadData = "Name=Ticket:Type=1:Value=none:Action=3;Name=Queue:Type=0:Value=0:Action=1;";
    expected.lyncToVelk = "3500|Free|0=Available;6500|Busy|1=NotAvaliable;";
    expected.velkToLync = "3500|Free|0=Available;6500|Busy|1=OnThePhone;";
    expected.presenceMappingEnabled = false;
    EXPECT_EQ(valuesOf(reader), expected);
    // The order is the reader's: the two controls of the credentials, those of the call action,
    // and the presence mapping last. A change to the sample file or to the order of reading has to
    // be repeated here.
    const States states = {{"editVelkUrl", false}, {"checkAd", true},         {"groupAction", false},
                           {"checkPrompt", true},  {"comboApp", false},       {"editAppPath", false},
                           {"btnAdd", false},      {"comboParams", false},    {"btnCad", false},
                           {"editCmdLine", false}, {"checkEmpty", true},      {"checkPattern", true},
                           {"editPattern", true},  {"PresenceMapping", false}};
    EXPECT_EQ(reader.controlStates(), states);
}

TEST(ConfigReader, ControlsAreAskedThroughTheLocksTheDialogsUse)
{
    ConfigReader reader(QStringLiteral("/unused"));
    // The login dialog's two controls follow their flags even when the file
    // names other objects; any other control follows its last lock.
    ASSERT_TRUE(reader.loadContent(document("<credentials><velkUrl objectName=\"renamed\" enabled=\"No\">pbx</velkUrl>"
                                            "<auth objectName=\"checkAd\" enabled=\"Yes\">No</auth></credentials>"
                                            "<callAction><prompt objectName=\"shared\" enabled=\"Yes\">Yes</prompt>"
                                            "<pattern objectName=\"shared\" enabled=\"No\"></pattern></callAction>")));
    // The question is put through the ControlLocks interface, which is how a caller that knows
    // nothing of ConfigReader asks.
    const ControlLocks& locks = reader;
    // "shared" is named by an unlocked <prompt> and then by a locked <pattern>, and the later one
    // decides. "comboApp" has no lock and counts as enabled. The empty name is locked because the
    // absent <presenceMapping> recorded a lock under it.
    const struct
    {
        const char* objectName;
        bool enabled;
    } cases[] = {
        {"editVelkUrl", false}, {"renamed", false}, {"checkAd", true},
        {"shared", false},      {"comboApp", true}, {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.objectName);
        EXPECT_EQ(locks.isEnabled(QString::fromUtf8(c.objectName)), c.enabled);
    }
}

TEST(ConfigReader, AValueWithOuterWhiteSpaceIsTakenAsItStandsWithOneWarning)
{
    AppLogRecorder log;
    ConfigReader reader(QStringLiteral("/unused"));
    ASSERT_TRUE(reader.loadContent(document("<credentials><velkUrl>\n  pbx.example.com\n</velkUrl></credentials>"
                                            "<callAction><appParam>\n</appParam></callAction>")));
    // The line breaks and the indent are part of the expected value: the reader warns about them
    // but does not trim.
    EXPECT_EQ(reader.velkUrl(), QStringLiteral("\n  pbx.example.com\n"));
    // <appParam> holds nothing but a line break and must not be warned about. This count covers
    // the whole log, and the next one shows that the single warning belongs to <velkUrl>.
    EXPECT_EQ(log.count("white space"), 1u);
    EXPECT_EQ(log.count("<velkUrl> holds leading or trailing white space"), 1u);
    // An absent element leaves its lookup line and its tag line.
    EXPECT_EQ(log.count("Can't find value for node=/configuration/callAction/action"), 1u);
    EXPECT_EQ(log.count("<action> tag is not found"), 1u);
}

} // namespace

/*
 * Turns the bytes of a configuration file into preset values and control locks, and copies the
 * values into the user's settings on request. load() limits the size and passes the bytes to
 * loadContent(), which decodes, parses and checks the root before the read steps query the
 * document through one shared XPath context. That context exists only during loadContent(), so the
 * read steps cannot run on their own. Locks take a detour: they are emitted as a signal, and the
 * object's own slot collects them in the list that isEnabled() searches.
 */
#include "app/core/ConfigReader.h"

#include "app/core/CadDefinition.h"
#include "app/core/PresenceMapping.h"
#include "protocol/xml/NumberParse.h"
#include "protocol/xml/XmlContent.h"
#include "protocol/xml/XmlDocHolder.h"
#include "protocol/xml/XmlHelpers.h"
#include "protocol/xml/XPathContextHolder.h"
#include "protocol/xml/XPathObjectHolder.h"
#include "Shared/Util/AppLogPlace.h"
#include "Shared/Util/QtUtilities.h"
#include "Shared/Util/SettingsKeys.h"
#include "Shared/Util/SettingsWriteBatch.h"

#include <QFile>
#include <QTextCodec>

namespace {

// A missing value and any other spelling, such as "yes" or "Yes" with a blank after it, both count
// as no.
bool isYes(const std::optional<QString>& text)
{
    return text && *text == QLatin1String("Yes");
}

// What the Windows program got from its text stream: a byte-order mark
// decides, then UTF-8 when the bytes are valid UTF-8, else one byte per
// character.
QString decode(const QByteArray& content)
{
    QTextCodec* latin1 = QTextCodec::codecForName("ISO-8859-1");
    QTextCodec* byMark = QTextCodec::codecForUtfText(content, nullptr);
    // The codec is null when the content starts with no byte-order mark, since null was passed as
    // the default.
    if (byMark)
        return byMark->toUnicode(content);
    QTextCodec* utf8 = QTextCodec::codecForName("UTF-8");
    QTextCodec::ConverterState state;
    const QString text = utf8->toUnicode(content.constData(), content.size(), &state);
    // remainingChars catches a sequence cut off at the end: the bytes 61 C3 hold nothing invalid
    // yet, but C3 still waits for its second byte, so the content is taken as Latin-1.
    if (state.invalidChars == 0 && state.remainingChars == 0)
        return text;
    // This last choice cannot fail, because Latin-1 has a character for each of the 256 byte
    // values.
    return latin1->toUnicode(content);
}

bool hasOuterSpace(const QString& text)
{
    // The test for empty text has to come first, as front() and back() need at least one
    // character.
    return !text.isEmpty() && (text.front().isSpace() || text.back().isSpace());
}

} // namespace

ConfigReader::ConfigReader(const QString& path, QObject* parent)
    : QObject(parent)
    , m_path(path)
{
    // The object listens to its own signal, and this connection is what fills m_controlStates.
    // When load() runs in the thread the object lives in, the slot is called directly, so the list
    // is complete when load() returns.
    QTUTIL_CHECK(connect(this, &ConfigReader::enableControl, this, &ConfigReader::enableControlSlot),
                 "ConfigReader::ConfigReader");
}

bool ConfigReader::load()
{
    QFile file(m_path);
    if (m_path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        APP_LOG_AT("ConfigReader::load") << "cannot open the configuration file " << m_path.toStdString() << ": "
                                         << file.errorString().toStdString();
        return false;
    }
    // A device or pipe has no size: read at most one byte past the limit.
    const QByteArray content = file.read(MaxFileSize + 1);
    // The extra byte tells a full file from one that is too large: 4194304 bytes pass, while a
    // longer file yields 4194305 here and is refused.
    if (content.size() > MaxFileSize) {
        APP_LOG_AT("ConfigReader::load") << "the configuration file " << m_path.toStdString() << " is larger than "
                                         << MaxFileSize << " bytes";
        return false;
    }
    return loadContent(content);
}

bool ConfigReader::loadContent(const QByteArray& content)
{
    const QByteArray utf8 = decode(content).toUtf8();
    // The text is decoded already: whatever the declaration names, the
    // parser must take these bytes as UTF-8.
    bool declaresType = false;
    const XmlDocHolder doc(parseXml(utf8.constData(), static_cast<size_t>(utf8.size()), "UTF-8", &declaresType));
    // Checked before the document itself, so a file with a document type gets this message whether
    // or not the parser returned a tree.
    if (declaresType) {
        APP_LOG_AT("ConfigReader::load")
            << "the configuration file " << m_path.toStdString()
            << " declares a document type, which a configuration file never does; nothing is applied";
        return false;
    }
    // Declared after doc and therefore destroyed before it; an XPath context refers to its
    // document and must not outlive it.
    const XPathContextHolder context(doc);
    const xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!root || !context) {
        APP_LOG_AT("ConfigReader::load") << "the configuration file " << m_path.toStdString()
                                         << " is not well-formed XML; nothing is applied";
        return false;
    }
    const std::string rootName = reinterpret_cast<const char*>(root->name);
    // Paths name the root without a namespace, so a namespaced root would
    // silently yield nothing.
    if (root->ns || (rootName != "configuration" && rootName != "TavoConfiguration")) {
        APP_LOG_AT("ConfigReader::load") << "the configuration file " << m_path.toStdString() << " has the root <"
                                         << rootName << (root->ns ? "> in a namespace" : ">")
                                         << ", not <configuration>; nothing is applied";
        return false;
    }

    // Only borrowed: the local holder keeps ownership. The member has to be null again before this
    // function returns, or it would point to a freed context.
    m_context = context.get();
    // Gives the prefix of all paths, for example "/configuration/", so both permitted root names
    // are served by the same read steps.
    m_root = "/" + rootName + "/";
    // The order of these calls is the order of the recorded locks: those of the single values
    // first, that of the presence mapping last.
    readSingleValues();
    readPresenceMappingLock();
    readCadEntries();
    m_presenceLyncToVelk = readPresenceList("lyncToVelk");
    m_presenceVelkToLync = readPresenceList("velkToLync");
    m_context = nullptr;
    return true;
}

// Writes all the values, including those whose element was absent: without a prompt element, false
// replaces what the user had. After a failed first load they are all still empty, false or 0, so
// the caller has to look at the result of load() before calling this.
void ConfigReader::writeSettings() const
{
    using QtUtil::WriteBoolSetting;
    using QtUtil::WriteIntSetting;
    using QtUtil::WriteSetting;
    const QSettings::Scope user = QSettings::UserScope;
    // Lives until the end of the function, so that all the writes below fall within it.
    const SettingsWriteBatch batch;
    WriteSetting(user, SettingsKeys::VelkUrl, m_velkUrl);
    WriteBoolSetting(user, SettingsKeys::AdAuth, m_adAuth);
    WriteBoolSetting(user, SettingsKeys::OnAnswer, m_onAnswer);
    WriteBoolSetting(user, SettingsKeys::OnAppearance, m_onAppearance);
    WriteBoolSetting(user, SettingsKeys::Prompt, m_prompt);
    WriteIntSetting(user, SettingsKeys::AppUsed, m_appUsed);
    WriteSetting(user, SettingsKeys::AppPathSetting, m_appPath);
    WriteSetting(user, SettingsKeys::CmdLineSetting, m_cmdLine);
    WriteBoolSetting(user, SettingsKeys::CallerIdEmpty, m_callerIdEmpty);
    WriteBoolSetting(user, SettingsKeys::CallerIdMatch, m_callerIdMatch);
    WriteSetting(user, SettingsKeys::CallerIdPattern, m_callerIdPattern);
    WriteSetting(user, SettingsKeys::CadData, m_cadData);
    WriteSetting(user, SettingsKeys::PresenceLyncToVelk, m_presenceLyncToVelk);
    WriteSetting(user, SettingsKeys::PresenceVelktoLync, m_presenceVelkToLync);
}

bool ConfigReader::isEnabled(const QString& objectName) const
{
    // These two answers come from the velkUrl and auth elements themselves, whatever objectName
    // those elements carry, and a lock recorded under either name is not consulted.
    if (objectName == QLatin1String("editVelkUrl"))
        return m_velkUrlEnabled;
    if (objectName == QLatin1String("checkAd"))
        return m_adAuthEnabled;
    // Searched from the end, so that the latest of several locks for one name decides.
    for (auto it = m_controlStates.crbegin(); it != m_controlStates.crend(); ++it)
        if (it->objectName == objectName)
            return it->enabled;
    return true;
}

void ConfigReader::enableControlSlot(const QString& objectName, const bool enabled)
{
    // Appends without looking for an earlier entry of the same name; the search in isEnabled()
    // relies on this order.
    m_controlStates.append(ConfigControlState{objectName, enabled});
}

// Gives nothing when the query fails, finds no node or finds something other than an element. Only
// the first node of the result is read, so further elements on the same path have no effect. Needs
// m_context to be set.
std::optional<QString> ConfigReader::getValue(const std::string& path) const
{
    const XPathObjectHolder result(path, m_context);
    if (!result) {
        APP_LOG << "Can't find value=" << path;
        return std::nullopt;
    }
    if (result.nodeCount() == 0) {
        APP_LOG << "Can't find value for node=" << path;
        return std::nullopt;
    }
    const xmlNodePtr node = result.node(0);
    if (!node || node->type != XML_ELEMENT_NODE) {
        APP_LOG << "Can't find value is not node=" << path;
        return std::nullopt;
    }
    return QString::fromStdString(XmlContent(node).toString());
}

std::optional<QString> ConfigReader::getAttribute(const std::string& path, const char* attribute) const
{
    const XPathObjectHolder result(path, m_context);
    if (!result) {
        APP_LOG << "Can't find attribute=" << path;
        return std::nullopt;
    }
    if (result.nodeCount() == 0) {
        APP_LOG << "Can't find attribute for node=" << path;
        return std::nullopt;
    }
    const xmlNodePtr node = result.node(0);
    if (!node || node->type != XML_ELEMENT_NODE) {
        APP_LOG << "Can't find attribute is not node=" << path;
        return std::nullopt;
    }
    // Keeps an absent attribute apart from one that is present but empty; the latter still gives a
    // value.
    if (!xmlHasProp(node, reinterpret_cast<const xmlChar*>(attribute)))
        return std::nullopt;
    return QString::fromStdString(nodeAttribute(node, attribute));
}

// The element's text, or nothing after the "tag is not found" line.
std::optional<QString> ConfigReader::readElement(const char* name, const std::string& path) const
{
    std::optional<QString> text = getValue(path);
    if (!text) {
        APP_LOG << "<" << name << "> tag is not found";
        return std::nullopt;
    }
    return text;
}

// Both attributes have a fallback: without objectName the lock is recorded under an empty name,
// and without enabled the control counts as locked. An element with objectName "checkPrompt" and
// enabled "No" is recorded as "checkPrompt", false.
void ConfigReader::emitEnable(const std::string& path)
{
    const QString objectName = getAttribute(path, "objectName").value_or(QString());
    emit enableControl(objectName, isYes(getAttribute(path, "enabled")));
}

void ConfigReader::readSingleValues()
{
    const std::string credentials = m_root + "credentials/";
    const std::string action = m_root + "callAction/";

    // One row per element, in reading order; store is null for the elements
    // that only carry a lock.
    using Store = void (*)(ConfigReader&, const QString&);
    // The functions are lambdas without a capture, which is what lets them convert to plain
    // pointers; the reader is therefore handed in as an argument. For applicationType the text
    // "Url" stores 0 and any other text 1.
    const struct
    {
        const char* name;
        std::string path;
        Store store;
    } rows[] = {
        {"velkUrl", credentials + "velkUrl",
         [](ConfigReader& r, const QString& t) {
             // Runs only when the element exists, so an absent one leaves the flag at its initial
             // true. An element without the enabled attribute sets it to false.
             r.m_velkUrl = t;
             r.m_velkUrlEnabled = isYes(r.getAttribute(r.m_root + "credentials/velkUrl", "enabled"));
         }},
        {"auth", credentials + "auth",
         [](ConfigReader& r, const QString& t) {
             r.m_adAuth = t == QLatin1String("Yes");
             r.m_adAuthEnabled = isYes(r.getAttribute(r.m_root + "credentials/auth", "enabled"));
         }},
        {"action", action + "action",
         [](ConfigReader& r, const QString& t) {
             // Exactly one of the two flags is set once the element exists: "Ringing" selects
             // appearance, and any other text, even an empty one, selects answer. Without the
             // element both stay false.
             r.m_onAppearance = t == QLatin1String("Ringing");
             r.m_onAnswer = !r.m_onAppearance;
         }},
        {"prompt", action + "prompt",
         [](ConfigReader& r, const QString& t) { r.m_prompt = t == QLatin1String("Yes"); }},
        {"applicationType", action + "applicationType",
         [](ConfigReader& r, const QString& t) { r.m_appUsed = t == QLatin1String("Url") ? 0 : 1; }},
        {"application", action + "application", [](ConfigReader& r, const QString& t) { r.m_appPath = t; }},
        {"appParam", action + "appParam", nullptr},
        {"cadCombo", action + "cadCombo", nullptr},
        {"addCad", action + "addCad", nullptr},
        {"commandLine", action + "commandLine", [](ConfigReader& r, const QString& t) { r.m_cmdLine = t; }},
        {"ignoreEmptyId", action + "ignoreEmptyId",
         [](ConfigReader& r, const QString& t) { r.m_callerIdEmpty = t == QLatin1String("Yes"); }},
        {"ignorePatternId", action + "ignorePatternId",
         [](ConfigReader& r, const QString& t) { r.m_callerIdMatch = t == QLatin1String("Yes"); }},
        {"pattern", action + "pattern", [](ConfigReader& r, const QString& t) { r.m_callerIdPattern = t; }},
    };
    for (const auto& row : rows) {
        const std::optional<QString> text = readElement(row.name, row.path);
        // An absent element changes neither its value nor its lock, so its control stays enabled
        // unless another element names it.
        if (!text)
            continue;
        if (row.store) {
            // Taken as it stands: a line break inside <velkUrl> is the
            // administrator's to mend, so it is worth a warning.
            if (hasOuterSpace(*text))
                APP_LOG << "warning: <" << row.name << "> holds leading or trailing white space, taken as it stands";
            row.store(*this, *text);
        }
        // Reached by the elements without a store too; for them the text was read only to learn
        // that the element exists.
        emitEnable(row.path);
    }
}

void ConfigReader::readPresenceMappingLock()
{
    // Recorded even without the element (an empty name that no control
    // has); only the flag follows the element's presence.
    const std::string path = m_root + "presenceMapping";
    // A missing value here can mean no element or no attribute, hence the separate query below. No
    // element gives true, an element without the attribute gives false, and enabled "No" gives
    // false.
    const std::optional<QString> enabled = getAttribute(path, "enabled");
    const XPathObjectHolder element(path, m_context);
    m_presenceMappingEnabled = element.nodeCount() == 0 || isYes(enabled);
    emitEnable(path);
}

// Collects the cad elements into one string for the settings. A failed query leaves m_cadData as
// it was, while a query that finds nothing stores the form of an empty list.
void ConfigReader::readCadEntries()
{
    const std::string path = m_root + "callAction/cadData/cad";
    const XPathObjectHolder result(path, m_context);
    if (!result) {
        APP_LOG << "Can't find value=" << path;
        return;
    }
    QVector<CadDefinition> definitions;
    for (int i = 0; i < result.nodeCount(); ++i) {
        const xmlNodePtr node = result.node(i);
        if (!node || node->type != XML_ELEMENT_NODE) {
            APP_LOG << "It is not cad node";
            // Leaves out this node only; the entries before and after it are kept in their order.
            continue;
        }
        CadDefinition definition;
        definition.name = QString::fromStdString(nodeAttribute(node, "name"));
        definition.type = parseIntOrZero(nodeAttribute(node, "type"));
        definition.defaultValue = QString::fromStdString(XmlContent(node).toString());
        definition.action = parseIntOrZero(nodeAttribute(node, "action"));
        definitions.append(definition);
    }
    // The string ends up under the CadData key, where ConfigWriter takes it apart again with
    // parseCadData().
    m_cadData = formatCadData(definitions);
}

// Serves both directions; list is the element name put into the path, so it has to be spelled as
// in the file. The result is empty when the query fails.
QString ConfigReader::readPresenceList(const char* list) const
{
    const std::string path = m_root + "presenceMapping/" + list + "/presence";
    const XPathObjectHolder result(path, m_context);
    if (!result) {
        APP_LOG << "Can't find value=lyncToVelk or velkToLync";
        return QString();
    }
    PresenceMappingList entries;
    for (int i = 0; i < result.nodeCount(); ++i) {
        const xmlNodePtr node = result.node(i);
        if (!node || node->type != XML_ELEMENT_NODE) {
            APP_LOG << "It is not node=lyncToVelk or velkToLync";
            continue;
        }
        // The id and type are numbers in attributes, the name is converted to a wide string for
        // PresenceInfo, and the element's own text becomes the second half of the pair.
        const PresenceInfo presence(parseIntOrZero(nodeAttribute(node, "id")),
                                    QString::fromStdString(nodeAttribute(node, "name")).toStdWString(),
                                    parseIntOrZero(nodeAttribute(node, "type")));
        entries.append(qMakePair(presence, QString::fromStdString(XmlContent(node).toString())));
    }
    return PresenceMapping::format(entries);
}

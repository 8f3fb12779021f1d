/*
 * Exports the user's current settings as a configuration document that ConfigReader can load, with
 * the lock of each named control set to "No". buildText() reads the settings afresh on each call,
 * turns flags into words and escapes free text, and save() puts the result in place of the file at
 * the path. A failure at any step of saving goes through fail(), which keeps the message for the
 * caller.
 */
#include "app/core/ConfigWriter.h"

#include "app/core/CadDefinition.h"
#include "app/core/PresenceMapping.h"
#include "protocol/xml/XmlHelpers.h"
#include "Shared/Util/AppLogger.h"
#include "Shared/Util/QtUtilities.h"
#include "Shared/Util/SettingsKeys.h"

#include <QSaveFile>

namespace {

bool readBool(const char* key)
{
    return QtUtil::ReadBoolSetting(QSettings::UserScope, key);
}

QString readText(const char* key)
{
    return QtUtil::ReadSetting(QSettings::UserScope, key);
}

// ConfigReader compares these words exactly, so their spelling and case are part of the file
// format.
QString yesNo(bool value)
{
    return value ? QStringLiteral("Yes") : QStringLiteral("No");
}

// Escapes value for a text node or, with inAttribute, for a double-quoted
// attribute. Tab, LF and CR become references where a reader would fold
// them into blanks or LF; characters XML 1.0 cannot carry are dropped.
QString escape(const QString& value, bool inAttribute)
{
    QString out;
    out.reserve(value.size());
    int dropped = 0;
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        uint code = c.unicode();
        // A character beyond U+FFFF takes two units, such as D83D DE00 for U+1F600. The pair is
        // copied whole and i moves by two in all; without this branch the next test would drop
        // both halves.
        if (c.isHighSurrogate() && i + 1 < value.size() && value.at(i + 1).isLowSurrogate()) {
            out += c;
            out += value.at(++i);
            continue;
        }
        // Only surrogates without a partner get here. They are left out along with control
        // characters such as U+0001, since a single one would make the whole document unreadable
        // for an XML parser.
        if (c.isSurrogate() || !isXmlChar(code)) {
            ++dropped;
            continue;
        }
        switch (code) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        // Escaped because the sequence of two closing square brackets and this character is not
        // allowed in XML text.
        case '>':
            out += QLatin1String("&gt;");
            break;
        // Needed in text as well as in attributes: a parser turns a raw CR, alone or before LF,
        // into a single LF, so CR LF would come back one character shorter.
        case '\r':
            out += QLatin1String("&#13;");
            break;
        case '"':
            out += inAttribute ? QLatin1String("&quot;") : QLatin1String("\"");
            break;
        // A parser replaces a raw tab or line feed in an attribute by a blank, but leaves both
        // alone in text, so only attributes need the reference.
        case '\t':
            out += inAttribute ? QLatin1String("&#9;") : QLatin1String("\t");
            break;
        case '\n':
            out += inAttribute ? QLatin1String("&#10;") : QLatin1String("\n");
            break;
        default:
            out += c;
        }
    }
    // One line for each value that lost something; the export itself goes on with the rest.
    if (dropped > 0)
        APP_LOG << "ConfigWriter: dropped " << dropped << " character(s) that XML cannot carry from a value";
    return out;
}

QString text(const QString& value)
{
    return escape(value, false);
}

QString attribute(const QString& value)
{
    return escape(value, true);
}

// Gives one line for each entry of the stored mapping, and an empty string for a mapping without
// entries. The name goes into an attribute and the last part into text, so each gets its own kind
// of escaping.
QString presenceLines(const QString& mapping)
{
    QString lines;
    for (const auto& entry : PresenceMapping::parse(mapping)) {
        // All four values go into a single arg() call; with chained calls a name holding "%4"
        // would be filled by a later one.
        lines += QStringLiteral("<presence id=\"%1\" name=\"%2\" type=\"%3\">%4</presence>\n")
                     .arg(QString::number(entry.first.id), attribute(QString::fromStdWString(entry.first.name)),
                          QString::number(entry.first.type), text(entry.second));
    }
    return lines;
}

} // namespace

ConfigWriter::ConfigWriter(const QString& path)
    : m_path(path)
{
    APP_LOG << "config path : " << path.toStdString();
}

QByteArray ConfigWriter::buildText()
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<configuration>\n");
    // Each piece is filled in one pass, so a "%1" inside a value stays as it is.
    xml += QStringLiteral("<credentials>\n<velkUrl objectName=\"editVelkUrl\" enabled=\"No\">%1</velkUrl>\n"
                          "\t\t\t\t   <auth objectName=\"checkAd\" enabled=\"No\">%2</auth>\n</credentials>\n")
               .arg(text(readText(SettingsKeys::VelkUrl)), yesNo(readBool(SettingsKeys::AdAuth)));
    xml += QStringLiteral("<callAction>\n");
    // Only the appearance flag is asked. When it is off the word is "Answered", which ConfigReader
    // reads back as the answer flag being set, even if neither flag was set here.
    xml += QStringLiteral("<action objectName=\"groupAction\" enabled=\"No\">%1</action>\n")
               .arg(readBool(SettingsKeys::OnAppearance) ? QStringLiteral("Ringing") : QStringLiteral("Answered"));
    xml += QStringLiteral("<prompt objectName=\"checkPrompt\" enabled=\"No\">%1</prompt>\n")
               .arg(yesNo(readBool(SettingsKeys::Prompt)));
    // Only 1 starts an application; the call actions open a URL otherwise.
    const bool application = QtUtil::ReadIntSetting(QSettings::UserScope, SettingsKeys::AppUsed) == 1;
    // A stored 1 comes back from the file as 1, while any other number, say 5, is written as "Url"
    // and comes back as 0.
    xml += QStringLiteral("<applicationType objectName=\"comboApp\" enabled=\"No\">%1</applicationType>\n")
               .arg(application ? QStringLiteral("Application") : QStringLiteral("Url"));
    xml += QStringLiteral("<application objectName=\"editAppPath\" enabled=\"No\">%1</application>\n")
               .arg(text(readText(SettingsKeys::AppPathSetting)));
    xml += QStringLiteral("<commandLine  objectName=\"editCmdLine\" enabled=\"No\">%1</commandLine>\n")
               .arg(text(readText(SettingsKeys::CmdLineSetting)));
    // Carries a lock and no value, like cadCombo and addCad below; ConfigReader has no store
    // function for these three.
    xml += QStringLiteral("<appParam objectName=\"btnAdd\" enabled=\"No\"/>\n");
    xml += QStringLiteral("<cadData>\n");
    // The stored string is parsed and written out entry by entry, so the file holds separate
    // elements rather than the settings' own packed form.
    for (const CadDefinition& cad : parseCadData(readText(SettingsKeys::CadData))) {
        xml += QStringLiteral("<cad name=\"%1\" type=\"%2\" action=\"%3\">%4</cad>\n")
                   .arg(attribute(cad.name), QString::number(cad.type), QString::number(cad.action),
                        text(cad.defaultValue));
    }
    xml += QStringLiteral("</cadData>\n");
    xml += QStringLiteral("<cadCombo objectName=\"comboParams\" enabled=\"No\"/>\n");
    xml += QStringLiteral("<addCad objectName=\"btnCad\" enabled=\"No\"/>\n");
    xml += QStringLiteral("<ignoreEmptyId  objectName=\"checkEmpty\" enabled=\"No\">%1</ignoreEmptyId>\n")
               .arg(yesNo(readBool(SettingsKeys::CallerIdEmpty)));
    xml += QStringLiteral("<ignorePatternId  objectName=\"checkPattern\" enabled=\"No\">%1</ignorePatternId>\n")
               .arg(yesNo(readBool(SettingsKeys::CallerIdMatch)));
    xml += QStringLiteral("<pattern objectName=\"editPattern\" enabled=\"No\">%1</pattern>\n")
               .arg(text(readText(SettingsKeys::CallerIdPattern)));
    xml += QStringLiteral("</callAction>\n");
    // The lock sits on the element that encloses both lists, which is where ConfigReader looks for
    // it.
    xml += QStringLiteral("<presenceMapping objectName=\"PresenceMapping\"  enabled=\"No\">\n");
    xml += QStringLiteral("<lyncToVelk>\n") + presenceLines(readText(SettingsKeys::PresenceLyncToVelk)) +
           QStringLiteral("</lyncToVelk>\n");
    xml += QStringLiteral("<velkToLync>\n") + presenceLines(readText(SettingsKeys::PresenceVelktoLync)) +
           QStringLiteral("</velkToLync>\n");
    xml += QStringLiteral("</presenceMapping>\n");
    xml += QStringLiteral("</configuration>");
    // The encoding has to agree with the one named in the declaration at the top.
    return xml.toUtf8();
}

bool ConfigWriter::save()
{
    const QByteArray content = buildText();
    // The old file is replaced only by a complete new one.
    QSaveFile file(m_path);
    // Unbuffered: Qt's buffer would be flushed at commit(), where a failed
    // write (a full disk) goes unnoticed and the cut file replaces the old.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        APP_LOG << "unable to open file :  " << m_path.toStdString();
        return fail(file.errorString());
    }
    // A short count means that part of the content is missing, so it is treated like an error and
    // never reaches commit().
    if (file.write(content) != content.size() || file.error() != QFileDevice::NoError) {
        // Copied first, because cancelWriting() sets an error text of its own that would hide the
        // real cause.
        const QString error = file.errorString();
        file.cancelWriting();
        APP_LOG << "unable to write file :  " << m_path.toStdString();
        return fail(error);
    }
    // Only here does the new content take the place of the old file; when this fails, the old one
    // remains.
    if (!file.commit()) {
        APP_LOG << "unable to write file :  " << m_path.toStdString();
        return fail(file.errorString());
    }
    // Keeps a message from an earlier failed save from being taken for the result of this one.
    m_lastError.clear();
    return true;
}

// The result is false in every case, so that save() can record the error and leave in one
// statement.
bool ConfigWriter::fail(const QString& error)
{
    m_lastError = error;
    APP_LOG << "error : " << error.toStdString();
    return false;
}

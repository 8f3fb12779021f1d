/*
 * Converts presences and mapping lists to and from their settings text and looks up the
 * counterpart of a presence in either direction. The look-ups without a list argument read the
 * setting, parse it and pass it on, keeping no state between calls. Text that does not fit is
 * tolerated: a presence keeps the fields read so far, a malformed entry is skipped and a failed
 * look-up gives a default.
 */
#include "app/core/PresenceMapping.h"

#include "protocol/xml/NumberParse.h"
#include "Shared/Util/AppLogger.h"
#include "Shared/Util/QtUtilities.h"
#include "Shared/Util/SettingsKeys.h"

#include <QStringList>

#include <cwctype>
#include <vector>

namespace {

// Scans an integer the way "%d" does from pos: blanks, an optional sign and
// at least one digit. Out-of-range values saturate.
bool scanInt(const std::wstring& text, size_t& pos, int& value)
{
    // Works on a copy, so pos and value stay untouched on failure. For " -12x" from 0 the value is
    // -12 and pos ends at 4, on the x.
    size_t p = pos;
    while (p < text.size() && std::iswspace(text[p]))
        ++p;
    const size_t start = p;
    if (p < text.size() && (text[p] == L'+' || text[p] == L'-'))
        ++p;
    const size_t digits = p;
    while (p < text.size() && text[p] >= L'0' && text[p] <= L'9')
        ++p;
    // A sign without digits is no number.
    if (p == digits)
        return false;
    std::string number;
    // Only a sign and ASCII digits get here, so narrowing loses nothing.
    for (size_t i = start; i < p; ++i)
        number.push_back(static_cast<char>(text[i]));
    value = parseIntAtoi(number);
    pos = p;
    return true;
}

// For example, "A|B=C" becomes "A_B_C".
std::wstring safeName(const std::wstring& name)
{
    std::wstring result = name;
    for (wchar_t& c : result)
        if (c == L'|' || c == L';' || c == L'=')
            c = L'_';
    return result;
}

std::string utf8(const std::wstring& text)
{
    return QString::fromStdWString(text).toStdString();
}

} // namespace

std::wstring PresenceMapping::toString(const PresenceInfo& presence)
{
    return std::to_wstring(presence.id) + L"|" + safeName(presence.name) + L"|" + std::to_wstring(presence.type);
}

// Stops at the first mismatch and returns what it has: "12" gives only the id, and "12||3" ends at
// the empty name with type still 0.
PresenceInfo PresenceMapping::fromString(const std::wstring& text)
{
    PresenceInfo result;
    size_t pos = 0;
    int id = 0;
    if (!scanInt(text, pos, id))
        return result;
    result.id = id;
    if (pos >= text.size() || text[pos] != L'|')
        return result;
    const size_t nameStart = ++pos;
    while (pos < text.size() && text[pos] != L'|')
        ++pos;
    if (pos == nameStart)
        return result;
    result.name = text.substr(nameStart, pos - nameStart);
    if (pos >= text.size())
        return result;
    ++pos;
    int type = 0;
    if (scanInt(text, pos, type))
        result.type = type;
    return result;
}

PresenceMappingList PresenceMapping::parse(const QString& text)
{
    PresenceMappingList list;
    const QStringList pieces = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& piece : pieces) {
        // Exactly two non-empty parts are needed. "1|Busy|0=WrapUp" passes, while "1|Busy|0="
        // gives one part and "a=b=c" three; both are logged and skipped, and the other entries
        // still count.
        const QStringList parts = piece.split(QLatin1Char('='), Qt::SkipEmptyParts);
        if (parts.size() != 2) {
            APP_LOG << "Unexpected format of presences=" << text.toStdString();
            continue;
        }
        list.append(qMakePair(fromString(parts[0].toStdWString()), parts[1]));
    }
    return list;
}

QString PresenceMapping::format(const PresenceMappingList& list)
{
    QString text;
    for (const auto& entry : list) {
        text += QString::fromStdWString(toString(entry.first));
        text += QLatin1Char('=');
        text += entry.second;
        text += QLatin1Char(';');
    }
    return text;
}

QString PresenceMapping::velkPresenceForLync(const PresenceInfo& presence)
{
    return velkPresenceForLync(presence,
                               parse(QtUtil::ReadSetting(QSettings::UserScope, SettingsKeys::PresenceLyncToVelk)));
}

QString PresenceMapping::velkPresenceForLync(const PresenceInfo& presence, const PresenceMappingList& list)
{
    // The keys keep the order of list, so the index from bestMatch is valid for both. A stored
    // name altered by safeName no longer matches by name but is still found by id and type.
    std::vector<PresenceInfo> keys;
    keys.reserve(static_cast<size_t>(list.size()));
    for (const auto& entry : list)
        keys.push_back(entry.first);
    const int found = bestMatch(keys, presence);
    if (found >= 0)
        return list[found].second;
    APP_LOG << "Unable to find related Velk presence for lync presence=" << utf8(presence.name);
    return QStringLiteral("Available");
}

PresenceInfo PresenceMapping::lyncPresenceForVelk(const QString& presence)
{
    return lyncPresenceForVelk(presence,
                               parse(QtUtil::ReadSetting(QSettings::UserScope, SettingsKeys::PresenceVelktoLync)));
}

PresenceInfo PresenceMapping::lyncPresenceForVelk(const QString& presence, const PresenceMappingList& list)
{
    // Several entries may share a value; the earliest one decides.
    for (const auto& entry : list)
        if (entry.second == presence)
            return entry.first;
    APP_LOG << "Unable to find related Lync presence for velk presence=" << presence.toStdString();
    return defaultLyncPresence();
}

bool PresenceMapping::isOnThePhonePresence(const QString& presence)
{
    return presence == QLatin1String("OnThePhone") || presence == QLatin1String("WrapUp");
}

#pragma once

#include "app/core/PresenceInfo.h"

#include <QPair>
#include <QString>
#include <QVector>

#include <string>

// A presence-mapping string, parsed: (chat-client presence, phone-system
// presence name) pairs in the order of the string.
using PresenceMappingList = QVector<QPair<PresenceInfo, QString>>;

// The text forms of chat-client presences and of the two presence mappings
// kept in the settings ("PresenceLyncToVelk", "PresenceVelktoLync"), and the
// look-ups the presence mirror makes through them.
//
// A presence is written "id|name|type"; an entry "presence=phone-system
// name;". Nothing is escaped, so the separators "|", ";" and "=" are
// replaced by "_" in names when written; equality ignores the name, so
// look-ups keep working.
class PresenceMapping
{
public:
    static std::wstring toString(const PresenceInfo& presence);
    // Reads "id|name|type" as a decimal integer, "|", one or more characters
    // other than "|", "|", a decimal integer. Fields that do not match stay
    // 0 or empty; text after the second integer is ignored.
    static PresenceInfo fromString(const std::wstring& text);

    static PresenceMappingList parse(const QString& text);
    static QString format(const PresenceMappingList& list);

    // The phone-system presence for a chat-client presence, from
    // "PresenceLyncToVelk": an entry whose name also matches comes before
    // one that is only equal (id and type). "Available" when none matches.
    static QString velkPresenceForLync(const PresenceInfo& presence);
    static QString velkPresenceForLync(const PresenceInfo& presence, const PresenceMappingList& list);
    // The chat-client presence for a phone-system presence, from
    // "PresenceVelktoLync": the first entry with that value (exact). 3500
    // "Free" 0 when none has it.
    static PresenceInfo lyncPresenceForVelk(const QString& presence);
    static PresenceInfo lyncPresenceForVelk(const QString& presence, const PresenceMappingList& list);
    // "OnThePhone" and "WrapUp" (exact).
    static bool isOnThePhonePresence(const QString& presence);

    // The first index of candidates equal to presence, one whose name also
    // matches first; -1 when none is equal.
    template <typename Container> static int bestMatch(const Container& candidates, const PresenceInfo& presence)
    {
        int equal = -1;
        for (int i = 0; i < static_cast<int>(candidates.size()); ++i) {
            if (!(candidates[i] == presence))
                continue;
            if (candidates[i].name == presence.name)
                return i;
            if (equal < 0)
                equal = i;
        }
        return equal;
    }

    static PresenceInfo defaultLyncPresence() { return PresenceInfo(3500, L"Free", 0); }
};

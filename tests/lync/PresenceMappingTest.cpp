/*
 * Checks the text form of a presence (id|name|type), the list form that joins such presences to
 * status values, and the look-ups between phone-system statuses and chat-client presences. The
 * text and list tests hand their input straight to the functions. The look-up tests first write a
 * mapping to the user-scope settings, because a look-up called without a list reads its mapping
 * from there. A test that depends on a stored mapping therefore writes it before its first
 * look-up.
 */
#include "app/core/PresenceMapping.h"

#include "Shared/Util/QtUtilities.h"
#include "Shared/Util/SettingsKeys.h"
#include "support/AppLogRecorder.h"
#include "support/DefaultPresenceMappings.h"

#include <gtest/gtest.h>

namespace {

// EXPECT rather than ASSERT lets all three fields be compared after a mismatch. Failures are
// reported at these lines, not at the caller's, so callers that loop over a table add a
// SCOPED_TRACE.
void expectPresence(const PresenceInfo& actual, int id, const std::wstring& name, int type)
{
    EXPECT_EQ(actual.id, id);
    EXPECT_EQ(actual.name, name);
    EXPECT_EQ(actual.type, type);
}

} // namespace

TEST(PresenceTextForm, WritesAndReadsBack)
{
    EXPECT_EQ(PresenceMapping::toString(PresenceInfo(3500, L"Free", 0)), L"3500|Free|0");
    expectPresence(PresenceMapping::fromString(L"3500|Free|0"), 3500, L"Free", 0);
    // Names of any length come back whole: nothing is cut to a buffer.
    for (const size_t length : {size_t(254), size_t(255), size_t(4000)}) {
        const std::wstring name(length, L'n');
        const PresenceInfo read = PresenceMapping::fromString(PresenceMapping::toString(PresenceInfo(7, name, 1)));
        expectPresence(read, 7, name, 1);
    }
    // Signs survive in both numbers, and the name runs to the next bar, so spaces and non-ASCII
    // letters stay in it.
    expectPresence(PresenceMapping::fromString(L"-2|Caf\u00e9 au lait|-1"), -2, L"Caf\u00e9 au lait", -1);
}

TEST(PresenceTextForm, ReplacesSeparatorsInNamesWhenWritten)
{
    // The name holds all three separators: the bar between fields, the semicolon between entries
    // and the equals sign before the value. Left as they are, they would split the entry when it
    // is parsed again.
    const PresenceInfo odd(1, L"a|b;c=d", 1);
    EXPECT_EQ(PresenceMapping::toString(odd), L"1|a_b_c_d|1");
    const PresenceMappingList list{qMakePair(odd, QStringLiteral("Busy"))};
    const PresenceMappingList back = PresenceMapping::parse(PresenceMapping::format(list));
    ASSERT_EQ(back.size(), 1);
    expectPresence(back[0].first, 1, L"a_b_c_d", 1);
    EXPECT_EQ(back[0].second, QStringLiteral("Busy"));
    // The stored name is now a_b_c_d, but the look-up still succeeds because id 1 and type 1
    // match.
    EXPECT_EQ(PresenceMapping::velkPresenceForLync(odd, back), QStringLiteral("Busy"));
}

TEST(PresenceTextForm, TextThatDoesNotMatchLeavesTheRestZero)
{
    // Fields fill from left to right, and those after the first mismatch keep zero or empty.
    // Leading blanks and text after the type are ignored, and an id too large for int is clamped
    // without stopping the fields behind it.
    const struct
    {
        const wchar_t* text;
        int id;
        const wchar_t* name;
        int type;
    } cases[] = {
        {L"", 0, L"", 0},
        {L"abc", 0, L"", 0},
        {L"3500", 3500, L"", 0},
        {L"3500|Free", 3500, L"Free", 0},
        {L"3500|Free|", 3500, L"Free", 0},
        {L"3500||0", 3500, L"", 0},
        {L" 12|x|3trailing", 12, L"x", 3},
        {L"99999999999|Big|1", 2147483647, L"Big", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromWCharArray(c.text).toStdString());
        expectPresence(PresenceMapping::fromString(c.text), c.id, c.name, c.type);
    }
}

TEST(PresenceMappingString, ParsesEntriesAndSkipsMalformedPieces)
{
    // Empty parts are dropped at both levels, so a doubled semicolon or equals sign does no harm.
    // A piece must then give exactly two parts: "=Available" gives one and "0=Available=Busy"
    // three, so both are skipped. A null value marks a row that yields no entry.
    const struct
    {
        const char* text;
        int entries;
        const char* value;
        size_t logLines;
    } cases[] = {
        {"3500|Free|0=Available", 1, "Available", 0},
        {";;3500|Free|0=Available;;", 1, "Available", 0},
        {"3500|Free|0==Available;", 1, "Available", 0},
        {"3500|Free|0=Available=Busy;", 0, nullptr, 1},
        {"=Available;", 0, nullptr, 1},
        {"3500|Free|0=;", 0, nullptr, 1},
        {"", 0, nullptr, 0},
        {"bad;3500|Free|0=Available;worse", 1, "Available", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        AppLogRecorder log;
        const PresenceMappingList list = PresenceMapping::parse(QString::fromUtf8(c.text));
        ASSERT_EQ(list.size(), c.entries);
        if (c.value) {
            expectPresence(list[0].first, 3500, L"Free", 0);
            EXPECT_EQ(list[0].second, QString::fromUtf8(c.value));
        }
        // Each malformed piece logs the whole input, not just itself, so "bad" and "worse" give
        // two lines with the same text.
        EXPECT_EQ(log.count(std::string("Unexpected format of presences=") + c.text), c.logLines);
    }
}

TEST(PresenceMappingString, FormatsInOrderAndRoundTrips)
{
    EXPECT_EQ(PresenceMapping::format({}), QString());
    EXPECT_EQ(PresenceMapping::format(PresenceMapping::parse(DefaultVelkToLync)), DefaultVelkToLync);
    EXPECT_EQ(PresenceMapping::format(PresenceMapping::parse(DefaultLyncToVelk)), DefaultLyncToVelk);
}

TEST(PresenceMappingLookup, ChatClientToPhoneSystemPrefersTheEntryWhoseNameMatches)
{
    QtUtil::WriteSetting(QSettings::UserScope, SettingsKeys::PresenceLyncToVelk, DefaultLyncToVelk);
    // "Away" and "Off Work" are equal presences; each finds its own entry.
    EXPECT_EQ(PresenceMapping::velkPresenceForLync(PresenceInfo(15500, L"Away", 0)), QStringLiteral("AppearOffline"));
    // InAMeeting is also the fallback's answer below, so it is the Away line above that shows the
    // name deciding.
    EXPECT_EQ(PresenceMapping::velkPresenceForLync(PresenceInfo(15500, L"off-work", 0)), QStringLiteral("InAMeeting"));
    // Any other name falls back to the first equal entry.
    EXPECT_EQ(PresenceMapping::velkPresenceForLync(PresenceInfo(15500, L"Gone fishing", 0)),
              QStringLiteral("InAMeeting"));
    EXPECT_EQ(PresenceMapping::velkPresenceForLync(PresenceInfo(6500, L"", 0)), QStringLiteral("NotAvaliable"));

    AppLogRecorder log;
    // Id 6500 matched just above with type 0; type 1 makes it a different presence, so the default
    // Available is returned and logged.
    EXPECT_EQ(PresenceMapping::velkPresenceForLync(PresenceInfo(6500, L"Busy", 1)), QStringLiteral("Available"));
    EXPECT_TRUE(log.contains("Unable to find related Velk presence for lync presence=Busy"));
}

TEST(PresenceMappingLookup, PhoneSystemToChatClientTakesTheFirstEntryWithTheValue)
{
    QtUtil::WriteSetting(QSettings::UserScope, SettingsKeys::PresenceVelktoLync, DefaultVelkToLync);
    expectPresence(PresenceMapping::lyncPresenceForVelk(QStringLiteral("OnThePhone")), 6500, L"Busy", 0);
    expectPresence(PresenceMapping::lyncPresenceForVelk(QStringLiteral("AppearOffline")), 15500, L"Away", 0);
    AppLogRecorder log;
    // Values are compared with case, so this spelling finds no entry and yields Free.
    expectPresence(PresenceMapping::lyncPresenceForVelk(QStringLiteral("onthephone")), 3500, L"Free", 0);
    EXPECT_TRUE(log.contains("onthephone"));

    // A change in the store applies at the next look-up.
    QtUtil::WriteSetting(QSettings::UserScope, SettingsKeys::PresenceVelktoLync,
                         QStringLiteral("1|In a meeting|1=OnThePhone;"));
    expectPresence(PresenceMapping::lyncPresenceForVelk(QStringLiteral("OnThePhone")), 1, L"In a meeting", 1);
}

TEST(PresenceMappingLookup, OnThePhoneStatuses)
{
    EXPECT_TRUE(PresenceMapping::isOnThePhonePresence(QStringLiteral("OnThePhone")));
    EXPECT_TRUE(PresenceMapping::isOnThePhonePresence(QStringLiteral("WrapUp")));
    EXPECT_FALSE(PresenceMapping::isOnThePhonePresence(QStringLiteral("Busy")));
    EXPECT_FALSE(PresenceMapping::isOnThePhonePresence(QStringLiteral("wrapup")));
}

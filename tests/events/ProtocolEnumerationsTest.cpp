/*
 * Checks the functions that turn protocol words into numbers and bits into names. Plain maps are
 * driven from one table of word and number pairs, and their fallback for an unknown word differs
 * from map to map. Optional maps return no value instead, and the mask functions combine the bits
 * of the separate words they find in a text.
 */
#include "protocol/events/ProtocolEnumerations.h"

#include <boost/optional/optional_io.hpp>
#include <gtest/gtest.h>

#include <string>

namespace {

struct MapCase
{
    // Used only in the failure message, to tell which function gave the wrong number.
    const char* map;
    int32_t (*read)(const std::string&);
    const char* text;
    // The default is not 0 everywhere: an unknown inviteState gives 1, the same as ConfAccepted,
    // an empty conferenceKind gives 2, the same as AdHoc, and an empty meetingType gives -1. For
    // the first two, a caller can't tell the fallback from a real word.
    int32_t expected;
};

// Exact, case-sensitive whole-text matches; anything else is the default.
const MapCase kMapCases[] = {
    {"callState", callStateFromString, "Hold-OnHold", 8},
    {"callState", callStateFromString, "Null", 0},
    {"callState", callStateFromString, "Connected", 3},
    {"callState", callStateFromString, "Failed", 10},
    {"callState", callStateFromString, "held", 0},
    {"callState", callStateFromString, " Held", 0},
    {"callDirection", callDirectionFromString, "Incoming", 1},
    {"callDirection", callDirectionFromString, "Outgoing", 2},
    {"callDirection", callDirectionFromString, "incoming", 0},
    {"addressSpace", addressSpaceFromString, "Guest", 5},
    {"addressSpace", addressSpaceFromString, "VELKContactDID", 2},
    {"deviceServiceClass", deviceServiceClassFromString, "SERVICE_BIND", 12},
    {"deviceServiceClass", deviceServiceClassFromString, "SERVICE_PERSON", 1},
    {"deviceServiceClass", deviceServiceClassFromString, "", 0},
    {"callCommand", callCommandFromString, "Transfer", 32},
    {"callCommand", callCommandFromString, "Park", 64},
    {"callCommand", callCommandFromString, "CreateConf", 512},
    {"changeKind", changeKindFromString, "deleted", 2},
    {"changeKind", changeKindFromString, "Deleted", 0},
    {"callGroupType", callGroupTypeFromString, "operator", 4},
    {"callGroupType", callGroupTypeFromString, "unknown", 0},
    {"forcedLogoutReason", forcedLogoutReasonFromString, "supervisor", 2},
    {"locationChange", locationChangeFromString, "delete", 2},
    {"chatKind", chatKindFromString, "ExtWeb", 4},
    {"packetType", packetTypeFromString, "PTC_FILE", 2},
    {"inviteState", inviteStateFromString, "ConfPending", 0},
    {"inviteState", inviteStateFromString, "ConfAccepted", 1},
    {"inviteState", inviteStateFromString, "Whatever", 1},
    {"inviteState", inviteStateFromString, "", 1},
    {"messageState", messageStateFromString, "IMS_SEEN", 4},
    {"messageState", messageStateFromString, "IMS_FILES_DELETED", 24},
    {"conferenceKind", conferenceKindFromString, "Once", 0},
    {"conferenceKind", conferenceKindFromString, "AddHoc", 2},
    {"conferenceKind", conferenceKindFromString, "AdHoc", 2},
    {"conferenceKind", conferenceKindFromString, "", 2},
    {"meetingType", meetingTypeFromString, "Seminar", 3},
    {"meetingType", meetingTypeFromString, "", -1},
    {"recurrence", recurrenceFromString, "EveryYear", 5},
    {"mailFolder", mailFolderFromString, "Sentbox", 2},
    {"ownerType", ownerTypeFromString, "group", 1},
    {"mediaKind", mediaKindFromString, "VoiceMail", 2},
    {"mediaKind", mediaKindFromString, "Voicemail", 0},
    {"faxStatus", faxStatusFromString, "FAX_NOTF_IN_RETRY_QUEUE", 11},
    {"faxStatus", faxStatusFromString, "", 0},
    {"faxCause", faxCauseFromString, "FAX_CAUSE_SYSTEM_LOADED_TRY_AGAIN", 130},
    {"faxCause", faxCauseFromString, "FAX_CAUSE_DEVICE_REJECTED", 25},
};

} // namespace

TEST(ProtocolEnumerations, WordsMapToTheirNumbers)
{
    for (const MapCase& c : kMapCases) {
        EXPECT_EQ(c.read(c.text), c.expected) << c.map << "(\"" << c.text << "\")";
    }
}

// Zero is a real result here, as VoiceStart shows, so an unknown word has to be reported as an
// empty optional. Matching is on the exact text: "2" is a resolution, while "00" is not read as a
// number.
TEST(ProtocolEnumerations, OptionalMapsGiveNoValueForUnknownWords)
{
    EXPECT_EQ(groupActivityTypeFromString("VideStop"), boost::optional<int32_t>(3));
    EXPECT_EQ(groupActivityTypeFromString("VoiceStart"), boost::optional<int32_t>(0));
    EXPECT_FALSE(groupActivityTypeFromString("VideoStop"));
    EXPECT_FALSE(groupActivityTypeFromString(""));
    EXPECT_EQ(groupActivityActionFromString("for_simulcast_stream"), boost::optional<int32_t>(6));
    EXPECT_FALSE(groupActivityActionFromString("Speaking"));
    EXPECT_EQ(streamResolutionFromString("2"), boost::optional<int32_t>(2));
    EXPECT_FALSE(streamResolutionFromString("3"));
    EXPECT_FALSE(streamResolutionFromString("00"));
}

// The reverse direction takes exactly one known bit. A combination such as 0x3 has no name, and
// neither has 0x100000, the bit just above USER_ACCEPTS_HTTP_FT; both give an empty string.
TEST(ProtocolEnumerations, BitNames)
{
    EXPECT_EQ(userStatusName(0x1), "USER_ACCEPTS_IM");
    EXPECT_EQ(userStatusName(0x80000), "USER_ACCEPTS_HTTP_FT");
    EXPECT_EQ(userStatusName(0x3), "");
    EXPECT_EQ(userStatusName(0x100000), "");
    EXPECT_EQ(clientKindName(0x20), "orva");
    EXPECT_EQ(clientKindName(0x80), "");
}

// Space, comma, bar and semicolon separate words, while letters, digits and underscores continue
// one. USER_IN_CHAT_NO_MORE_LINES alone therefore gives 0x200, and only a separate USER_IN_CHAT
// adds 0x100, which makes 0x300. A leading X or a trailing 2 makes a different word that sets
// nothing.
TEST(ProtocolEnumerations, StatusWordsCountOnlyAsWholeWords)
{
    const struct
    {
        const char* text;
        int32_t mask;
    } cases[] = {
        {"", 0},
        {"NOTHING_HERE", 0},
        {"USER_ACCEPTS_IM", 0x1},
        // The longer word no longer sets the bit of its prefix.
        {"USER_IN_CHAT_NO_MORE_LINES", 0x200},
        {"USER_ACCEPTS_VIDEOCONFERENCE", 0x40000},
        {"USER_IN_CHAT_NO_MORE_LINES USER_IN_CHAT", 0x300},
        {"USER_ACCEPTS_VIDEOCONFERENCE,USER_ACCEPTS_VIDEO", 0x60000},
        {"USER_ACCEPTS_IM|USER_HOLDING_CALL;USER_ACCEPTS_HTTP_FT", 0x1 | 0x40 | 0x80000},
        {"XUSER_ACCEPTS_IM", 0},
        {"USER_ACCEPTS_IM2", 0},
        {"user_accepts_im", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(userStatusMask(c.text), c.mask) << c.text;
    }
}

// Unlike in the status words, an underscore separates here: "mobile_orva" counts as two words and
// gives 0x2 | 0x20. Letters still join, so "iphone" does not contain phone. Case matters too: in
// "DESKTOP|plovik|dravel" the first word adds nothing and the other two give 0x1 | 0x40.
TEST(ProtocolEnumerations, ClientKindsCountOnlyAsWholeWords)
{
    const struct
    {
        const char* text;
        int32_t mask;
    } cases[] = {
        {"", 0},
        {"desktop", 0x4},
        {"desktop,crm phone", 0x4 | 0x8 | 0x10},
        {"DESKTOP|plovik|dravel", 0x1 | 0x40},
        {"iphone", 0},
        {"mycrm", 0},
        {"orvas", 0},
        {"Orva", 0},
        {"mobile_orva", 0x2 | 0x20},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(clientKindMask(c.text), c.mask) << c.text;
    }
}

/*
 * Turns the server's words into numbers and, for user status and client kinds, numbers back into
 * words. Most maps pass a table and the whole text to lookupOr with a default, or to lookup where
 * no number could serve as one. The two mask functions instead search a text for every word of a
 * table and combine the bits. The tables are constant and no state is kept, so the functions can
 * be called in any order.
 */
#include "protocol/events/ProtocolEnumerations.h"

#include "protocol/events/WordTable.h"

#include <cstring>

namespace {

using namespace WordTable;

// The numbers are those of eCallState and must stay equal to them; the order of the rows carries
// no meaning.
const Word kCallStates[] = {
    {"Connected", 3}, {"Held", 6},         {"OnHold", 7}, {"Hold-OnHold", 8}, {"Initiated", 1}, {"Alerting", 2},
    {"Progress", 4},  {"Disconnected", 5}, {"Queued", 9}, {"Failed", 10},     {"Null", 0},
};

// There is no row for CD_UNKNOWN: its 0 comes from the default of the map.
const Word kCallDirections[] = {{"Incoming", 1}, {"Outgoing", 2}};

// The numbers follow eAddressSpace, not the order of the rows: "Guest" is 5 although it stands
// third.
const Word kAddressSpaces[] = {
    {"VELKContactExtension", 1}, {"VELKContactDID", 2}, {"Guest", 5}, {"Number", 3}, {"DID", 4},
};

// Each value of eDeviceServiceClass has its word here, spelled like the enumerator, so a new class
// needs a change in both places.
const Word kDeviceServiceClasses[] = {
    {"SERVICE_UNDEFINED", 0},  {"SERVICE_PERSON", 1},     {"SERVICE_AA", 2},       {"SERVICE_VM", 3},
    {"SERVICE_CALL_GROUP", 4}, {"SERVICE_CONFERENCE", 5}, {"SERVICE_OUTBOUND", 6}, {"SERVICE_PARK", 7},
    {"SERVICE_PAGE", 8},       {"SERVICE_MONITOR", 9},    {"SERVICE_TRUNK", 10},   {"SERVICE_AUTH", 11},
    {"SERVICE_BIND", 12},
};

// "Park" is the bit 64 and "Transfer" the bit 32, as the server has them.
const Word kCallCommands[] = {
    {"Answer", 1}, {"AnswerSoftPhone", 2}, {"Disconnect", 4}, {"Hold", 8},       {"Retrieve", 16},
    {"Park", 64},  {"Transfer", 32},       {"SendToVM", 128}, {"JoinConf", 256}, {"CreateConf", 512},
};

// Counting starts at 1, which leaves 0 free to mean an unknown kind.
const Word kChangeKinds[] = {{"added", 1}, {"deleted", 2}, {"changed", 3}};

// These words are lower case and the match is case-sensitive, so "ACD" gives 0.
const Word kCallGroupTypes[] = {{"acd", 1}, {"icc", 2}, {"hunt", 3}, {"operator", 4}};

// "AddHoc" is the server's spelling.
const Word kConferenceKinds[] = {
    {"Once", 0}, {"Recurring", 1}, {"ChatGroup", 3}, {"SchedChatGroup", 4}, {"RecurrChatGroup", 5}, {"AddHoc", 2},
};
// 0 is a real meeting type here, which is why the map's default is -1.
const Word kMeetingTypes[] = {{"InteractiveMeeting", 0}, {"Seminar", 3}};
const Word kRecurrences[] = {{"WorkDay", 1}, {"EveryDay", 2}, {"EveryWeek", 3}, {"EveryMonth", 4}, {"EveryYear", 5}};

// Lower-case letters are not word characters here, so one next to a status word counts as a
// boundary, as a space or comma does.
bool isUserStatusWordChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Only lower-case letters belong to a client kind; a digit, an underscore or a capital ends the
// word.
bool isClientKindWordChar(char c)
{
    return c >= 'a' && c <= 'z';
}

// True when word occurs in text with a boundary on both sides.
bool containsWholeWord(const std::string& text, const char* word, bool (*isWordChar)(char))
{
    const size_t length = std::strlen(word);
    // The search goes on one character after a rejected hit, since a whole word may follow a
    // partial one. In "USER_IN_CHAT_NO_MORE_LINES USER_IN_CHAT" the hit for USER_IN_CHAT at 0 is
    // followed by "_" and rejected; the one at 27 ends at 39, the end of the text, and counts.
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        // The test for 0 must come first, as there is no character before the start of the text.
        const bool startsWord = at == 0 || !isWordChar(text[at - 1]);
        const size_t end = at + length;
        const bool endsWord = end == text.size() || !isWordChar(text[end]);
        if (startsWord && endsWord) {
            return true;
        }
    }
    return false;
}

// The table's size is deduced from the array, so added rows are searched without further change.
// Each word is looked for on its own, so neither the order nor the repetition of words in the text
// alters the mask.
template <size_t N> int32_t maskOfWords(const Word (&table)[N], const std::string& text, bool (*isWordChar)(char))
{
    int32_t mask = 0;
    if (text.empty()) {
        return mask;
    }
    for (const Word& word : table) {
        if (containsWholeWord(text, word.text, isWordChar)) {
            // The values are combined as bits: words worth 1 and 4 together give 5. Words not in
            // the table add nothing.
            mask |= word.value;
        }
    }
    return mask;
}

} // namespace

// An unknown state gives 0, the same as "Null", so a caller cannot tell the two apart.
int32_t callStateFromString(const std::string& text)
{
    return lookupOr(kCallStates, text, 0);
}

int32_t callDirectionFromString(const std::string& text)
{
    return lookupOr(kCallDirections, text, 0);
}

int32_t addressSpaceFromString(const std::string& text)
{
    return lookupOr(kAddressSpaces, text, 0);
}

// "SERVICE_UNDEFINED" and an unknown word both give 0.
int32_t deviceServiceClassFromString(const std::string& text)
{
    return lookupOr(kDeviceServiceClasses, text, 0);
}

// The numbers are bits, but one call reads one command: a text holding two words matches no row
// and gives 0. A caller with several commands has to combine the results.
int32_t callCommandFromString(const std::string& text)
{
    return lookupOr(kCallCommands, text, 0);
}

int32_t changeKindFromString(const std::string& text)
{
    return lookupOr(kChangeKinds, text, 0);
}

int32_t callGroupTypeFromString(const std::string& text)
{
    return lookupOr(kCallGroupTypes, text, 0);
}

// Unlike the maps above, this takes a text with several words and ignores those it does not know.
int32_t userStatusMask(const std::string& text)
{
    return maskOfWords(kUserStatusWords, text, isUserStatusWordChar);
}

int32_t clientKindMask(const std::string& text)
{
    return maskOfWords(kClientKinds, text, isClientKindWordChar);
}

// An unknown word gives 2, the number of "AddHoc", because 0 already means "Once".
int32_t conferenceKindFromString(const std::string& text)
{
    return lookupOr(kConferenceKinds, text, 2);
}

// -1 marks an unknown type, since 0 would read as "InteractiveMeeting".
int32_t meetingTypeFromString(const std::string& text)
{
    return lookupOr(kMeetingTypes, text, -1);
}

int32_t recurrenceFromString(const std::string& text)
{
    return lookupOr(kRecurrences, text, 0);
}

namespace {

using namespace WordTable;

const Word kForcedLogoutReasons[] = {{"auto", 1}, {"supervisor", 2}};

const Word kLocationChanges[] = {{"user", 1}, {"delete", 2}};

const Word kChatKinds[] = {{"Group", 1}, {"Sms", 2}, {"WebChat", 3}, {"ExtWeb", 4}};

const Word kPacketTypes[] = {{"PTC_FILE", 2}, {"PTC_BINARY", 1}, {"PTC_CONF", 3}, {"PTC_WC", 4}, {"PTC_SYS", 5}};

// "ConfPending" has 0, so 0 cannot stand for an unknown state.
const Word kInviteStates[] = {{"ConfPending", 0}, {"ConfAccepted", 1}, {"ConfRejected", 2}};

// The rows are grouped by subject and the numbers run across the groups: the two file deletions
// have 23 and 24, while "IMS_TYPING" has 8. No row uses 0, which is left for an unknown state.
const Word kMessageStates[] = {
    {"IMS_ACCEPTED", 1},      {"IMS_DELIVERED", 2},      {"IMS_SEEN", 4},
    {"IMS_SAVED", 3},         {"IMS_EDITED", 5},         {"IMS_CHAT_MSGS_DELETED", 6},
    {"IMS_FILE_DOWNLOAD", 7}, {"IMS_FILE_DELETED", 23},  {"IMS_FILES_DELETED", 24},
    {"IMS_TYPING", 8},        {"IMS_BIN_REQUEST", 9},    {"IMS_BIN_ACCEPTED", 10},
    {"IMS_BIN_DECLINED", 11}, {"IMS_BIN_COMPLETED", 12}, {"IMS_BIN_READY", 13},
    {"IMS_BIN_UPL_PRG", 14},  {"IMS_BIN_CANCELLED", 15}, {"IMS_BIN_DELETED", 16},
    {"IMS_WC_REQUEST", 17},   {"IMS_WC_RING", 18},       {"IMS_WC_ACCEPTED", 19},
    {"IMS_WC_DECLINED", 20},  {"IMS_WC_CANCELLED", 21},  {"IMS_WC_INTERRUPTED", 22},
};

// "VideStop" is the server's spelling of the stop of video.
const Word kGroupActivityTypes[] = {
    {"VoiceStart", 0},       {"VoiceStop", 1},     {"VideoStart", 2}, {"VideStop", 3},  {"VideoSubscribe", 4},
    {"VideoUnsubscribe", 5}, {"ActiveSpeaker", 6}, {"Request", 7},    {"VideoHold", 8},
};

const Word kGroupActivityActions[] = {
    {"speaking", 0},
    {"started", 1},
    {"to_unmute", 2},
    {"to_mute", 3},
    {"to_enable_video", 4},
    {"to_disable_video", 5},
    {"for_simulcast_stream", 6},
};

// The digits are compared as words, not parsed as numbers: "01" or "3" gives no value.
const Word kStreamResolutions[] = {{"0", 0}, {"1", 1}, {"2", 2}};

// "Inbox" has 0 and so shares its number with the map's default.
const Word kMailFolders[] = {{"Outbox", 1}, {"Sentbox", 2}, {"Inbox", 0}};

const Word kOwnerTypes[] = {{"group", 1}, {"user", 0}};

// Not the media words of the login request ("Voicemail", "CallRec").
const Word kMediaKinds[] = {{"Fax", 1}, {"VoiceMail", 2}, {"Recording", 4}};

// The undefined and the unknown status share 0, which is also what an unlisted word gives.
const Word kFaxStatuses[] = {
    {"FAX_STATUS_UNDEFINED", 0},     {"FAX_STATUS_UNKNOWN", 0},      {"FAX_STATUS_SUCCESS", 1},
    {"FAX_STATUS_INCOMPLETE", 2},    {"FAX_STATUS_FAILED", 3},       {"FAX_STATUS_ABORTED", 4},
    {"FAX_NOTF_IN_PROGRESS", 5},     {"FAX_NOTF_PAGE_RECEIVING", 6}, {"FAX_NOTF_PAGE_RECEIVED", 7},
    {"FAX_NOTF_PAGE_SENDING", 8},    {"FAX_NOTF_PAGE_SENT", 9},      {"FAX_NOTF_FILE_OP_FAILED", 10},
    {"FAX_NOTF_IN_RETRY_QUEUE", 11},
};

// The numbers have gaps, for instance 2 and 9 to 11, so they cannot be derived from a row's
// position.
const Word kFaxCauses[] = {
    {"FAX_CAUSE_UNKNOWN", 0},
    {"FAX_CAUSE_OK", 1},
    {"FAX_CAUSE_INVALID_ID", 3},
    {"FAX_CAUSE_NO_INT_RESOURCES", 4},
    {"FAX_CAUSE_INVALID_PARAM", 5},
    {"FAX_CAUSE_WRONG_STATE", 6},
    {"FAX_CAUSE_NORMAL_DISC", 7},
    {"FAX_CAUSE_TIMEOUT_EXPIRED", 8},
    {"FAX_CAUSE_EMERGENCY_DISC", 12},
    {"FAX_CAUSE_LICENSE_LIMIT_REACHED", 13},
    {"FAX_CAUSE_MAX_PAGE_LIMIT_REACHED", 14},
    {"FAX_CAUSE_USER_REJECTED", 16},
    {"FAX_CAUSE_USER_UNREACHABLE", 17},
    {"FAX_CAUSE_DEVICE_BUSY", 20},
    {"FAX_CAUSE_DEVICE_RINGING_TIMEOUT", 21},
    {"FAX_CAUSE_DEVICE_UNREACHABLE", 22},
    {"FAX_CAUSE_DEVICE_UNAVAILABLE", 23},
    {"FAX_CAUSE_DEVICE_REJECTED", 25},
    {"FAX_CAUSE_UNSUPPORTED_MEDIA", 27},
    {"FAX_CAUSE_CANCELLED", 80},
    {"FAX_CAUSE_ABNORMAL_DISCONNECT", 81},
    {"FAX_CAUSE_PAGE_RX_IN_PROGRESS", 82},
    {"FAX_CAUSE_PAGE_RX_DONE", 83},
    {"FAX_CAUSE_PAGE_TX_IN_PROGRESS", 84},
    {"FAX_CAUSE_PAGE_TX_DONE", 85},
    {"FAX_CAUSE_CANNOT_OPEN_TIFF", 120},
    {"FAX_CAUSE_UNSUPPORTED_COMPRESSION", 121},
    {"FAX_CAUSE_NO_ROUTE_TO_DESTINATION", 122},
    {"FAX_CAUSE_NO_SPACE_IN_SEND_QUEUE", 123},
    {"FAX_CAUSE_SENT_FAX_SPACE_FULL", 124},
    {"FAX_CAUSE_FAX_SENDING_INCOMPLETE", 125},
    {"FAX_CAUSE_SYSTEM_LOADED_TRY_AGAIN", 130},
};

} // namespace

// Goes from number to word, with the same table that userStatusMask reads. It takes a single bit,
// so a mask must be split by the caller first.
std::string userStatusName(int32_t bit)
{
    return nameOfBit(kUserStatusWords, bit);
}

std::string clientKindName(int32_t bit)
{
    return nameOfBit(kClientKinds, bit);
}

int32_t forcedLogoutReasonFromString(const std::string& text)
{
    return lookupOr(kForcedLogoutReasons, text, 0);
}

int32_t locationChangeFromString(const std::string& text)
{
    return lookupOr(kLocationChanges, text, 0);
}

int32_t chatKindFromString(const std::string& text)
{
    return lookupOr(kChatKinds, text, 0);
}

int32_t packetTypeFromString(const std::string& text)
{
    return lookupOr(kPacketTypes, text, 0);
}

// An unknown or empty text gives 1, the number of "ConfAccepted".
int32_t inviteStateFromString(const std::string& text)
{
    return lookupOr(kInviteStates, text, 1);
}

int32_t messageStateFromString(const std::string& text)
{
    return lookupOr(kMessageStates, text, 0);
}

// The result is optional because 0 means "VoiceStart"; a caller must test for a value before using
// the number.
boost::optional<int32_t> groupActivityTypeFromString(const std::string& text)
{
    return lookup(kGroupActivityTypes, text);
}

// No value is returned for an unknown action, as 0 already means "speaking".
boost::optional<int32_t> groupActivityActionFromString(const std::string& text)
{
    return lookup(kGroupActivityActions, text);
}

boost::optional<int32_t> streamResolutionFromString(const std::string& text)
{
    return lookup(kStreamResolutions, text);
}

// An unknown folder gives 0 and is thus treated as "Inbox".
int32_t mailFolderFromString(const std::string& text)
{
    return lookupOr(kMailFolders, text, 0);
}

// An unknown owner gives 0 and is thus treated as "user".
int32_t ownerTypeFromString(const std::string& text)
{
    return lookupOr(kOwnerTypes, text, 0);
}

// The known kinds are 1, 2 and 4, so 0 is clearly none of them.
int32_t mediaKindFromString(const std::string& text)
{
    return lookupOr(kMediaKinds, text, 0);
}

int32_t faxStatusFromString(const std::string& text)
{
    return lookupOr(kFaxStatuses, text, 0);
}

int32_t faxCauseFromString(const std::string& text)
{
    return lookupOr(kFaxCauses, text, 0);
}

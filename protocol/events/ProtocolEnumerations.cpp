#include "protocol/events/ProtocolEnumerations.h"

#include "protocol/events/WordTable.h"

#include <cstring>

namespace {

using namespace WordTable;

const Word kCallStates[] = {
    {"Connected", 3}, {"Held", 6},         {"OnHold", 7}, {"Hold-OnHold", 8}, {"Initiated", 1}, {"Alerting", 2},
    {"Progress", 4},  {"Disconnected", 5}, {"Queued", 9}, {"Failed", 10},     {"Null", 0},
};

const Word kCallDirections[] = {{"Incoming", 1}, {"Outgoing", 2}};

const Word kAddressSpaces[] = {
    {"VELKContactExtension", 1}, {"VELKContactDID", 2}, {"Guest", 5}, {"Number", 3}, {"DID", 4},
};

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

const Word kChangeKinds[] = {{"added", 1}, {"deleted", 2}, {"changed", 3}};

const Word kCallGroupTypes[] = {{"acd", 1}, {"icc", 2}, {"hunt", 3}, {"operator", 4}};

// "AddHoc" is the server's spelling.
const Word kConferenceKinds[] = {
    {"Once", 0}, {"Recurring", 1}, {"ChatGroup", 3}, {"SchedChatGroup", 4}, {"RecurrChatGroup", 5}, {"AddHoc", 2},
};
const Word kMeetingTypes[] = {{"InteractiveMeeting", 0}, {"Seminar", 3}};
const Word kRecurrences[] = {{"WorkDay", 1}, {"EveryDay", 2}, {"EveryWeek", 3}, {"EveryMonth", 4}, {"EveryYear", 5}};

bool isUserStatusWordChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool isClientKindWordChar(char c)
{
    return c >= 'a' && c <= 'z';
}

// True when word occurs in text with a boundary on both sides.
bool containsWholeWord(const std::string& text, const char* word, bool (*isWordChar)(char))
{
    const size_t length = std::strlen(word);
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const bool startsWord = at == 0 || !isWordChar(text[at - 1]);
        const size_t end = at + length;
        const bool endsWord = end == text.size() || !isWordChar(text[end]);
        if (startsWord && endsWord) {
            return true;
        }
    }
    return false;
}

template <size_t N> int32_t maskOfWords(const Word (&table)[N], const std::string& text, bool (*isWordChar)(char))
{
    int32_t mask = 0;
    if (text.empty()) {
        return mask;
    }
    for (const Word& word : table) {
        if (containsWholeWord(text, word.text, isWordChar)) {
            mask |= word.value;
        }
    }
    return mask;
}

} // namespace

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

int32_t deviceServiceClassFromString(const std::string& text)
{
    return lookupOr(kDeviceServiceClasses, text, 0);
}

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

int32_t userStatusMask(const std::string& text)
{
    return maskOfWords(kUserStatusWords, text, isUserStatusWordChar);
}

int32_t clientKindMask(const std::string& text)
{
    return maskOfWords(kClientKinds, text, isClientKindWordChar);
}

int32_t conferenceKindFromString(const std::string& text)
{
    return lookupOr(kConferenceKinds, text, 2);
}

int32_t meetingTypeFromString(const std::string& text)
{
    return lookupOr(kMeetingTypes, text, -1);
}

int32_t recurrenceFromString(const std::string& text)
{
    return lookupOr(kRecurrences, text, 0);
}

#pragma once

#include <boost/optional.hpp>

#include <cstdint>
#include <string>

// The server names states, kinds and capabilities with words. One map per
// vocabulary turns a word into its number: the whole text must match, byte for
// byte and case-sensitive; a text that matches nothing gives the map's default
// (or no value, for the optional maps).

enum eCallState : int32_t
{
    CS_NULL = 0,
    CS_INITIATED = 1,
    CS_ALERTING = 2,
    CS_CONNECTED = 3,
    CS_PROGRESS = 4,
    CS_DISCONNECTED = 5,
    CS_HELD = 6,
    CS_ONHOLD = 7,
    CS_HOLD_ONHOLD = 8,
    CS_QUEUED = 9,
    CS_FAILED = 10,
};

enum eCallDirection : int32_t
{
    CD_UNKNOWN = 0,
    CD_INCOMING = 1,
    CD_OUTGOING = 2,
};

enum eCallCommand : int32_t
{
    CC_ANSWER = 1,
    CC_ANSWER_SOFTPHONE = 2,
    CC_DISCONNECT = 4,
    CC_HOLD = 8,
    CC_RETRIEVE = 16,
    CC_TRANSFER = 32,
    CC_PARK = 64,
    CC_SEND_TO_VM = 128,
    CC_JOIN_CONF = 256,
    CC_CREATE_CONF = 512,
};

enum eAddressSpace : int32_t
{
    AS_UNKNOWN = 0,
    AS_VELK_CONTACT_EXTENSION = 1,
    AS_VELK_CONTACT_DID = 2,
    AS_NUMBER = 3,
    AS_DID = 4,
    AS_GUEST = 5,
};

enum eDeviceServiceClass : int32_t
{
    SERVICE_UNDEFINED = 0,
    SERVICE_PERSON = 1,
    SERVICE_AA = 2,
    SERVICE_VM = 3,
    SERVICE_CALL_GROUP = 4,
    SERVICE_CONFERENCE = 5,
    SERVICE_OUTBOUND = 6,
    SERVICE_PARK = 7,
    SERVICE_PAGE = 8,
    SERVICE_MONITOR = 9,
    SERVICE_TRUNK = 10,
    SERVICE_AUTH = 11,
    SERVICE_BIND = 12,
};

// Call and device words.
int32_t callStateFromString(const std::string& text);
int32_t callDirectionFromString(const std::string& text);
int32_t addressSpaceFromString(const std::string& text);
int32_t deviceServiceClassFromString(const std::string& text);
int32_t callCommandFromString(const std::string& text);
int32_t changeKindFromString(const std::string& text);

// Agent words.
int32_t callGroupTypeFromString(const std::string& text);

// Bit sets sent as lists of words. A word counts only as a whole word: the
// characters on both sides of it must not be word characters ([A-Z0-9_] for
// user-status words, [a-z] for client kinds), so "USER_IN_CHAT_NO_MORE_LINES"
// does not also set USER_IN_CHAT, whatever separator the server uses.
int32_t userStatusMask(const std::string& text);
int32_t clientKindMask(const std::string& text);

// Conference words.
int32_t conferenceKindFromString(const std::string& text);
int32_t meetingTypeFromString(const std::string& text);
int32_t recurrenceFromString(const std::string& text);

// Address-book entries (AbAddUser, AbUpdateUser) and presence display: the
// word of one user-status or client-kind bit.
std::string userStatusName(int32_t bit);
std::string clientKindName(int32_t bit);

// AgentForcedLogout: the reason of a forced agent logout.
int32_t forcedLogoutReasonFromString(const std::string& text);
// LocationChanged: the kind of change.
int32_t locationChangeFromString(const std::string& text);

// Chat rows (ChatMessage, ChatHistory, ChatMessageAck, ImGroupUserAdded,
// ImGroupUserUpdated, ImGroupUsers).
int32_t chatKindFromString(const std::string& text);
int32_t packetTypeFromString(const std::string& text);
int32_t inviteStateFromString(const std::string& text);
int32_t messageStateFromString(const std::string& text);

// ImGroupActivity and the screen-sharing rows (StartScreenSharing ..
// ImGroupStopScreenSharing).
boost::optional<int32_t> groupActivityTypeFromString(const std::string& text);
boost::optional<int32_t> groupActivityActionFromString(const std::string& text);
boost::optional<int32_t> streamResolutionFromString(const std::string& text);

// Voicemail and fax rows (FaxBoxUpToDate .. MailboxNodeChanged, GreetingReady
// .. GreetingDelete).
int32_t mailFolderFromString(const std::string& text);
int32_t ownerTypeFromString(const std::string& text);
int32_t mediaKindFromString(const std::string& text);
int32_t faxStatusFromString(const std::string& text);
int32_t faxCauseFromString(const std::string& text);

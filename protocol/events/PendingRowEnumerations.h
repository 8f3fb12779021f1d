#pragma once

#include <boost/optional.hpp>

#include <cstdint>
#include <string>

// The server's words that only events still marked Pending in
// QUORVAN_EVENT_ROOTS will read; each moves to ProtocolEnumerations.h with
// the first row that reads it. Same rules as there: the whole text must
// match, case-sensitive; otherwise the map's default (or no value).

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

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Records of the chat group conference and activity events.

// A chat group's conference. Every conference record begins with these fields.
struct ImGroupConferenceChangedParams
{
    std::string groupId;
    std::string accessId;
    std::string ownerId;
    std::string confId;
    // Saturates at the int32 bounds: a millisecond timestamp does not fit.
    int32_t activateDate = 0;
    std::string videoRoomId;
    int32_t lowBitrate = 100;
    int32_t midBitrate = 500;
    int32_t highBitrate = 1000;
};

// One member of a group's conference.
struct ImGroupConfParticipant
{
    std::string id;
    std::string callId;
    std::string userId;
    std::string name;
    std::string number;
    bool mute = false; // exactly "true"
};

// The conference and the participant that joined or changed.
struct ImGroupConfParticipChangedParams : ImGroupConferenceChangedParams, ImGroupConfParticipant
{
};

// The conference and the participant that left or speaks.
struct ImGroupConfSimpleParticipParams : ImGroupConferenceChangedParams
{
    std::string id;
};

// The conference and all of its participants, in document order.
struct ImGroupConfParticipantsParams : ImGroupConferenceChangedParams
{
    std::vector<ImGroupConfParticipant> participants;
};

// What one member asks of another (an activity of type "Request").
struct ImGroupActivityRequest
{
    int32_t action = 0; // groupActivityActionFromString
    std::string remoteUserId;
    std::optional<std::string> confId; // every action but "for_simulcast_stream"; never empty
    std::optional<int32_t> streamRes;  // "for_simulcast_stream" only; streamResolutionFromString
};

// Media activity of a group member.
struct ImGroupActivity
{
    std::string groupId;
    std::string userId;
    std::string userType; // as sent
    int32_t type = 0;     // groupActivityTypeFromString
    // Set for type 7 ("Request") only; shared by the copies of the record.
    std::shared_ptr<ImGroupActivityRequest> request;
};

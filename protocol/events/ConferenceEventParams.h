#pragma once

// Records of the conference, screen-sharing and video-room events. Each field
// bears the name of the element it is read from; texts are kept as sent.

#include "protocol/events/ConfRecord.h"

#include <cstdint>
#include <string>

// The screen-sharing service's token ("ScreenSharingTokenEvent").
struct ScreenSharingTokenParams
{
    std::string token_string; // a credential: masked in the log
    int32_t token_counter = 0;
};

// A video room was made for a chat ("VideoRoomCreatedEvent").
struct AsyncVideoRoomParams
{
    std::string videoRoomId;
    std::string janusIp;
    std::string janusToken; // a credential: masked in the log
    std::string chatId;
    int32_t chatType = 0; // what chatId names: 0 a user, 1 a chat group, 3 a web-chat room, 4 an external-web room
};

// The dial-in data of the conference server.
struct ConfServerInfoParams
{
    std::string extension;
    std::string DID;
    std::string inviteSubject;
    std::string inviteBody;
    std::string inviteVELKmeeting;
};

// A conference was added or updated.
struct ConfChangedParams
{
    ConfRecord conf;
};

struct ConfDeletedParams
{
    std::string confId;
};

// A participant joined a conference or changed.
struct ParticipChangedParams
{
    std::string confId;
    std::string id;
    std::string callId;
    std::string participId;
    std::string name;
    std::string logonId;
    bool mute = false; // exactly "true"
};

struct DelParticipParams
{
    std::string confId;
    std::string id;
};

// A conference started or expired.
struct ConfIdParams
{
    std::string confId;
};

struct ConfAboutToStartParams
{
    std::string confId;
    int32_t startIn = 0;
};

struct ConfEndedParams
{
    std::string confId;
    std::string accessId;
    std::string groupId;
};

// Screen sharing stopped; the base of what every screen-sharing event hands
// out (through a pointer to this type).
struct ScreenSharingParams
{
    virtual ~ScreenSharingParams() = default;

    int32_t chatType = 0; // as AsyncVideoRoomParams::chatType: 0 a user, 1 a chat group, 4 an external-web room
    std::string chatId;
    std::string sessionId;
};

// Screen sharing started: who presents, and from where.
struct StartScreenSharingParams : ScreenSharingParams
{
    std::string pipelineId;
    std::string endpointId;
    int32_t presenterNode = 0;
    std::string presenterNodeDomain;
    std::string presenterId;
};

#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Records of the chat group events.

// A group's screen-sharing session; all empty when it has no "sessionId".
struct ScreenSharingSessionInfo
{
    std::string sessionId;
    std::string presenterId;
    std::string pipelineId;
    std::string endpointId;
    int32_t presenterNode = 0;
    std::string presenterNodeDomain;
};

// One chat group.
struct ImGroupInfo
{
    std::string groupId;
    std::string ownerId;
    std::string name;
    bool privateGroup = true; // "private" is exactly "true"
    bool confGroup = false;   // "groupType" is exactly "ConfGroup"
    int32_t groupNode = 0;
    std::string groupNodeDomain;
    bool buddy = false;
    bool notify = true;
    std::string conferenceAccessId;
    std::string conferenceOwnerId;
    std::string conferenceId;
    std::string videoRoomId;
    int32_t lowBitrate = 100;
    int32_t midBitrate = 500;
    int32_t highBitrate = 1000;
    ScreenSharingSessionInfo screenSharing;
};

struct ImGroupUpdatedParams
{
    std::string groupId;
    std::string ownerId;
    std::string name;
    bool privateGroup = true; // "private"
    bool confGroup = false;   // "groupType" is "ConfGroup"
    int32_t groupNode = 0;
    std::string groupNodeDomain;
};

struct ImGroupRemovedParams
{
    std::string groupId;
};

struct ImGroupUserRemovedParams
{
    std::string userId;
    std::string groupId;
};

// One member of a group.
struct ImGroupUserInfo
{
    std::string userId;
    std::string userName;
    int32_t userType = 0;     // recipient kind
    int32_t acceptStatus = 1; // invitation state
};

struct ImGroupsParams
{
    int32_t totalCount = 0;
    int32_t rowCount = 0;
    std::string userId;
    std::vector<ImGroupInfo> groups;
};

struct ImGroupUsersParams
{
    int32_t totalCount = 0;
    int32_t rowCount = 0;
    std::string groupId;
    std::vector<ImGroupUserInfo> users;
};

struct GroupIdParam
{
    std::string groupId;
};

// One canned web-chat reply.
struct WcReply
{
    std::string name;
    std::string text;
};

struct WcGroupsReplies
{
    std::string groupId;
    std::vector<WcReply> replies;
};

// A user joining or leaving a web-chat or external-web room.
struct WcUserParams
{
    std::string roomId;
    std::string userId;
    std::string name;
    std::string extension;
    std::string eventPath; // "/" + the root element, e.g. "/WcUserAdded"
};

// A member added to or updated in a group; the events hand it out through a
// pointer to this base.
struct ImGroupUserParams
{
    virtual ~ImGroupUserParams() = default;

    std::string userId;
    std::string userName;
    int32_t userType = 0;     // recipient kind
    int32_t acceptStatus = 1; // invitation state
};

struct ImGroupUserUpdatedParams : ImGroupUserParams
{
    std::string groupId;
};

struct ImGroupUserAddedParams : ImGroupUserParams
{
    ImGroupInfo group;
};

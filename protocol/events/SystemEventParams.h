#pragma once

// Records of the logout, log, emergency and queue events.

#include <cstdint>
#include <string>
#include <vector>

struct EmergencyCallUser
{
    std::string name;
    std::string ext;
};

struct EmergencyCall
{
    // As sent.
    std::string startTime;
    std::string locationName;
    std::string deviceID;
    bool success = false;
    std::string failureCause;
    std::vector<EmergencyCallUser> users;
};

// One named log group and the level the server asks for.
struct LogGroup
{
    std::wstring name;
    int32_t level = 0;
};

struct _UpdateLogParams
{
    int32_t logSizeMb = 0;
    std::vector<LogGroup> groups;
};

struct LogoutParams
{
    // 4 when the logout is forced, 1 otherwise.
    int32_t mode = 1;
};

struct _PswChanged
{
    // The device's new password: a secret, never logged.
    std::string newPsw;
};

// A call whose queue data changed.
struct QueueCallUpdate
{
    std::string sessionId;
    int32_t callPriority = 0;
    bool isQcb = false;
    std::string assignedUser;
};

// A call that entered the queue.
struct QueueCall : QueueCallUpdate
{
    int64_t startTime = 0;
    std::string callerPhone;
    std::string callerDisplay;
    std::string mediaType;
};

// One change of a call group's queue.
struct QueueMonitorChanges
{
    std::string groupId;
    // The server's current time, as it sends it.
    int64_t currentBoxTime = 0;
    // Session ids in the server's order.
    std::vector<std::string> sessionsOrder;
    std::vector<QueueCall> addedCalls;
    std::vector<QueueCallUpdate> updatedCalls;
    // Session ids.
    std::vector<std::string> removedCalls;
};

#pragma once

#include "protocol/events/ConfRecord.h"

#include <cstdint>
#include <string>
#include <vector>

// Records of the device, error, call-data, call-log and park events.

struct _AssignParams
{
    std::string deviceID;
    std::string type;
};

struct AssignByCallParams
{
    std::string deviceID;
    bool success = false;
};

struct _ErrorParams
{
    std::string operation;
};

struct CadChangedParams
{
    std::string id;
    int32_t kind = 0; // 1 added, 2 deleted, 3 changed
    std::string name; // "CADTemplate" or "CADValueList", set before parsing
};

struct _ParkInfoParams
{
    std::string channelId;
    std::string parkId;
    std::string callerId;
    std::string parkedBy;
    std::string startTime;
    std::string operatorId;
};

struct _ParkDeletedParams
{
    std::string channelId;
};

// One entry of the user's call log.
struct LogRecord
{
    bool missed = false;
    int32_t direction = 2; // 2 outgoing, 1 otherwise
    std::string record_id;
    std::string cadTemplateID;
    std::string gcid;
    std::string connectTimestamp;
    std::string disconnectTimestamp;
    std::string callingPartyNo;
    std::string originalCalledPartyNo;
    std::string firstName;
    std::string lastName;
    std::string callerName;
    std::string extension;
    std::string serviceName;
    std::string serviceExtension;
    std::string remoteServiceName;
    std::string remoteServiceExtension;
    int32_t monitorType = 0;
    int32_t callType = 0;
    int32_t legType = 0;
    int32_t selfLegType = 0;
    int32_t callLogType = 0; // 1 "ConfCall"
    ConfRecord conf;
};

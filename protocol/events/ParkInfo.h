#pragma once

#include "protocol/events/DeviceEventParams.h"
#include "protocol/events/EventParser.h"

// The six fields of a parked call, read under a root path; parses itself when
// constructed from a text.
class ParkInfo : public EventParser
{
public:
    ParkInfo() = default;
    ParkInfo(const std::string& xml, const std::string& rootPath);

    // Always true.
    bool parse(const std::string& xml) override;

    // The six fields as the callbacks receive them.
    _ParkInfoParams fields() const;

    std::string channelId;
    std::string parkId;
    std::string callerId;
    std::string parkedBy;
    std::string startTime;
    std::string operatorId;
    std::string rootPath;
};

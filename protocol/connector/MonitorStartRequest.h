#pragma once

#include "protocol/connector/MonitorStartResponse.h"
#include "protocol/connector/Request.h"

#include <string>

// Start monitoring a device (ECMA-323 MonitorStart). Asynchronous.
class MonitorStartRequest : public Request
{
public:
    MonitorStartRequest();
    ~MonitorStartRequest() override;

    // Empty: the request text comes from monitorXml.
    std::string toXml() override;
    std::string monitorXml(bool confEvents) const;
    // True when the answer carries a monitorCrossRefID; false otherwise,
    // text that is no XML included.
    bool parseResponse(const std::string& xml) override;

    MonitorStartResponse* getMonitorStartResponse() const;

    std::wstring device;
};

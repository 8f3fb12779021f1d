#pragma once

#include "protocol/connector/Request.h"

#include <string>

// Bind the user's device. Synchronous; the answer carries nothing but its root.
class AssignDeviceRequest : public Request
{
public:
    // UTF-8 texts; null counts as empty.
    AssignDeviceRequest(const char* deviceType, const char* deviceId, const char* mode);
    ~AssignDeviceRequest() override;

    std::string toXml() override;
    // True when the answer's root is "AssignDeviceResponse".
    bool parseResponse(const std::string& xml) override;

    std::string deviceType;
    std::string deviceId;
    std::string mode;
};

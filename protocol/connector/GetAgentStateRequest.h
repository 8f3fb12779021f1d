#pragma once

#include "protocol/connector/GetAgentStateResponse.h"
#include "protocol/connector/Request.h"

#include <string>

// Ask for the agent's state and roles (ECMA-323 GetAgentState). Synchronous.
class GetAgentStateRequest : public Request
{
public:
    // Null texts count as empty.
    GetAgentStateRequest(const wchar_t* device, const wchar_t* group);
    ~GetAgentStateRequest() override;

    std::string toXml() override;
    // False without a rowCount on the agent list, or for text that is no XML.
    bool parseResponse(const std::string& xml) override;

    GetAgentStateResponse* getAgentStateResponse() const;

    std::wstring device;
    std::wstring group;
};

/*
 * Carries the answer to GetAgentState: roles are appended in row order, and readyState is true
 * only for the exact text "true".
 */
#pragma once

#include "protocol/connector/CSTAGeneralResponse.h"
#include "protocol/events/PresenceEventParams.h"

#include <string>
#include <vector>

class GetAgentStateResponse : public CSTAGeneralResponse
{
public:
    ~GetAgentStateResponse() override;

    std::vector<AgentRoleEntry> roles;
    bool readyState = false;
    std::string presence;
};

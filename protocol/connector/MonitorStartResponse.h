/*
 * Holds the monitor reference that MonitorStartRequest::parseResponse extracts.
 */
#pragma once

#include "protocol/connector/CSTAGeneralResponse.h"

#include <string>

class MonitorStartResponse : public CSTAGeneralResponse
{
public:
    ~MonitorStartResponse() override;

    std::string monitorCrossRefID;
};

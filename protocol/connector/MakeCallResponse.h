/*
 * Holds the three texts that MakeCallRequest::parseResponse extracts, each of which must be
 * non-empty for success.
 */
#pragma once

#include "protocol/connector/CSTAGeneralResponse.h"

#include <string>

class MakeCallResponse : public CSTAGeneralResponse
{
public:
    ~MakeCallResponse() override;

    std::string callID;
    std::string deviceID;
    std::string calledDevice;
};

#pragma once

#include "protocol/connector/Request.h"

#include <string>

// Set the user's presence status. Sent without waiting for an answer.
class SetStatusRequest : public Request
{
public:
    // Null counts as empty.
    SetStatusRequest(const wchar_t* status, bool autoStatus);
    ~SetStatusRequest() override;

    std::string toXml() override;
    // No answer is awaited: always true.
    bool parseResponse(const std::string& xml) override;

    std::wstring status;
    bool autoStatus = false;
};

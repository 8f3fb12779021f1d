#pragma once

#include "protocol/connector/MakeCallResponse.h"
#include "protocol/connector/Request.h"

#include <string>

// Place a call (ECMA-323 MakeCall). Synchronous.
class MakeCallRequest : public Request
{
public:
    // Null texts count as empty.
    MakeCallRequest(const wchar_t* callingDevice, const wchar_t* calledDirectoryNumber, const wchar_t* group,
                    const wchar_t* callerID, const wchar_t* callerName);
    ~MakeCallRequest() override;

    std::string toXml() override;
    // True when callID, deviceID and calledDevice are all present; false
    // otherwise, text that is no XML included.
    bool parseResponse(const std::string& xml) override;

    MakeCallResponse* getMakeCallResponse() const;

    std::wstring callingDevice;
    std::wstring calledDirectoryNumber;
    std::wstring group;
    std::wstring callerID;
    std::wstring callerName;
};

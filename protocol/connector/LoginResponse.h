#pragma once

#include "protocol/connector/CSTAGeneralResponse.h"

#include <cstdint>
#include <string>

// The login answer: the facts of the connection ("loginResponce") or the
// reason of a refusal ("loginFailed", isError set).
class LoginResponse : public CSTAGeneralResponse
{
public:
    ~LoginResponse() override;

    int32_t code = 0;
    std::string resultText;
    std::string ext;
    int32_t apiVersion = 0;
    std::string sn;
    std::string userId;
    std::string softPhonePwd;
    std::string proto;
    int32_t velkPort = 0;
    std::string wwwUuid;
    int32_t maxFileSizeMb = 0;
    bool smsCapable = false;
    bool canMonitor = false;
    std::string screenSharingServerUrl;
    int32_t screenSharingServerPort = 8888;
    std::string screenSharingTokenString;
    int32_t screenSharingTokenCounter = 0;
    // The answer carried "apiversion": only then does the connection adopt
    // apiVersion (an absent attribute reads as 0, which would switch chat to
    // the old format).
    bool apiVersionPresent = false;
};

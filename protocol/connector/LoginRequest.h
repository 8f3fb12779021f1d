#pragma once

#include "protocol/connector/LoginResponse.h"
#include "protocol/connector/Request.h"

#include <cstdint>
#include <string>

// The first message of every connection. One instance built with the
// caller's values writes the request; one built with the default constructor
// reads the answer.
class LoginRequest : public Request
{
public:
    // Password modes of encodePassword.
    enum PasswordMode : int32_t
    {
        PasswordPlain = 0,  // UTF-8 as typed
        PasswordDigest = 1, // base64 of the SHA-1 digest
        PasswordBase64 = 2, // a blank, then base64 of the UTF-8 text
    };

    LoginRequest();
    // Null texts count as empty. clientType: 0 none, 1 "Mobile", 2 "Desktop",
    // 3 "CRM"; serverType: 0 none, 1 "SMS"; other numbers are logged and sent
    // as none.
    LoginRequest(const wchar_t* type, const wchar_t* platform, const wchar_t* version, const wchar_t* userName,
                 const wchar_t* password, int32_t clientType, int32_t serverType, int32_t passwordMode, bool abNotify,
                 int32_t loginCapab, int32_t mediaCapab, bool forced, const wchar_t* dcmode);
    ~LoginRequest() override;

    std::string toXml() override;
    // Judged by the root element: "loginResponce" is success, "loginFailed" a
    // refusal (isError set); any other root or text that is no XML gives
    // false, so that ErrorMessage reads it.
    bool parseResponse(const std::string& xml) override;

    void encodePassword(const std::wstring& plain, int32_t mode);
    LoginResponse* getLoginResponse() const;

    std::wstring type;
    std::wstring platform;
    std::wstring version;
    std::wstring userName;
    std::string password; // already encoded
    std::wstring clientType;
    std::wstring serverType;
    bool abNotify = false;
    int32_t loginCapab = 0;
    int32_t mediaCapab = 0;
    bool forced = false;
    std::wstring dcmode;

    // The API version this client announces.
    static constexpr int32_t kApiVersion = 11;
};

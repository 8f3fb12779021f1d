#pragma once

#include "protocol/connector/Request.h"

#include <string>

// Kept for the class model; nothing sends it.
class GetAddressBookRequest : public Request
{
public:
    GetAddressBookRequest();
    ~GetAddressBookRequest() override;

    std::string toXml() override;
    bool parseResponse(const std::string& xml) override;
};

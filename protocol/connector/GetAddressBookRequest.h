#pragma once

#include "protocol/connector/Request.h"

#include <string>

// Ask for the address book. The book arrives as "ablist" event pages
// (Connector::parseAbList), never as an answer: the request writes the empty
// text and takes whatever answer comes.
class GetAddressBookRequest : public Request
{
public:
    GetAddressBookRequest();
    ~GetAddressBookRequest() override;

    // The empty text.
    std::string toXml() override;
    // Always true.
    bool parseResponse(const std::string& xml) override;
};

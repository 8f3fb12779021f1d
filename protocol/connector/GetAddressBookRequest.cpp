/*
 * Both overrides are constant: no text is built, and parsing leaves the CSTAGeneralResponse handed
 * to Request untouched.
 */
#include "protocol/connector/GetAddressBookRequest.h"

GetAddressBookRequest::GetAddressBookRequest()
    : Request(std::make_unique<CSTAGeneralResponse>())
{}

GetAddressBookRequest::~GetAddressBookRequest() = default;

std::string GetAddressBookRequest::toXml()
{
    return std::string();
}

bool GetAddressBookRequest::parseResponse(const std::string&)
{
    return true;
}

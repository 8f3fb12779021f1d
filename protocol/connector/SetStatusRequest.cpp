/*
 * Builds the presence element from the stored status, which passes through escapeXmlWide because
 * it lands inside a quoted attribute. The type attribute appears only for an automatic status, and
 * parseResponse ignores its text.
 */
#include "protocol/connector/SetStatusRequest.h"

#include "protocol/xml/XmlHelpers.h"

SetStatusRequest::SetStatusRequest(const wchar_t* status_, bool autoStatus_)
    : Request(std::make_unique<CSTAGeneralResponse>())
    , status(status_ ? std::wstring(status_) : std::wstring())
    , autoStatus(autoStatus_)
{}

SetStatusRequest::~SetStatusRequest() = default;

std::string SetStatusRequest::toXml()
{
    std::string xml = kXmlDeclaration;
    xml += "<presence status=\"" + escapeXmlWide(status) + "\" ";
    if (autoStatus)
        xml += "type=\"auto\"";
    xml += "/>";
    return xml;
}

bool SetStatusRequest::parseResponse(const std::string&)
{
    return true;
}

#include "protocol/connector/AssignDeviceRequest.h"

#include "protocol/xml/XmlHelpers.h"

namespace {
std::string narrow(const char* text)
{
    return text ? std::string(text) : std::string();
}
} // namespace

AssignDeviceRequest::AssignDeviceRequest(const char* deviceType_, const char* deviceId_, const char* mode_)
    : Request(std::make_unique<CSTAGeneralResponse>())
    , deviceType(narrow(deviceType_))
    , deviceId(narrow(deviceId_))
    , mode(narrow(mode_))
{}

AssignDeviceRequest::~AssignDeviceRequest() = default;

std::string AssignDeviceRequest::toXml()
{
    // The values come from user settings and the configuration file: escape
    // them all. Without a mode the tag keeps its blank: "<AssignDevice >".
    std::string xml = kXmlDeclaration;
    xml += "<AssignDevice ";
    if (!mode.empty())
        xml += "mode=\"" + escapeXml(mode) + "\"";
    xml += ">";
    if (!deviceType.empty())
        xml += "<deviceID type=\"" + escapeXml(deviceType) + "\">" + escapeXml(deviceId) + "</deviceID>";
    xml += "</AssignDevice>";
    return xml;
}

bool AssignDeviceRequest::parseResponse(const std::string& xml)
{
    return xmlElementExists(xml, "/AssignDeviceResponse");
}

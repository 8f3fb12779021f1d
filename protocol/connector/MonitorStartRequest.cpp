#include "protocol/connector/MonitorStartRequest.h"

#include "protocol/connector/XmlDocHolder.h"
#include "protocol/connector/XmlHelpers.h"
#include "protocol/connector/XPathContextHolder.h"

MonitorStartRequest::MonitorStartRequest()
    : Request(std::make_unique<MonitorStartResponse>())
{}

MonitorStartRequest::~MonitorStartRequest() = default;

std::string MonitorStartRequest::toXml()
{
    return std::string();
}

std::string MonitorStartRequest::monitorXml(bool confEvents) const
{
    std::string xml = kXmlDeclaration;
    xml += "<MonitorStart xmlns=\"";
    xml += kEcma323Namespace;
    xml += "\"><monitorObject><deviceObject>" + escapeXmlWide(device) + "</deviceObject></monitorObject>";
    if (confEvents)
        xml += "<confEvents>true</confEvents>";
    xml += "</MonitorStart>";
    return xml;
}

bool MonitorStartRequest::parseResponse(const std::string& xml)
{
    XmlDocHolder doc(xml);
    XPathContextHolder context(doc);
    if (!context)
        return false;
    MonitorStartResponse& answer = *getMonitorStartResponse();
    answer.monitorCrossRefID = xpathValue("/MonitorStartResponse/monitorCrossRefID", context.get());
    return !answer.monitorCrossRefID.empty();
}

MonitorStartResponse* MonitorStartRequest::getMonitorStartResponse() const
{
    return dynamic_cast<MonitorStartResponse*>(response.get());
}

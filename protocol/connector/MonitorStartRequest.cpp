/*
 * Builds the message that starts monitoring a device and reads the reference that the server gives
 * to the monitor. The caller sets device first and then calls monitorXml, because the text depends
 * on a flag that toXml cannot take.
 */
#include "protocol/connector/MonitorStartRequest.h"

#include "protocol/xml/XmlDocument.h"
#include "protocol/xml/XmlHelpers.h"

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
    // The element is left out when confEvents is false, rather than written as "false".
    if (confEvents)
        xml += "<confEvents>true</confEvents>";
    xml += "</MonitorStart>";
    return xml;
}

bool MonitorStartRequest::parseResponse(const std::string& xml)
{
    const XmlDocument document(xml);
    if (!document)
        return false;
    MonitorStartResponse& answer = *getMonitorStartResponse();
    answer.monitorCrossRefID = xpathValue("/MonitorStartResponse/monitorCrossRefID", document.xpathContext());
    // An answer with a different root matches nothing at this path and so counts as a failure.
    return !answer.monitorCrossRefID.empty();
}

MonitorStartResponse* MonitorStartRequest::getMonitorStartResponse() const
{
    return dynamic_cast<MonitorStartResponse*>(response.get());
}

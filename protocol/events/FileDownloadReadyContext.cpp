/*
 * Reads a download acknowledgement's status; it writes no XML.
 */
#include "protocol/events/FileDownloadReadyContext.h"

#include "protocol/xml/XmlHelpers.h"

std::string FileDownloadReadyContext::toXml() const
{
    return std::string();
}

void FileDownloadReadyContext::parseAck(xmlXPathContextPtr context)
{
    // An exact match, so "OK" gives false.
    statusOk = xpathAttribute("/messageAck", "status", context) == "ok";
}

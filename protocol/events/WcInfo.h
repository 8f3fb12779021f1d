#pragma once

#include "protocol/events/ExtWebInfo.h"

// A web-chat conversation ("webchat").
class WcInfo : public ExtWebInfo
{
public:
    // "<webchat>" + innerXml() + "</webchat>"; empty when innerXml() is.
    std::string toXml() const override;
    void parseNode(xmlNodePtr node) override;
    void parseAck(xmlXPathContextPtr context) override;
    std::string innerXml() const override;

    std::string cid;
    std::string page;
    std::string callGroupId;
    std::string callGroupName;
};

#pragma once

#include "protocol/events/ChatEventParams.h"
#include "protocol/events/EventParser.h"

// A change in a chat message's fate ("messageAck").
class ChatMsgAckEvent : public EventParser
{
public:
    using Params = ImMsgAckParams;

    // False for text that is no XML.
    bool parse(const std::string& xml) override;

    const ImMsgAckParams& params() const { return m_params; }

private:
    void readExtras(xmlXPathContextPtr context);
    void readWebContext(xmlXPathContextPtr context);

    ImMsgAckParams m_params;
};

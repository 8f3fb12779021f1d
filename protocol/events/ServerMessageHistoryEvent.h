#pragma once

#include "protocol/events/ChatEventParams.h"
#include "protocol/events/EventParser.h"

// One page of a conversation's history ("messageHistChunks").
class ServerMessageHistoryEvent : public EventParser
{
public:
    using Params = ImMsgHistoryParams;

    explicit ServerMessageHistoryEvent(bool newFormat = true);

    // Always true: text that is no XML leaves the page empty.
    bool parse(const std::string& xml) override;

    const ImMsgHistoryParams& params() const { return m_params; }
    bool newFormat() const { return m_newFormat; }

private:
    bool m_newFormat;
    ImMsgHistoryParams m_params;
};

#pragma once

#include "protocol/events/ChatEventParams.h"
#include "protocol/events/EventParser.h"

// One chat message: live ("message") or out of history ("messageHist").
class ServerMessageEvent : public EventParser
{
public:
    using Params = ImMsgParams;

    // newFormat: the server's API version is 11 or more.
    explicit ServerMessageEvent(bool history = false, bool newFormat = true);

    // Always true: text that is no XML leaves the record at its defaults.
    bool parse(const std::string& xml) override;

    const ImMsgParams& params() const { return m_params; }
    bool history() const { return m_history; }
    bool newFormat() const { return m_newFormat; }

private:
    bool m_history;
    bool m_newFormat;
    ImMsgParams m_params;
};

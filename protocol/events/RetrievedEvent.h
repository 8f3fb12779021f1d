#pragma once

#include "protocol/events/CallEventParams.h"
#include "protocol/events/EventParser.h"

// A held call was taken back. Serves "RetrievedEvent" and "RetrieveEvent", hence the "//" paths.
class RetrievedEvent : public EventParser
{
public:
    using Params = RetrievedParams;

    // False only when the monitor element is empty; text that is no XML
    // delivers the defaults.
    bool parse(const std::string& xml) override;

    const RetrievedParams& params() const { return m_params; }

private:
    RetrievedParams m_params;
};

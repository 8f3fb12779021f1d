#pragma once

#include "protocol/events/CallEventParams.h"
#include "protocol/events/EventParser.h"

// The recording state of a call ("RecordingStateEvent").
class RecordingEvent : public EventParser
{
public:
    using Params = RecordingParams;

    // Always true.
    bool parse(const std::string& xml) override;

    const RecordingParams& params() const { return m_params; }

private:
    RecordingParams m_params;
};

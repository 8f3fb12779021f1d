#pragma once

#include "protocol/events/CallEventParams.h"
#include "protocol/events/EventParser.h"

// Delivered and established calls: the rich CallParams record. The two
// leaves differ only in the element names they read.
class CallEvent : public EventParser
{
public:
    using Params = CallParams;

    // False for text that is no XML and when "//monitorCrossRefID" is empty.
    bool parse(const std::string& xml) override;

    virtual std::string connectionElement() const = 0;
    virtual std::string targetDeviceElement() const = 0;
    virtual std::string callingDeviceElement() const { return "calling"; }

    const CallParams& params() const { return m_params; }

private:
    CallParams m_params;
};

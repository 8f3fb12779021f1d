#pragma once

#include "protocol/events/DeviceEventParams.h"
#include "protocol/events/EventParser.h"

// An error code sent as an event ("CSTAErrorCode" with the event invoke id).
class CstaErrorEvent : public EventParser
{
public:
    using Params = _ErrorParams;

    // Always true. The "operation" text; when that is empty and the code names
    // another error category, "<category>: <value>" so the user is not shown
    // an empty error.
    bool parse(const std::string& xml) override;
    void parseAttributes(xmlXPathContextPtr& context) override;

    const _ErrorParams& params() const { return m_params; }

private:
    _ErrorParams m_params;
    std::string m_otherCategory;
};

#pragma once

#include "protocol/events/DeviceEventParams.h"
#include "protocol/events/EventParser.h"

// A call-attached data template or value list was added, deleted or changed.
// One class for both; the stem it is built with ("CADTemplate" or
// "CADValueList") names the root it reads.
class CadChangedEvent : public EventParser
{
public:
    using Params = CadChangedParams;

    explicit CadChangedEvent(const std::string& name);

    // False when "type" is none of "added", "deleted", "changed".
    bool parse(const std::string& xml) override;

    const CadChangedParams& params() const { return m_params; }

private:
    CadChangedParams m_params;
};

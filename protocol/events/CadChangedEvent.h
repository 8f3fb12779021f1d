#pragma once

#include "protocol/events/DeviceEventParams.h"
#include "protocol/events/RecordEvent.h"

#include <string>

// A call-attached data template or value list was added, deleted or changed.
// One class for both; the stem it is built with ("CADTemplate" or
// "CADValueList") names the root it reads.
class CadChangedEvent : public RecordEvent<CadChangedParams>
{
public:
    explicit CadChangedEvent(const std::string& name);

protected:
    // False when "type" is none of "added", "deleted", "changed".
    bool finish(bool ok) override;

private:
    static const Field fields[];
};

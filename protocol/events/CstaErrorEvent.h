#pragma once

#include "protocol/events/DeviceEventParams.h"
#include "protocol/events/RecordEvent.h"

#include <string>

// An error code sent as an event ("CSTAErrorCode" with the event invoke id).
// Always true. The "operation" text; when that is empty and the code names
// another error category, "<category>: <value>" so the user is not shown an
// empty error.
class CstaErrorEvent : public RecordEvent<_ErrorParams>
{
public:
    CstaErrorEvent();

protected:
    void beforeFields(xmlXPathContextPtr context) override;
    bool finish(bool ok) override;

private:
    static const Field fields[];
    std::string m_otherCategory;
};

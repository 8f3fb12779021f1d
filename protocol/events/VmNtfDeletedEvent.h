#pragma once

#include "protocol/events/RecordEvent.h"
#include "protocol/events/RuleEventParams.h"

// A voicemail-notification rule was deleted. Always true: a missing ruleId is delivered empty.
class VmNtfDeletedEvent : public RecordEvent<RuleDeletedParams>
{
public:
    VmNtfDeletedEvent();

private:
    static const Field fields[];
};

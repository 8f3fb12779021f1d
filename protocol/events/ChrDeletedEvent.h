#pragma once

#include "protocol/events/RecordEvent.h"
#include "protocol/events/RuleEventParams.h"

// A call-handling rule was deleted. Always true: a missing ruleId is delivered empty.
class ChrDeletedEvent : public RecordEvent<RuleDeletedParams>
{
public:
    ChrDeletedEvent();

private:
    static const Field fields[];
};

#pragma once

#include "protocol/events/RecordEvent.h"
#include "protocol/events/RuleEventParams.h"

// The user's call-handling rules appeared, went or changed state. Always
// true: missing texts leave both flags false.
class ChrStatusChangedEvent : public RecordEvent<ChrStatusParams>
{
public:
    ChrStatusChangedEvent();

private:
    static const Field fields[];
};

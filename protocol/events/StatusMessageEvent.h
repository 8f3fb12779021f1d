#pragma once

#include "protocol/events/PresenceEventParams.h"
#include "protocol/events/RecordEvent.h"

// The presence of one user ("presence"); "from" "0" is the logged-in user.
// Always true; text that is no XML delivers the defaults.
class StatusMessageEvent : public RecordEvent<StatusMsgParams>
{
public:
    StatusMessageEvent();

protected:
    bool finish(bool ok) override;

private:
    static const Field fields[];
};

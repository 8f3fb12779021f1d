#pragma once

#include "protocol/events/RecordEvent.h"
#include "protocol/events/SystemEventParams.h"

// The server ends the client's login ("Logout"): mode 4 when forced, 1
// otherwise. Always true; text that is no XML is a logout that is not forced.
class LogoutEvent : public RecordEvent<LogoutParams>
{
public:
    LogoutEvent();

private:
    static const Field fields[];
};

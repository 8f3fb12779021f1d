#pragma once

#include "protocol/events/RecordEvent.h"
#include "protocol/events/SystemEventParams.h"

// The password of the user's device was changed ("DevicePswChanged"). The new
// password is a secret: nothing here logs it. Always true.
class PswChangedEvent : public RecordEvent<_PswChanged>
{
public:
    PswChangedEvent();

private:
    static const Field fields[];
};

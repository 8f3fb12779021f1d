/*
 * Binds the shared address-book entry parser to the name "AbUpdateUser".
 */
#pragma once

#include "protocol/events/AbUserBaseEvent.h"

// "AbUpdateUserEvent".
class AbUserUpdatedEvent : public AbUserBaseEvent
{
public:
    AbUserUpdatedEvent()
        : AbUserBaseEvent("AbUpdateUser")
    {}
};

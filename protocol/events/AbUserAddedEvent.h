/*
 * Binds the shared address-book entry parser to the name "AbAddUser".
 */
#pragma once

#include "protocol/events/AbUserBaseEvent.h"

// "AbAddUserEvent".
class AbUserAddedEvent : public AbUserBaseEvent
{
public:
    AbUserAddedEvent()
        : AbUserBaseEvent("AbAddUser")
    {}
};

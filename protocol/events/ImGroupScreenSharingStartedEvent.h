#pragma once

#include "protocol/events/ScreenSharingStartedEvent.h"

// Screen sharing started in a chat group.
class ImGroupScreenSharingStartedEvent : public ScreenSharingStartedEvent
{
public:
    ImGroupScreenSharingStartedEvent()
        : ScreenSharingStartedEvent("/ImGroupStartScreenSharingEvent/")
    {}
};

#pragma once

#include "protocol/events/ScreenSharingStoppedEvent.h"

// Screen sharing stopped in a chat group.
class ImGroupScreenSharingStoppedEvent : public ScreenSharingStoppedEvent
{
public:
    ImGroupScreenSharingStoppedEvent()
        : ScreenSharingStoppedEvent("/ImGroupStopScreenSharingEvent/")
    {}
};

#pragma once

#include "protocol/events/ScreenSharingEventBase.h"

// Screen sharing stopped in a one-to-one chat.
class ScreenSharingStoppedEvent : public ScreenSharingEventBase
{
public:
    ScreenSharingStoppedEvent()
        : ScreenSharingStoppedEvent("/StopScreenSharingEvent/")
    {}

protected:
    explicit ScreenSharingStoppedEvent(const char* rootPath);
};

#pragma once

#include "protocol/events/ConferenceEventParams.h"
#include "protocol/events/ScreenSharingEventBase.h"

// Screen sharing started in a one-to-one chat. With neither group nor room
// the chat is the presenter's.
class ScreenSharingStartedEvent : public ScreenSharingEventBase
{
public:
    ScreenSharingStartedEvent()
        : ScreenSharingStartedEvent("/StartScreenSharingEvent/")
    {}

protected:
    explicit ScreenSharingStartedEvent(const char* rootPath);

    // The presenter choice.
    bool finish(bool ok) override;

private:
    static const Field presenterFields[8];

    StartScreenSharingParams* m_started;
};

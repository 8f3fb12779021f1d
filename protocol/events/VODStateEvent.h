#pragma once

#include "protocol/events/MailFaxEventParams.h"
#include "protocol/events/RecordEvent.h"

#include <string>

// Progress of a voicemail the server plays on the user's desk phone (root
// "VmOnDeviceStateEvent").
class VODStateEvent : public RecordEvent<VmOnDeviceStateParams>
{
public:
    VODStateEvent();

private:
    static const Field fields[];
};

// "vs2cg_dialing" 0, "vs2cg_connected" 1, "vs2cg_playing" 2,
// "vs2cg_recording" 3, "vs2cg_destroyed" 4; any other text, the empty one
// included, 5. Case matters.
int32_t vodStateFromString(const std::string& text);

#pragma once

#include "protocol/events/ChatGroupEventParams.h"
#include "protocol/events/RecordEvent.h"

#include <string>

// A user joined or left a web-chat or external-web room. One class for the
// four roots; the root it is built with ("WcUserAdded", "WcUserRemoved",
// "extWebUserAdded", "extWebUserRemoved") is the element it reads and stays
// in the record's eventPath. Always true.
class WcUserEvent : public RecordEvent<WcUserParams>
{
public:
    explicit WcUserEvent(const std::string& name);

private:
    static const Field fields[];
};
